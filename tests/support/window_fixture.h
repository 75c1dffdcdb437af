#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "app/command_registry.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "browse/gender_filter_panel.h"
#include "browse/record_list.h"
#include "browse/search_box.h"
#include "browse/view_options.h"
#include "platform/clock.h"
#include "platform/look.h"
#include "scripted_dialogs.h"
#include "sms/manual_sender.h"
#include "students/student_panel.h"
#include "test_server.h"
#include "window_controls.h"

class AutomaticSender;
class BackupRunner;
class ReminderLogView;
class QAction;
class DataGrid;
class QCheckBox;

// The window's commands, as the registry that holds them, and one command by its name
// ("actionQuit").
CommandRegistry& commandsOf(const QWidget& w);
QAction* command(const QWidget& w, const QString& name);

// The window's parts, found by what they are, as the window holds one of each.
RecordList& recordList(const QWidget& w);
BillingGrid& billingGrid(const QWidget& w);
StudentPanel& studentPanel(const QWidget& w);
BillingCreator& billingCreator(const QWidget& w);
ViewOptions& viewOptions(const QWidget& w);
ReminderLogView* reminderLogView(const QWidget& w);
BackupRunner* backups(const QWidget& w);

// The automatic sender of a window and its switch.
AutomaticSender& automaticSender(const QWidget& w);
QCheckBox* senderSwitch(const QWidget& w);

// A database file in a temporary folder, the window opened on it offscreen, the scripted
// dialogs and a set clock. Rows may be written before or after the window opens.
class WindowFixture {
public:
    explicit WindowFixture(const QDateTime& now = QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    ~WindowFixture();

    QString folder() const { return dir_.path(); }
    // The file's path, or on a server run the server database's address.
    QString databasePath() const;

    // A connection of the test's own, for writing fixtures and checking results.
    QSqlDatabase db();
    void addStudent(const QString& idNo, const QString& last, const QString& first,
                    const QString& middle, const QString& parent = QStringLiteral("PARENT"),
                    const QString& contact = QStringLiteral("09171234567"),
                    const QString& gender = QStringLiteral("MALE"));
    struct Bill {
        QString idNo;
        QDate months;
        double fee = 0;
        QString year = QStringLiteral("YEAR 2024-2025");
        QString grade = QStringLiteral("GRADE 1");
        QString section = QStringLiteral("SECTION 1");
        double paid = 0;
        QDateTime smsDate;  // the due date at 09:00 when left invalid
        int smsCount = 0;
        double balance = 0;
        double current = 0;
    };
    void addBill(const Bill& bill);
    // Monthly bills from a first due date, as the billing creator lays them out.
    void addBilling(const QString& idNo, const QDate& first, int months, double fee,
                    const QString& year = QStringLiteral("YEAR 2024-2025"),
                    const QString& grade = QStringLiteral("GRADE 1"),
                    const QString& section = QStringLiteral("SECTION 1"));
    int count(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Every stored column of every bill, a line a bill in insertion order: for checking that
    // an action changed nothing.
    QStringList storedBills();

    // Starts the program on the folder; the window is shown and activated.
    MainWindow& open();
    MainWindow& window() { return *startup_.window; }
    Startup& startup() { return startup_; }

    template <class T>
    T* find(const QString& name)
    {
        return startup_.window->findChild<T*>(name);
    }

    // The record list's first row of a student (of a year period, when given), or -1.
    static int listRow(const MainWindow& w, const QString& idNo, const QString& year = {});
    // Clears a box and types into it as a cashier would: one key event per character, with its
    // text, as a keyboard layout with these letters sends it (QTest's own typing knows ASCII only).
    static void typeInto(QLineEdit* box, const QString& text);
    // Presses the cell button of a grid cell with the mouse, as a cashier would.
    static void clickCellButton(DataGrid* grid, int row, int column);
    // The right mouse button on a grid row, then the menu's entry of that text; false when the
    // menu has no such entry.
    static bool chooseFromContextMenu(DataGrid* grid, int row, const QString& entry);

    ScriptedDialogs dialogs;
    SetClock clock;

private:
    QTemporaryDir dir_;
    std::unique_ptr<test_server::ScratchDatabase> server_;  // on a server run
    QString connection_;
    Startup startup_;
};
