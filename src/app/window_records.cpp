// What the window keeps beside the data: the reminder log's view, the backups and the restore.
// Reached by commands and by the grids' right mouse button; no control of the window moves.
#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include "app/main_window.h"
#include "app/restore_command.h"
#include "backup/backup_runner.h"
#include "backup/backup_service.h"
#include "backup/restore_view.h"
#include "billing/billing_grid.h"
#include "data/database.h"
#include "browse/record_list.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "sms/reminder_log_view.h"

namespace {

// The first start of the day makes its backup once the window is up and drawn.
constexpr int DailyBackupDelayMs = 1500;

}  // namespace

void MainWindow::buildRecordKeeping()
{
    logView_ = new ReminderLogView(this, dialogs_, clock_, DatabaseAddress);
    backups_ = new BackupRunner(this, dialogs_, clock_, DataFolder, DatabaseAddress);
    billingGrid_->grid()->addContextActions(
        {command(Command::LogOfBill), command(Command::LogOfBilling)});
    recordList_->grid()->addContextActions({command(Command::LogOfStudent)});
    // A server's data is backed up on the server, by its own tools, for every cashier at once.
    if (!database::isServerAddress(DatabaseAddress))
        QTimer::singleShot(DailyBackupDelayMs, backups_, &BackupRunner::dailyBackup);
}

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

void MainWindow::runRecordCommand(Command which)
{
    const auto name = [](const ListRow& s) {
        return s.LastName + QStringLiteral(", ") + s.FirstName + QLatin1Char(' ') + s.MiddleName +
               QStringLiteral(" (") + s.IDNo + QLatin1Char(')');
    };
    switch (which) {
        case Command::LogOfBill:
        case Command::LogOfBilling: {
            const DataSource& bills = billingGrid_->bills();
            const ListRow& student = billingGrid_->student();
            sms::LogScope scope;
            scope.idNo = student.IDNo;
            QString title = name(student);
            if (!bills.atEnd()) {
                scope.yearName = bills.value(QStringLiteral("YearName")).toString();
                scope.gradeName = bills.value(QStringLiteral("GradeName")).toString();
                scope.sectionName = bills.value(QStringLiteral("SectionName")).toString();
                title += QStringLiteral(", ") + scope.yearName;
                if (which == Command::LogOfBill) {
                    if (const auto due =
                            formats::fromStorage(bills.value(QStringLiteral("Months"))))
                        scope.dueDate = due->date();
                    title += QStringLiteral(", due ") + formats::mdy(scope.dueDate);
                }
            }
            logView_->open(scope, title);
            break;
        }
        case Command::LogOfStudent: {
            const ListRow student = recordList_->currentRow();
            if (student.isEmpty())
                return;
            sms::LogScope scope;
            scope.idNo = student.IDNo;
            logView_->open(scope, name(student));
            break;
        }
        case Command::BackUpNow:
            if (!tellServerKeepsBackups())
                backups_->backUpNow();
            break;
        case Command::Restore: {
            if (tellServerKeepsBackups())
                break;
            auto* view =
                new RestoreView(this, dialogs_, backup::BackupSettings::load(DataFolder).folder);
            view->setAttribute(Qt::WA_DeleteOnClose);
            connect(view, &QDialog::accepted, this, [chosen = view] {
                // The window lets the file go, and the program starts again with the backup.
                setPendingRestore(chosen->chosen());
                QCoreApplication::exit(RestartForRestoreExitCode);
            });
            view->open();
            break;
        }
        default:
            break;
    }
}
