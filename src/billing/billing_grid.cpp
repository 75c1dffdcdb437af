// The billing grid: building it with its buttons, opening it on a billing period, adding a
// due date, closing it.
#include "billing/billing_grid.h"

#include <QPushButton>

#include "billing/billing_query.h"
#include "billing/billing_service.h"
#include "billing/cell_rules.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "data/lost_connection.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/look.h"
#include "platform/reported_write.h"
#include "platform/twips_widget.h"

namespace {

// These are the three header lines of the delete column, whose cells carry buttons.
const QStringList ButtonCaption = {QStringLiteral("Click The"), QStringLiteral("Drop Down"),
                                   QStringLiteral("Button To")};

QVector<GridColumn> billingGridColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto centre = Qt::AlignCenter;
    const QString money = QStringLiteral("#,###,##0.00");
    const QString signedMoney = QStringLiteral("#,###,##0.00;(#,###,##0.00);");
    // The columns follow the Column enum: Months is DueColumn 0, AmountFee 1, BalanceBill 2,
    // CurrentBill AmountDueColumn 3, PaidAmount 4, SMSDate ReminderColumn 5, SMSCount SendColumn 6
    // and DeleteButton 7. The last number of each column is its width in twips.
    return {
        {{QStringLiteral("Recorded"), QStringLiteral("Due Date")},
         QStringLiteral("Months"),
         QStringLiteral("MMM-dd-yyyy"),
         centre,
         true,
         true,
         false,
         1650},
        {{QStringLiteral("Scholastic "), QStringLiteral("Fee ")},
         QStringLiteral("AmountFee"),
         money,
         right,
         false,
         true,
         false,
         1350},
        {{QStringLiteral("Previous "), QStringLiteral("Balance ")},
         QStringLiteral("BalanceBill"),
         signedMoney,
         right,
         false,
         false,
         false,
         1350},
        {{QStringLiteral("Amount "), QStringLiteral("Due ")},
         QStringLiteral("CurrentBill"),
         signedMoney,
         right,
         false,
         false,
         false,
         1350},
        {{QStringLiteral("Payment "), QStringLiteral("Received ")},
         QStringLiteral("PaidAmount"),
         money,
         right,
         false,
         true,
         false,
         1600},
        {{QStringLiteral("Schedule to Send"), QStringLiteral("a Text Message to"),
          QStringLiteral("Cellphone #")},
         QStringLiteral("SMSDate"),
         QStringLiteral("mm/dd/yyyy hh:mm:ss AM/PM"),
         centre,
         false,
         true,
         false,
         2800},
        {{QStringLiteral("# of"), QStringLiteral("SMS"), QStringLiteral("Sent")},
         QStringLiteral("SMSCount"),
         QStringLiteral("#,##0"),
         centre,
         false,
         true,
         false,
         800},
        {ButtonCaption, QStringLiteral("DeleteButton"), {}, centre, false, true, false, 1450},
    };
}

// The last bill's due date, as the grid shows the billing: the new one is proposed a month
// after it. Invalid when the billing has no readable last due date.
QDate lastDueOf(DataSource& bills)
{
    // An empty billing gives an invalid date, and addDueDate then proposes from today.
    if (bills.isEmpty())
        return {};
    // This moves the current row to the last bill. addDueDate reads the bills again before each
    // call and repositions them at its end.
    bills.moveLast();
    const auto due = formats::fromStorage(bills.value(QStringLiteral("Months")));
    // A stored value that does not convert also gives an invalid date.
    return due ? due->date() : QDate();
}

}  // namespace

BillingGrid::BillingGrid(QWidget* window, double buttonWidth, Dialogs& dialogs, Clock& clock,
                         const QString& databasePath)
    : QObject(window), dialogs_(dialogs), clock_(clock), databasePath_(databasePath)
{
    setObjectName(QStringLiteral("BillingGrid"));
    const QStringList captions = {QStringLiteral("Click this BUTTON to ADD a New Due Date"),
                                  QStringLiteral("Hide Billing = ESC")};
    QPushButton* buttons[2] = {};
    // Both buttons are created hidden and sized alike. show() and close() show and hide them
    // together with the grid.
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(window);
        // The names come out as Command1_1 and Command1_2, from i + 1.
        button->setObjectName(QStringLiteral("Command1_%1").arg(i + 1));
        button->setFont(look::verdana(11, true));
        button->setText(captions[i]);
        twips::resize(button, buttonWidth, 465);
        button->hide();
        buttons[i] = button;
    }
    addButton_ = buttons[0];
    hideButton_ = buttons[1];

    bills_ = new DataSource(window);
    bills_->setObjectName(QStringLiteral("Data2"));
    bills_->bindDatabase(databasePath);
    // An empty statement gives the grid a record source before any student is loaded.
    bills_->setRecordSource(billing::emptyBillingStatement());
    bills_->refresh();
    grid_ = new DataGrid(window);
    grid_->setObjectName(QStringLiteral("DBGrid2"));
    grid_->setDataSource(bills_);
    grid_->setHeaderFont(look::verdana(9, true));
    grid_->setCellFont(look::tahoma(9));
    grid_->setHeaderLines(4);
    grid_->setRowHeight(300);
    grid_->hide();
    grid_->setCellBackground(window->palette().color(QPalette::Button));
    const QVector<GridColumn> columns = billingGridColumns();
    grid_->setColumns(columns);
    // The grid is 300 twips wider than its columns: 300 + 1650 + 3 × 1350 + 1600 + 2800 + 800 +
    // 1450 = 12650 twips.
    double width = 300;
    for (const GridColumn& c : columns)
        width += c.widthTwips;
    twips::setWidth(grid_, width);

    // Clicks on cell buttons reach cellButtonClicked with the column.
    connect(grid_, &DataGrid::buttonClicked, this, &BillingGrid::cellButtonClicked);
}

bool BillingGrid::isOpen() const
{
    // Visibility is judged relative to the parent, so this is true once the grid is shown and not
    // hidden, even while the window itself is hidden.
    return grid_->isVisibleTo(grid_->parentWidget());
}

bool BillingGrid::load(const ListRow& s)
{
    // The student and record source are replaced before the emptiness check. A false return
    // therefore still leaves bills_ reading that period's empty statement.
    student_ = s;
    bills_->setRecordSource(
        billing::billingGridStatement(s.IDNo, s.YearName, s.GradeName, s.SectionName));
    bills_->refresh();
    if (bills_->isEmpty())
        return false;
    grid_->setCaption(s.LastName + QStringLiteral(", ") + s.FirstName + QStringLiteral(" (") +
                      s.MiddleName + QStringLiteral(")   -   Guardian: ") + s.ParentName);
    // The reminder column's header carries the student's contact number as its last line.
    grid_->setColumnCaption(
        ReminderColumn, QStringLiteral("Schedule to Send\r\na Text Message to\r\n") + s.ContactNo);
    // The first bill due today or later; without one the first bill stays current.
    bills_->setCurrentRow(billing::billDueFrom(*bills_, clock_.today()));
    return true;
}

void BillingGrid::show()
{
    grid_->show();
    grid_->raise();
    // The buttons are raised after the grid so they stay above it. openChanged is emitted on every
    // call.
    for (QPushButton* button : {addButton_, hideButton_}) {
        button->show();
        button->raise();
    }
    grid_->setFocus();
    emit openChanged();
}

void BillingGrid::close()
{
    // The buttons are hidden even when the grid already was. openChanged is emitted only when the
    // grid was showing.
    addButton_->hide();
    hideButton_->hide();
    if (grid_->isHidden())
        return;
    grid_->hide();
    emit openChanged();
}

void BillingGrid::reloadOnCurrentBill()
{
    // The current bill's id is read before the reload, so the grid returns to that bill.
    billing::reloadOnBill(*bills_, billing::currentBillId(*bills_));
}

std::optional<ShownBill> BillingGrid::currentBill() const
{
    // When atEnd reports no current row, there is no bill to describe.
    if (bills_->atEnd())
        return std::nullopt;
    // Every value is read from the current row at this moment. These are the shown values that a
    // later change is compared against.
    const auto field = [this](const char* name) { return bills_->value(QLatin1String(name)); };
    ShownBill shown;
    shown.bill = {billing::currentBillId(*bills_).toLongLong(),
                  field("Months"),
                  field("AmountFee"),
                  field("BalanceBill"),
                  field("CurrentBill"),
                  field("PaidAmount"),
                  field("SMSDate")};
    shown.yearName = field("YearName").toString();
    shown.gradeName = field("GradeName").toString();
    shown.sectionName = field("SectionName").toString();
    return shown;
}

bool BillingGrid::showsBill(qint64 billId) const
{
    // rowOfBill gives a negative row for a bill that is not among those read now.
    return billing::rowOfBill(*bills_, billId) >= 0;
}

void BillingGrid::reloadOnBill(qint64 billId)
{
    billing::reloadOnBill(*bills_, billId);
}

QSqlDatabase BillingGrid::database() const
{
    return bills_->database();
}

void BillingGrid::addDueDate()
{
    QDateTime due;
    for (;;) {
        // Each round reads the bills again, so the proposal follows the last due date as stored
        // now, including after a refused answer.
        bills_->refresh();
        const QDate last = lastDueOf(*bills_);
        const QDate proposal = formats::addMonths(last.isValid() ? last : clock_.today(), 1);
        const QString answer = dialogs_.input(billing::NewDueDatePrompt, formats::mdy(proposal));
        // Only an empty answer is Cancel; blanks are refused below and asked again.
        if (answer.isEmpty())
            return;
        // An answer that acceptDate refuses brings a warning and the question again. Only an
        // accepted date leaves the loop.
        if (const auto accepted = billing::acceptDate(answer)) {
            due = *accepted;
            break;
        }
        dialogs_.warn(billing::DateRefusal);
    }

    // The billing the grid was opened for, whatever the search box has done to the record
    // list since. The new bill takes over the period texts and the fee of its last bill.
    const ListRow& s = student_;
    try {
        // The service writes through the live connection, and the period comes from student_, not
        // from the record list.
        BillingService(bills_->liveDatabase())
            .addDueDate({s.IDNo, s.YearName, s.GradeName, s.SectionName}, due);
    } catch (const DataError& error) {
        const QSqlDatabase db = bills_->database();
        // After a failure the bills are read again only while the connection holds. The failure is
        // reported either way, and the grid is not moved to the new date.
        if (!database::isLost(db))
            bills_->refresh();
        reportFailedWrite(dialogs_, db, error);
        return;
    }
    // The grid stands on the bill that the new due date leads to.
    billing::reloadFrom(*bills_, due.date());
}
