// What the window does between its panels: the view chosen, the browse controls locked while
// an overlay is open, and the ways from one overlay to the next.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "browse/gender_filter_panel.h"
#include "browse/record_list.h"
#include "browse/search_box.h"
#include "browse/view_options.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "sms/automatic_sender.h"

void MainWindow::showView(int view)
{
    // Building the window selects the start-up options; that lays out and loads nothing.
    if (!isVisible())
        return;
    QRadioButton* studentsOption = viewOptions_->option(ViewOptions::Students);
    QRadioButton* billingOption = viewOptions_->option(ViewOptions::Billing);
    QGroupBox* genders = genderFilter_->frame();
    QCheckBox* senderSwitch = automaticSender_->senderSwitch();
    const double columnWidth = twips::width(studentsOption);
    double switchTop = 0;
    if (view == ViewOptions::Billing) {
        creator_->enableLists();
        twips::move(billingOption, look::Margin, twips::bottom(studentsOption));
        twips::move(genders, look::Margin + 270, twips::bottom(billingOption));
        creator_->showAsFilter(twips::bottom(genders) + look::Margin);
        switchTop = twips::bottom(creator_->frame()) + look::Margin + look::Gap;
    } else {
        creator_->disableLists();
        twips::move(genders, look::Margin + 270, twips::bottom(studentsOption));
        creator_->hideFilter();
        twips::move(billingOption, look::Margin, twips::bottom(genders) + look::Gap + 120);
        switchTop = twips::bottom(billingOption) + look::Margin + look::Gap;
    }
    twips::setGeometry(senderSwitch, look::Margin, switchTop, columnWidth,
                       twips::height(senderSwitch));
    RefreshRecordList();
}

void MainWindow::RefreshRecordList()
{
    browse::ListFilter filter;
    filter.view =
        viewOptions_->isBillingView() ? browse::ListView::Billing : browse::ListView::Students;
    if (genderFilter_->choice() == GenderFilterPanel::MaleOnly)
        filter.gender = browse::GenderFilter::Male;
    else if (genderFilter_->choice() == GenderFilterPanel::FemaleOnly)
        filter.gender = browse::GenderFilter::Female;
    if (filter.view == browse::ListView::Billing) {
        const BillingCreator::Filter lists = creator_->filter();
        filter.yearName = lists.yearName;
        filter.gradeName = lists.gradeName;
        filter.sectionName = lists.sectionName;
    }
    recordList_->refresh(filter);
    billingGrid_->close();
}

void MainWindow::lockBrowsing()
{
    viewOptions_->setEnabled(false);
    addStudentButton_->setEnabled(false);
    creator_->disableLists();
    genderFilter_->setEnabled(false);
    recordList_->grid()->setEnabled(false);
    followMode();
}

void MainWindow::unlockBrowsing()
{
    viewOptions_->setEnabled(true);
    addStudentButton_->setEnabled(true);
    genderFilter_->setEnabled(true);
    studentPanel_->close();
    if (viewOptions_->isBillingView())
        creator_->enableLists();
    followMode();
}

void MainWindow::focusRecordList(int column)
{
    DataGrid* list = recordList_->grid();
    list->setEnabled(true);
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentColumn(column);
}

QRectF MainWindow::recordListRect() const
{
    return twips::geometry(recordList_->grid());
}

void MainWindow::recordListButtonClicked(int column)
{
    // The actions work on the current row; a list without rows offers none.
    if (column < RecordList::BillColumn || column > RecordList::DeleteColumn ||
        recordList_->rows().atEnd())
        return;
    const bool studentView = !viewOptions_->isBillingView();
    switch (column) {
        case RecordList::BillColumn:
            studentView ? openBillingCreator() : showBilling();
            break;
        case RecordList::EditColumn:
            openStudentPanel(true);
            break;
        case RecordList::DeleteColumn:
            studentView ? recordList_->deleteStudent() : recordList_->deleteBillingPeriod();
            break;
        default:
            break;
    }
}

void MainWindow::openStudentPanel(bool edit)
{
    // Without a student there is nothing to edit, and an update by an empty number could
    // reach rows that are not the student's.
    const ListRow student = recordList_->currentRow();
    if (edit && student.isEmpty())
        return;
    lockBrowsing();
    if (edit)
        studentPanel_->openToEdit(student, recordListRect());
    else
        studentPanel_->openToAdd(recordListRect());
}

void MainWindow::cancelStudentPanel()
{
    unlockBrowsing();
    focusRecordList(RecordList::EditColumn);
}

void MainWindow::studentSaved(const StudentPanel::Saved& saved)
{
    unlockBrowsing();
    DataGrid* list = recordList_->grid();
    list->setEnabled(true);
    list->setFocus(Qt::OtherFocusReason);
    if (!saved.update)
        viewOptions_->select(ViewOptions::Students);
    // A filter on one gender moves to the saved student's, so that the student is listed.
    if (genderFilter_->choice() != GenderFilterPanel::Both)
        genderFilter_->select(saved.male ? GenderFilterPanel::MaleOnly
                                         : GenderFilterPanel::FemaleOnly);
    RefreshRecordList();
    if (!saved.idNo || !recordList_->position(*saved.idNo))
        return;
    if (saved.update)
        list->setCurrentColumn(RecordList::EditColumn);
    else
        recordListButtonClicked(RecordList::BillColumn);
}

void MainWindow::openBillingCreator()
{
    const ListRow student = recordList_->currentRow();
    lockBrowsing();
    creator_->openFor(student, recordListRect());
    searchBox_->box()->raise();  // the search box stays usable over an overlay
}

void MainWindow::cancelBillingCreator()
{
    unlockBrowsing();
    creator_->close();
    focusRecordList(RecordList::BillColumn);
}

void MainWindow::billingCreated(const BillingKey& billing)
{
    unlockBrowsing();
    creator_->close();
    recordList_->grid()->setEnabled(true);
    // The switch to the billing view rebuilds the record list, which then lists the billing.
    viewOptions_->select(ViewOptions::Billing);
    if (recordList_->position(billing.idNo, billing.year, billing.grade, billing.section))
        showBilling();
}

void MainWindow::existingBillingChosen(const BillingKey& billing)
{
    viewOptions_->select(ViewOptions::Billing);
    creator_->setListIndex(BillingCreator::GradeList, 0);
    if (recordList_->position(billing.idNo, billing.year, billing.grade, billing.section)) {
        showBilling();
    } else {
        // The billing is not in the list after all: back to browsing rather than a window
        // with its browse controls locked and no overlay to close.
        unlockBrowsing();
        recordList_->grid()->setEnabled(true);
    }
}

void MainWindow::showBilling()
{
    if (!billingGrid_->load(recordList_->currentRow())) {
        // The period's bills are gone: back to the student view, laid out and rebuilt.
        if (viewOptions_->isBillingView())
            viewOptions_->select(ViewOptions::Students);
        else
            showView(ViewOptions::Students);
        return;
    }
    lockBrowsing();
    billingGrid_->show();
    searchBox_->box()->raise();  // the search box stays usable over an overlay
}

void MainWindow::hideBilling()
{
    billingGrid_->close();
    unlockBrowsing();
    focusRecordList(RecordList::BillColumn);
}

void MainWindow::billingEmptied(const QString& idNo)
{
    hideBilling();
    RefreshRecordList();
    recordList_->position(idNo);
    recordList_->grid()->setCurrentColumn(RecordList::BillColumn);
}
