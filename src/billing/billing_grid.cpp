#include <QPushButton>

#include "app/form1.h"
#include "billing/billing_service.h"
#include "billing/cell_rules.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

namespace {

// The last bill's due date, as the grid shows the billing: the new one is proposed a month
// after it. Invalid when the billing has no readable last due date.
QDate lastDueOf(DataSource& bills)
{
    if (bills.isEmpty())
        return {};
    bills.moveLast();
    const auto due = formats::fromStorage(bills.value(QStringLiteral("Months")));
    return due ? due->date() : QDate();
}

}  // namespace

void Form1::AddNewDueDate()
{
    QDateTime due;
    for (;;) {
        Data2->refresh();
        const QDate last = lastDueOf(*Data2);
        const QDate proposal = formats::addMonths(last.isValid() ? last : clock().today(), 1);
        AnswerText = dialogs().input(billing::NewDueDatePrompt, formats::mdy(proposal));
        // Only an empty answer is Cancel; blanks are refused below and asked again.
        if (AnswerText.isEmpty())
            return;
        if (const auto answer = billing::acceptDate(AnswerText)) {
            due = *answer;
            break;
        }
        dialogs().warn(billing::DateRefusal);
    }

    // The billing the grid was opened for, whatever the search box has done to the record
    // list since. The new bill takes over the period texts and the fee of its last bill.
    const ListRow& s = OverlayStudent;
    try {
        BillingService(Data2->database())
            .addDueDate({s.IDNo, s.YearName, s.GradeName, s.SectionName}, due);
    } catch (const DataError& error) {
        Data2->refresh();
        reportDatabaseError(error.text());
        return;
    }
    // The grid stands on the bill that the new due date leads to.
    billing::reloadFrom(*Data2, due.date());
}

void Form1::HideBilling()
{
    Command1[1]->hide();
    Command1[2]->hide();
    DBGrid2->hide();
    EnableBrowseControls();
    DBGrid1->setEnabled(true);
    DBGrid1->setFocus();
    DBGrid1->setCurrentColumn(2);
}
