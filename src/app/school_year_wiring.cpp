// The start of a school year in the window: students imported from a spreadsheet, a group of
// students billed at once (the students the record list shows, or those of an import), and a
// class moved up a year. Reached by
// the record list's right mouse button and by keys; no control of the window moves.
#include <QAction>
#include <QComboBox>
#include <QSqlDatabase>

#include "app/command_registry.h"
#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/bulk_billing_form.h"
#include "browse/gender_filter_panel.h"
#include "browse/record_list.h"
#include "browse/view_options.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/progress_box.h"
#include "platform/reported_write.h"
#include "students/import_preview.h"

namespace {

// The students of the list, once each, in the list's order, with their names.
MainWindow::StudentGroup listedStudents(DataSource& rows)
{
    MainWindow::StudentGroup group;
    // Loading is finished before rowCount is read, so that the loop walks every row of the list.
    rows.finishLoading();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString idNo = rows.value(row, QStringLiteral("IDNo")).toString();
        // Rows without an IDNo are skipped, and a student listed on several rows is taken once, at
        // the first row: rows A, B, A give the numbers A, B.
        if (idNo.isEmpty() || group.names.contains(idNo))
            continue;
        group.idNos << idNo;
        // The name reads "Last, First Middle"; trimmed drops the trailing space when MiddleName is
        // empty, so "Cruz, Ana " becomes "Cruz, Ana".
        group.names.insert(idNo, QStringLiteral("%1, %2 %3")
                                     .arg(rows.value(row, QStringLiteral("LastName")).toString(),
                                          rows.value(row, QStringLiteral("FirstName")).toString(),
                                          rows.value(row, QStringLiteral("MiddleName")).toString())
                                     .trimmed());
    }
    return group;
}

QString counted(qsizetype n)
{
    // Examples: 1 gives "1 student", 0 gives "0 students", 3 gives "3 students".
    return n == 1 ? QStringLiteral("1 student") : QStringLiteral("%1 students").arg(n);
}

}  // namespace

void MainWindow::buildSchoolYear()
{
    // The form and the preview are made once and reused by every later run, with the window as
    // their parent.
    bulkForm_ = new BulkBillingForm(this, dialogs_, clock_);
    importPreview_ = new ImportPreview(this, dialogs_, DatabaseAddress);
    connect(importPreview_, &ImportPreview::imported, this, &MainWindow::studentsImported);
    using commands::Mode;
    // Both commands share this place in the record list's menu.
    const commands::MenuPlace schoolYear{commands::Menu::RecordList, QStringLiteral("school year")};
    commands_->add({.name = QStringLiteral("actionImportStudents"),
                    .text = QStringLiteral("Import Students from CSV..."),
                    .key = Qt::CTRL | Qt::Key_I,
                    .modes = {Mode::Browsing},
                    .menus = {schoolYear},
                    .run = [this] { importStudents(); }});
    commands_->add({.name = QStringLiteral("actionBillStudents"),
                    .text = QStringLiteral("Bill these students..."),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_N,
                    .modes = {Mode::Browsing},
                    .menus = {schoolYear},
                    .run = [this] { billTheseStudents(); }});
}

void MainWindow::importStudents()
{
    // This returns at once outside browsing, the only mode the command lists.
    if (mode() != commands::Mode::Browsing)
        return;
    const QString path =
        dialogs_.chooseOpenFile(QStringLiteral("Import Students from CSV"), DataFolder,
                                QStringLiteral("CSV files (*.csv *.txt);;All files (*)"));
    // An empty path is a cancelled dialog, and nothing is opened.
    if (!path.isEmpty())
        importPreview_->openFile(path);
}

void MainWindow::studentsImported(const QStringList& idNos, const QVector<StudentFields>& students)
{
    // Every student of the import is listed, whatever the gender filter showed before.
    genderFilter_->select(GenderFilterPanel::Both);
    // Switching out of the billing view rebuilds the list on its own. In the student view the list
    // is read again here, so that the new students are in it before the first one is positioned.
    if (viewOptions_->isBillingView())
        viewOptions_->select(ViewOptions::Students);
    else
        RefreshRecordList();
    recordList_->position(idNos.front());
    StudentGroup group;
    group.idNos = idNos;
    // idNos and students run in step: students[i] is the student numbered idNos[i]. Unlike
    // listedStudents, the name is not trimmed.
    for (int i = 0; i < idNos.size(); ++i)
        group.names.insert(idNos[i], QStringLiteral("%1, %2 %3")
                                         .arg(students[i].lastName, students[i].firstName,
                                              students[i].middleName));
    group.description = QStringLiteral("%1 of this import.").arg(counted(idNos.size()));
    // For three students numbered S10 to S12, this asks "3 students imported, numbered S10 to
    // S12." with a blank line before the question. Billing gets an empty class proposal.
    if (dialogs_.askYesNo(QStringLiteral("%1 imported, numbered %2 to %3.\r\n\r\nBill them now?")
                              .arg(counted(idNos.size()), idNos.front(), idNos.back())))
        billStudents(group, {});
}

void MainWindow::billTheseStudents()
{
    if (mode() != commands::Mode::Browsing)
        return;
    StudentGroup group = listedStudents(recordList_->rows());
    if (group.idNos.isEmpty()) {
        dialogs_.warn(QStringLiteral("The list shows no students to bill."));
        return;
    }
    const browse::ListFilter& filter = recordList_->filter();
    billing::SchoolClass proposal;
    // Only a billing list narrowed to a year names its class in the description and gets a
    // proposal.
    if (filter.view == browse::ListView::Billing && !filter.yearName.isEmpty()) {
        // The students of a year's class are billed for that year already: what they need
        // is the next one, a grade up.
        QStringList texts = {filter.yearName, filter.gradeName, filter.sectionName};
        // Empty names are dropped from the text: year "Y1", grade "", section "A" reads "Y1, A".
        texts.removeAll(QString());
        group.description = QStringLiteral("%1 of %2.")
                                .arg(counted(group.idNos.size()), texts.join(QStringLiteral(", ")));
        // nextClass gets all three names, the empty ones included.
        proposal = billing::nextClass({filter.yearName, filter.gradeName, filter.sectionName});
    } else {
        group.description =
            QStringLiteral("%1 as the list shows them.").arg(counted(group.idNos.size()));
    }
    billStudents(group, proposal);
}

void MainWindow::billStudents(const StudentGroup& group, const billing::SchoolClass& proposal)
{
    // The form's signals to this window are dropped first, so an acceptance bills only the group
    // of the latest call, not every group the form was opened for.
    bulkForm_->disconnect(this);
    // The group is captured by value, because the handler runs after this call has returned.
    connect(bulkForm_, &QDialog::accepted, this, [this, group] {
        const billing::BillingPlan plan = bulkForm_->plan();
        billing::BulkOutcome outcome;
        const bool ran = runReportedWrite(dialogs_, DatabaseAddress, [&](const QSqlDatabase& db) {
            ProgressBox progress(QStringLiteral("Billing %1...").arg(counted(group.idNos.size())),
                                 this);
            outcome = billing::billStudents(db, plan, group.idNos, [&](int done, int total) {
                return progress.tell(done, total);
            });
        });
        // When the write did not run, there is no summary and the view stays as it is.
        if (!ran)
            return;
        const QString summary = billing::bulkSummary(
            outcome, plan, [&](const QString& idNo) { return group.names.value(idNo, idNo); });
        dialogs_.message(
            summary,
            outcome.failure.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Exclamation,
            Dialogs::Buttons::Ok);
        // The billing view on the new class, in place of the list the students came from.
        const QStringList texts = {plan.year, plan.grade, plan.section};
        const QVector<QWidget*> lists = creator_->lists();
        // Entry i of texts matches list i: year, grade, section.
        for (int i = 0; i < texts.size(); ++i) {
            const auto* list = qobject_cast<QComboBox*>(lists[i]);
            // An entry is found when its text ends with the plan's name. Entry 0 is never chosen,
            // and -1 (not found) leaves that list alone.
            const int entry = list->findText(texts[i], Qt::MatchEndsWith);
            // A list is set only when this changes its choice, or when the view is not billing
            // yet.
            if (entry > 0 && (list->currentIndex() != entry || !viewOptions_->isBillingView()))
                creator_->setListIndex(i, entry);
        }
        // The view is switched last, after the lists hold the new class.
        if (!viewOptions_->isBillingView())
            viewOptions_->select(ViewOptions::Billing);
    });
    // The form opens here; its acceptance runs the handler above.
    bulkForm_->openFor(group.description, proposal);
}
