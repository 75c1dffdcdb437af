#pragma once

#include <QDate>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

#include "billing/billing_service.h"
#include "browse/list_row.h"

class Clock;
class DataError;
class DataGrid;
class DataSource;
class Dialogs;
class QPushButton;
class QSqlDatabase;
class QWidget;

// The current bill as the billing grid shows it: its id and stored values, and the billing it
// is of. What an action decides on, whatever the grid reads or shows meanwhile.
struct ShownBill {
    BillAsShown bill;
    QString yearName;
    QString gradeName;
    QString sectionName;
};

// The billing grid (DBGrid2 on Data2) with its two buttons (Command1_1 adds a due date,
// Command1_2 hides the grid): the bills of one student's billing period, changed through the
// cells' buttons and the billing service.
class BillingGrid : public QObject {
    Q_OBJECT
public:
    // Built hidden in the window; buttonWidth is the width of the button row.
    BillingGrid(QWidget* window, double buttonWidth, Dialogs& dialogs, Clock& clock,
                const QString& databasePath);

    // The columns whose cells have buttons.
    enum Column {
        DueColumn = 0,
        FeeColumn = 1,
        AmountDueColumn = 3,
        PaymentColumn = 4,
        ReminderColumn = 5,
        SendColumn = 6,
        DeleteColumn = 7
    };

    // Reads the bills of the row's billing period, standing on the first bill due today or
    // later; false when the period has no bills (left unshown).
    bool load(const ListRow& student);
    // Shows what load() read, over the record list, with the two buttons.
    void show();
    void close();
    bool isOpen() const;

    // Asks for a due date after the last bill's and adds a bill on it.
    void addDueDate();
    // The bills read again, standing where they stood (the automatic sender stored counts).
    void reloadOnCurrentBill();
    // The action of a cell's button on the current bill.
    void cellButtonClicked(int column);
    // Whether the sign-in may delete the current bill (one that carries a payment is a
    // supervisor's to delete); true with no current bill.
    bool mayDeleteCurrentBill() const;
    // The payment of the current bill, its way of paying asked after its amount.
    void payWithMethod();
    // Whether every payment asks its way of paying after its amount.
    void setAskPaymentMethod(bool ask) { askPaymentMethod_ = ask; }

    // The student and billing period the grid was opened for.
    const ListRow& student() const { return student_; }
    // The current bill as shown; none when the grid stands on no bill.
    std::optional<ShownBill> currentBill() const;
    // Whether the bill is among those the grid shows now (they may have been read again since
    // it was shown).
    bool showsBill(qint64 billId) const;
    // The bills read again, standing on this bill (another of its values was stored).
    void reloadOnBill(qint64 billId);
    // The grid's own connection to the database.
    QSqlDatabase database() const;
    DataGrid* grid() const { return grid_; }
    DataSource& bills() const { return *bills_; }
    QPushButton* addDueDateButton() const { return addButton_; }
    QPushButton* hideButton() const { return hideButton_; }

signals:
    // The send-now cell of the current bill was clicked.
    void sendReminderRequested();
    // The billing's last bill was deleted: the period is gone from the record list.
    void billingEmptied(const QString& idNo);
    void openChanged();

private:
    void editDueDate(const QVariant& billId);
    void editAmount(const QVariant& billId, int column, bool askMethod = false);
    // The way of paying and its reference; nothing when the cashier cancelled.
    std::optional<paperwork::PaymentWay> askPaymentWay();
    void editReminder(const QVariant& billId);
    void deleteBill(const QVariant& billId);
    void changeBill(const QVariant& billId, int column, const QDate& anchor,
                    const std::function<void(BillingService&, qint64)>& change);
    QDate storedDue(const QVariant& billId);
    // A refused change of the clicked bill: the grid shows the bills as stored now, on that
    // bill, and the cashier reads why.
    void tellRefusal(const QVariant& billId, const DataError& error);

    Dialogs& dialogs_;
    Clock& clock_;
    DataSource* bills_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* hideButton_ = nullptr;
    ListRow student_;
    QString databasePath_;
    // The clicked bill as the cashier saw it when clicking: its change goes through only if
    // the bill still holds these values.
    std::optional<BillAsShown> shown_;
    bool askPaymentMethod_ = false;
};
