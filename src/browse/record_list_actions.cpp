#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <functional>

#include "app/form1.h"
#include "billing/billing_query.h"
#include "billing/billing_service.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "data/database.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/twips_widget.h"
#include "students/student_register.h"

namespace {

// A length in twips made whole (half to even) and halved by integer division.
qint64 wholeHalf(double twips)
{
    return static_cast<qint64>(std::nearbyint(twips)) / 2;
}

// Runs one write of the register on a connection of its own; the cashier hears of a refusal.
void runChange(Form1& w, const std::function<void(const QSqlDatabase&)>& change)
{
    database::WorkConnection work(w.DatabasePath);
    if (!work.isOpen()) {
        w.reportDatabaseError(work.errorText());
        return;
    }
    try {
        change(work.db());
    } catch (const DataError& error) {
        w.reportDatabaseError(error.text());
    }
}

}  // namespace

void Form1::DBGrid1_ButtonClick(int column)
{
    // The actions work on the current row; a list without rows offers none.
    if (column < 2 || column > 4 || Data1->atEnd())
        return;
    const bool studentView = Option1[0]->isChecked();
    switch (column) {
        case 2:
            studentView ? OpenBillingCreator() : ShowBilling();
            break;
        case 3:
            OpenStudentPanel(true);
            break;
        case 4:
            studentView ? DeleteStudent() : DeleteBillingPeriod();
            break;
        default:
            break;
    }
}

void Form1::OpenBillingCreator()
{
    OverlayStudent = currentListRow();
    DisableBrowseControls();
    Combo1[0]->setEnabled(true);
    Combo1[1]->setEnabled(Combo1[0]->currentIndex() >= 1);
    Combo1[2]->setEnabled(Combo1[1]->currentIndex() >= 1);

    // Centred across the record list, 500 twips above its middle.
    const double width = twips::width(Option1[0]);
    const double height = twips::bottom(Command3[1]) + Margin;
    const double left = twips::left(DBGrid1) + wholeHalf(twips::width(DBGrid1)) - wholeHalf(width);
    const double top =
        twips::top(DBGrid1) + wholeHalf(twips::height(DBGrid1)) - wholeHalf(height + 1000);
    twips::setGeometry(Frame3, left, top, width, height);
    Frame3->setTitle(QStringLiteral("  Billing Creator  "));
    Frame3->show();
    Frame3->raise();
    Text3->raise();  // the search box stays usable over an overlay
    Combo1[0]->setFocus();
}

void Form1::ShowBilling()
{
    OverlayStudent = currentListRow();
    const ListRow& s = OverlayStudent;
    Data2->setRecordSource(
        billing::billingGridStatement(s.IDNo, s.YearName, s.GradeName, s.SectionName));
    Data2->refresh();
    if (Data2->isEmpty()) {
        // The period's bills are gone: back to the student view, laid out and rebuilt.
        if (Option1[0]->isChecked())
            Option1_Click(0);
        else
            selectView(0);
        return;
    }

    DBGrid2->setCaption(s.LastName + QStringLiteral(", ") + s.FirstName + QStringLiteral(" (") +
                        s.MiddleName + QStringLiteral(")   -   Guardian: ") + s.ParentName);
    DBGrid2->setColumnCaption(
        5, QStringLiteral("Schedule to Send\r\na Text Message to\r\n") + s.ContactNo);

    // The first bill due today or later; without one the first bill stays current.
    Data2->setCurrentRow(billing::billDueFrom(*Data2, clock().today()));

    DisableBrowseControls();
    DBGrid2->show();
    DBGrid2->raise();
    for (int i = 1; i <= 2; ++i) {
        Command1[i]->show();
        Command1[i]->raise();
    }
    Text3->raise();  // the search box stays usable over an overlay
    DBGrid2->setFocus();
}

void Form1::DeleteStudent()
{
    const ListRow row = currentListRow();
    if (!dialogs().askYesNo(QStringLiteral("Do you really want to DELETE ALL\r\n"
                                           "Student Records (Including Billing) of:\r\n\r\n") +
                            row.DataField1 + QStringLiteral("?")))
        return;
    runChange(*this, [&row](const QSqlDatabase& db) { StudentRegister(db).remove(row.IDNo); });
    RefreshRecordList();
    DBGrid1->setCurrentColumn(4);
}

void Form1::DeleteBillingPeriod()
{
    const ListRow row = currentListRow();
    if (!dialogs().askYesNo(QStringLiteral("Do you really want to DELETE\r\n"
                                           "this particular Billing Record of:\r\n\r\n") +
                            row.DataField1 + QStringLiteral("\r\n\r\n") + row.DataField2 +
                            QStringLiteral("?")))
        return;
    runChange(*this, [&row](const QSqlDatabase& db) {
        BillingService(db).deletePeriod({row.IDNo, row.YearName, row.GradeName, row.SectionName});
    });
    WorkText = row.IDNo;
    RefreshRecordList();
    positionRecordList(WorkText);
    DBGrid1->setCurrentColumn(4);
}
