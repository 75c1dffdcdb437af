// What the window keeps beside the data: the reminder log's view, the backups and the restore.
// Reached by commands and by the grids' right mouse button; no control of the window moves.
#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include "app/command_registry.h"
#include "app/main_window.h"
#include "app/restore_command.h"
#include "backup/backup_runner.h"
#include "backup/backup_service.h"
#include "backup/restore_view.h"
#include "backup/schedule.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "paperwork/change_record_view.h"
#include "paperwork/school_settings.h"
#include "sms/reminder_log_view.h"

namespace {

// The first start of the day makes its backup once the window is up and drawn.
constexpr int DailyBackupDelayMs = 1500;

}  // namespace

// The lambdas and the direct call use billingGrid_ and recordList_, so this runs after both are
// built; BuildMainWindow calls it after connectPanels. logView_, backups_ and changeView_ are made
// here, and the commands below call into them.
void MainWindow::buildRecordKeeping()
{
    logView_ = new ReminderLogView(this, dialogs_, clock_, DatabaseAddress);
    backups_ = new BackupRunner(this, dialogs_, clock_, DataFolder, DatabaseAddress);
    using commands::Menu;
    using commands::Mode;
    // Ctrl+L also goes to actionLogOfStudent below; the two are listed for different modes,
    // billing grid and browsing.
    commands_->add({.name = QStringLiteral("actionLogOfBill"),
                    .text = QStringLiteral("Reminder Log of this Bill"),
                    .key = Qt::CTRL | Qt::Key_L,
                    .modes = {Mode::BillingGrid},
                    .menus = {{Menu::BillingGrid, QStringLiteral("log")}},
                    .run = [this] { openBillingLog(true); }});
    commands_->add({.name = QStringLiteral("actionLogOfBilling"),
                    .text = QStringLiteral("Reminder Log of this Billing"),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_L,
                    .modes = {Mode::BillingGrid},
                    .menus = {{Menu::BillingGrid, QStringLiteral("log")}},
                    .run = [this] { openBillingLog(false); }});
    commands_->add({.name = QStringLiteral("actionLogOfStudent"),
                    .text = QStringLiteral("Reminder Log of this Student"),
                    .key = Qt::CTRL | Qt::Key_L,
                    .modes = {Mode::Browsing},
                    .menus = {{Menu::RecordList, QStringLiteral("log")}},
                    .run = [this] { openStudentLog(); }});
    commands_->add({.name = QStringLiteral("actionBackUpNow"),
                    .text = QStringLiteral("Make a Backup Now"),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_S,
                    .modes = {Mode::Browsing, Mode::BillingGrid},
                    .run = [this] {
                        // With a server address the message is shown instead, and no local backup
                        // is made.
                        if (!tellServerKeepsBackups())
                            backups_->backUpNow();
                    }});
    commands_->add({.name = QStringLiteral("actionRestore"),
                    .text = QStringLiteral("Restore a Backup..."),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_R,
                    .modes = {Mode::Browsing},
                    .run = [this] { openRestore(); }});
    // Who did what: the record of changes of the current student, and a payment whose way of
    // paying is asked after its amount (every payment asks it where the school says so).
    changeView_ = new ChangeRecordView(this, dialogs_, clock_, DatabaseAddress);
    commands_->add({.name = QStringLiteral("actionChangeRecord"),
                    .text = QStringLiteral("Record of Changes..."),
                    .key = Qt::CTRL | Qt::Key_H,
                    .modes = {Mode::Browsing, Mode::BillingGrid},
                    .menus = {{Menu::RecordList, QStringLiteral("records")},
                              {Menu::BillingGrid, QStringLiteral("records")}},
                    .run = [this] {
                        // The billing grid's student while the grid is open, otherwise the record
                        // list's current row.
                        changeView_->open(billingGrid_->isOpen()
                                              ? billingGrid_->student().IDNo
                                              : recordList_->currentRow().IDNo);
                    }});
    commands_->add({.name = QStringLiteral("actionPayWithMethod"),
                    .text = QStringLiteral("Payment with Method..."),
                    .key = Qt::CTRL | Qt::Key_M,
                    .modes = {Mode::BillingGrid},
                    .menus = {{Menu::BillingGrid, QStringLiteral("records")}},
                    .ready = [this] { return !billingGrid_->bills().atEnd(); },
                    .run = [this] { billingGrid_->payWithMethod(); }});
    // The school's setting is read once, when the window is built.
    billingGrid_->setAskPaymentMethod(paperwork::SchoolSettings::load(DataFolder).askPaymentMethod);
    // A server's data is backed up on the server, by its own tools, for every cashier at once.
    if (!database::isServerAddress(DatabaseAddress))
        QTimer::singleShot(DailyBackupDelayMs, backups_, &BackupRunner::dailyBackup);
}

void MainWindow::backUpBeforeQuit()
{
    // Only a local database gets the backup at quit, and its wait is bounded by QuitWaitMs.
    if (!database::isServerAddress(DatabaseAddress))
        backups_->backUpBeforeQuit(backup::schedule::QuitWaitMs);
}

// True means the message was shown and the caller stops; false means the database is local and the
// caller goes on.
bool MainWindow::tellServerKeepsBackups()
{
    if (!database::isServerAddress(DatabaseAddress))
        return false;
    dialogs_.inform(QStringLiteral("The data is kept by the database server: the database %1. "
                                   "Its backups are made and restored on the server (pg_dump "
                                   "and pg_restore), for every cashier at once.")
                        .arg(database::describe(DatabaseAddress)));
    return true;
}

namespace {

// Gives "Last, First Middle (ID)"; an empty middle name leaves two spaces before the parenthesis.
QString nameOf(const ListRow& s)
{
    return s.LastName + QStringLiteral(", ") + s.FirstName + QLatin1Char(' ') + s.MiddleName +
           QStringLiteral(" (") + s.IDNo + QLatin1Char(')');
}

}  // namespace

// The scope always has the student. Year, grade and section are added only when the grid has a
// current bill, and the due date only when ofTheBill asks for the one bill.
void MainWindow::openBillingLog(bool ofTheBill)
{
    const DataSource& bills = billingGrid_->bills();
    const ListRow& student = billingGrid_->student();
    sms::LogScope scope;
    scope.idNo = student.IDNo;
    QString title = nameOf(student);
    // With no current bill the log covers the student's whole record, under the name alone.
    if (!bills.atEnd()) {
        scope.yearName = bills.value(QStringLiteral("YearName")).toString();
        scope.gradeName = bills.value(QStringLiteral("GradeName")).toString();
        scope.sectionName = bills.value(QStringLiteral("SectionName")).toString();
        title += QStringLiteral(", ") + scope.yearName;
        if (ofTheBill) {
            // Months holds the bill's due date in storage form; when it converts, its date narrows
            // the scope to that bill.
            if (const auto due = formats::fromStorage(bills.value(QStringLiteral("Months"))))
                scope.dueDate = due->date();
            title += QStringLiteral(", due ") + formats::mdy(scope.dueDate);
        }
    }
    logView_->open(scope, title);
}

void MainWindow::openStudentLog()
{
    // An empty row, when the list has no current student, opens nothing.
    const ListRow student = recordList_->currentRow();
    if (student.isEmpty())
        return;
    sms::LogScope scope;
    scope.idNo = student.IDNo;
    logView_->open(scope, nameOf(student));
}

void MainWindow::openRestore()
{
    if (tellServerKeepsBackups())
        return;
    // Built on each call and deleted when it closes, so each restore starts from a fresh view.
    auto* view = new RestoreView(this, dialogs_, backup::BackupSettings::load(DataFolder).folder);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The accepted handler reads the chosen backup from the view, keeps it as the pending restore,
    // and ends the event loop with RestartForRestoreExitCode.
    connect(view, &QDialog::accepted, this, [chosen = view] {
        // The window lets the file go, and the program starts again with the backup.
        setPendingRestore(chosen->chosen());
        QCoreApplication::exit(RestartForRestoreExitCode);
    });
    // open() returns at once; the choice arrives only through accepted.
    view->open();
}
