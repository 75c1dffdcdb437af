#include <QPushButton>

#include "app/form1.h"
#include "billing/cell_rules.h"
#include "data/balances.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

namespace {

// What a new bill takes over from the billing's last bill.
struct LastBill {
    QDate due;  // invalid when the billing has no readable last due date
    QString year;
    QString grade;
    QString section;
    double fee = 0;
};

LastBill lastBillOf(DataSource& bills)
{
    LastBill last;
    if (bills.isEmpty())
        return last;
    bills.moveLast();
    if (const auto due = formats::fromStorage(bills.value(QStringLiteral("Months"))))
        last.due = due->date();
    last.year = bills.value(QStringLiteral("YearName")).toString();
    last.grade = bills.value(QStringLiteral("GradeName")).toString();
    last.section = bills.value(QStringLiteral("SectionName")).toString();
    bool numeric = false;
    const double fee = bills.value(QStringLiteral("AmountFee")).toDouble(&numeric);
    last.fee = numeric ? fee : 0;
    return last;
}

}  // namespace

void Form1::AddNewDueDate()
{
    LastBill last;
    QDateTime due;
    for (;;) {
        Data2->refresh();
        // Taken before the question, so the bill copies the billing as the cashier saw it.
        last = lastBillOf(*Data2);
        const QDate proposal =
            formats::addMonths(last.due.isValid() ? last.due : clock().today(), 1);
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

    const QVariantMap bill{
        {QStringLiteral("IDNo"), OverlayStudent.IDNo},
        {QStringLiteral("Months"), formats::toStorage(due)},
        {QStringLiteral("SMSDate"), formats::toStorage(QDateTime(due.date(), QTime(9, 0)))},
        {QStringLiteral("YearName"), last.year},
        {QStringLiteral("GradeName"), last.grade},
        {QStringLiteral("SectionName"), last.section},
        {QStringLiteral("AmountFee"), last.fee},
    };
    // The bill and the balances that follow from it are stored together or not at all.
    QString error;
    if (!changeAndRecompute(
            *Data2, [this, &bill] { return Data2->addRow(bill); }, [&due] { return due.date(); },
            &error))
        reportDatabaseError(error);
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
