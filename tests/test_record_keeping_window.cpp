// The reminder log, backups and restore as the cashier reaches them from the window: the
// grids' right mouse button and the keys, the one message of a failed backup, the restore list.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "app/about_box.h"
#include "app/instance_lock.h"
#include "app/restore_command.h"
#include "backup/backup_runner.h"
#include "backup/backup_service.h"
#include "backup/restore_view.h"
#include "billing/cell_rules.h"
#include "data/cashier.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/data_grid.h"
#include "paperwork/change_record_view.h"
#include "platform/data_source.h"
#include "sms/reminder_log.h"
#include "sms/reminder_log_view.h"
#include "window_fixture.h"

namespace {

// Every entry belongs to student 000001 in the same year, grade and section, with the same
// contact, reply and automatic sender; callers vary the due date, the time logged and the message,
// and change the year or the reply on the copy when a test needs it.
sms::LogEntry logged(const QDate& due, const QDateTime& at, const QString& message)
{
    sms::LogEntry e;
    e.loggedAt = at;
    e.idNo = QStringLiteral("000001");
    e.contactNo = QStringLiteral("09171234567");
    e.yearName = QStringLiteral("YEAR 2024-2025");
    e.gradeName = QStringLiteral("GRADE 1");
    e.sectionName = QStringLiteral("SECTION 1");
    e.dueDate = due;
    e.message = message;
    e.reply = QStringLiteral("Invalid Number.");
    e.sender = sms::AutomaticSenderName;
    return e;
}

// The entries of a grid row's right-button menu, separators as empty texts; the menu is closed.
QStringList contextMenuEntries(DataGrid* grid, int row)
{
    // The event is aimed at the middle of column 1 of the given row, in viewport coordinates for
    // the position and in screen coordinates for the global one.
    QTableView* view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            view->viewport()->mapToGlobal(cell.center()));
    // sendEvent delivers the event at once, so the menu exists when the next line looks for it by
    // its object name.
    QApplication::sendEvent(view->viewport(), &event);
    auto* menu = view->findChild<QMenu*>(QStringLiteral("GridContextMenu"));
    QStringList entries;
    // If the grid made no menu, the caller gets an empty list, which the callers' contains checks
    // then report.
    if (!menu)
        return entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    menu->close();
    // The menu is deleted as well as closed, so a later call cannot find this stale menu through
    // findChild.
    delete menu;
    return entries;
}

QStringList shownMessages(MainWindow& w)
{
    // The messages come in the order of the view's rows, which is the order the tests compare
    // against.
    QStringList messages;
    for (const sms::LogEntry& e : reminderLogView(w)->rows())
        messages << e.message;
    return messages;
}

}  // namespace

// Each test builds its own WindowFixture, so every test starts on a fresh data folder, database,
// fake clock and queue of dialog answers.
class TestRecordKeepingWindow : public QObject {
    Q_OBJECT
private slots:
    void logOfBillBillingAndStudentFromMenusAndKeys();
    void oneMenuHoldsThePaperworkAndTheLog();
    void logViewFiltersAndExports();
    void logViewFoldsEveryLetterAndShowsWholeTexts_data();
    void logViewFoldsEveryLetterAndShowsWholeTexts();
    void failedBackupSaysSoOnceAndTheWindowGoesOn();
    void backupOnDemandIsShownInTheAboutBox();
    void restoreListChecksAndAsksOnce();
    void restoreRestartsTheProgramOnTheBackup();
    void aWindowLeftOnMakesABackupEachDay();
    void quitMakesABackupWhenTheLastIsHoursOld_data();
    void quitMakesABackupWhenTheLastIsHoursOld();
    void quitWaitsForItsBackupAFewSecondsAtMost();
    void anUnreachableSecondFolderIsSaidOnceADay();
    void aPaymentWithItsWayAndTheRecordOfChanges();
    void theSchoolAsksTheWayOfEveryPayment();
};

void TestRecordKeepingWindow::logOfBillBillingAndStudentFromMenusAndKeys()
{
    WindowFixture f;
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    MainWindow& w = f.open();
    sms::ReminderLog log(f.db());
    // Two entries of the current year fall due in July and August, and a third, logged last, has
    // the July due date but the previous school year.
    log.record(logged(QDate(2024, 7, 15), QDateTime(QDate(2024, 7, 15), QTime(9, 0)), "july"));
    log.record(logged(QDate(2024, 8, 15), QDateTime(QDate(2024, 7, 15), QTime(9, 30)), "august"));
    sms::LogEntry other =
        logged(QDate(2024, 7, 15), QDateTime(QDate(2024, 7, 15), QTime(9, 45)), "older billing");
    other.yearName = QStringLiteral("YEAR 2023-2024");
    log.record(other);

    // The record list's current student: all their reminders, newest first.
    QVERIFY(WindowFixture::chooseFromContextMenu(ui(w).DBGrid1, 0, "Reminder Log of this Student"));
    QVERIFY(reminderLogView(w)->isVisible());
    // Newest first by the time logged: 9:45, then 9:30, then 9:00.
    QCOMPARE(shownMessages(w), (QStringList{"older billing", "august", "july"}));
    reminderLogView(w)->close();

    // Switching the record list's view and moving to the student's billing puts a bill button on
    // that row; clicking it shows the bill grid.
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(),
                                   RecordList::BillColumn);
    QVERIFY(ui(w).DBGrid2->isVisible());

    // The bill under the mouse becomes the current one.
    QVERIFY(WindowFixture::chooseFromContextMenu(ui(w).DBGrid2, 1, "Reminder Log of this Bill"));
    // The right click moves the current bill to row 1, and only the August entry shares that
    // bill's due date.
    QCOMPARE(ui(w).Data2->currentRow(), 1);
    QCOMPARE(shownMessages(w), QStringList{"august"});
    reminderLogView(w)->close();

    w.activateWindow();
    // Ctrl+Shift+L shows the log of the whole billing: both entries of this school year, but not
    // the one from the previous year, even though its due date matches.
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shownMessages(w), (QStringList{"august", "july"}));
    reminderLogView(w)->close();
    // With the first bill current, Ctrl+L shows only the entry due on July 15 of this year.
    ui(w).Data2->setCurrentRow(0);
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(shownMessages(w), QStringList{"july"});
    QVERIFY(!f.dialogs.ranDry());
}

void TestRecordKeepingWindow::logViewFiltersAndExports()
{
    // The fake clock stands at September 1, 2024, so the default range of a year back starts in
    // September 2023 and leaves out the entry from July 2023.
    WindowFixture f(QDateTime(QDate(2024, 9, 1), QTime(10, 0)));
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    MainWindow& w = f.open();
    sms::ReminderLog log(f.db());
    log.record(logged(QDate(2023, 7, 15), QDateTime(QDate(2023, 7, 15), QTime(9, 0)), "last year"));
    log.record(logged(QDate(2024, 7, 15), QDateTime(QDate(2024, 7, 15), QTime(9, 0)), "july"));
    log.record(logged(QDate(2024, 8, 15), QDateTime(QDate(2024, 8, 15), QTime(9, 0)), "august"));

    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    ReminderLogView* view = reminderLogView(w);
    QVERIFY(view->isVisible());
    // A year back from today by default.
    QCOMPARE(shownMessages(w), (QStringList{"august", "july"}));
    // Each change of a date box filters at once; the To date is inclusive, so July 15 stays in.
    view->fromBox()->setDate(QDate(2023, 1, 1));
    QCOMPARE(shownMessages(w), (QStringList{"august", "july", "last year"}));
    view->toBox()->setDate(QDate(2024, 7, 15));
    QCOMPARE(shownMessages(w), (QStringList{"july", "last year"}));
    // The typed JUL matches july whatever the case, and the table's own row count agrees with the
    // filtered rows.
    QTest::keyClicks(view->textBox(), "JUL");
    QCOMPARE(shownMessages(w), QStringList{"july"});
    QCOMPARE(view->table()->model()->rowCount(), 1);

    const QString csv = QDir(f.folder()).filePath("log.csv");
    // The save dialog's answer is queued beforehand, so the export writes to this path without
    // asking anyone.
    f.dialogs.queueFile(csv);
    QTest::mouseClick(view->findChild<QPushButton*>("LogExport"), Qt::LeftButton);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.peek(3), QByteArray("\xEF\xBB\xBF"));  // UTF-8, as a spreadsheet reads it
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    // Splitting at CRLF leaves an empty string after the final line ending, so one data row gives
    // three parts.
    QCOMPARE(lines.size(), 3);  // the header, one row, and the end of the last line
    // The row begins with the time logged, the student number and the contact, and ends with the
    // message.
    QVERIFY(lines[1].startsWith("2024-07-15 09:00:00,000001,09171234567,"));
    QVERIFY(lines[1].endsWith(",july"));
}

void TestRecordKeepingWindow::logViewFoldsEveryLetterAndShowsWholeTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Case is folded across accents and scripts, but an accent is kept: typing maria finds MARIA
    // and not MARÍA, and typing maría finds MARÍA and not MARIA.
    QTest::newRow("accented, lower case") << "maría" << QStringList{"MARÍA"};
    QTest::newRow("accented, mixed case") << "MaRíA" << QStringList{"MARÍA"};
    QTest::newRow("a letter beyond Latin") << "σοφία" << QStringList{"ΣΟΦΊΑ"};
    QTest::newRow("plain letters") << "maria" << QStringList{"MARIA"};
    // The text is also sought in the reply, which every entry shares, so all three entries appear,
    // newest first: ΣΟΦΊΑ at 9:02, MARIA at 9:01 and MARÍA at 9:00.
    QTest::newRow("the reply") << "server is NOT" << QStringList{"ΣΟΦΊΑ", "MARIA", "MARÍA"};
    // A piece of the contact number matches every entry in the same way.
    QTest::newRow("a number") << "4567" << QStringList{"ΣΟΦΊΑ", "MARIA", "MARÍA"};
}

void TestRecordKeepingWindow::logViewFoldsEveryLetterAndShowsWholeTexts()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    WindowFixture f(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    MainWindow& w = f.open();
    sms::ReminderLog log(f.db());
    // minute++ gives the three entries the times 9:00, 9:01 and 9:02, which fixes their order in
    // the view.
    int minute = 0;
    for (const QString& name : {"MARÍA", "MARIA", "ΣΟΦΊΑ"}) {
        sms::LogEntry e =
            logged(QDate(2026, 12, 15), QDateTime(QDate(2026, 12, 14), QTime(9, minute++)), name);
        e.reply = QStringLiteral("SMS Server is not Available.");
        log.record(e);
    }
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    ReminderLogView* view = reminderLogView(w);
    QVERIFY(view->isVisible());
    WindowFixture::typeInto(view->textBox(), typed);
    QCOMPARE(shownMessages(w), shown);

    // The time of day and the reply are not cut.
    const QFontMetrics metrics(view->table()->font());
    // A column fits when its width is strictly greater than the text's width in the table's font;
    // column 0 holds the time and column 5 holds the reply.
    const auto fits = [&](int column, const QString& text) {
        return view->table()->columnWidth(column) > metrics.horizontalAdvance(text);
    };
    QVERIFY(fits(0, "12/14/2026 09:02:00 AM"));
    QVERIFY(fits(5, "SMS Server is not Available."));
}

void TestRecordKeepingWindow::failedBackupSaysSoOnceAndTheWindowGoesOn()
{
    WindowFixture f;
    // The backup folder is set in the ini file before the window opens, to a folder that does not
    // exist.
    QSettings(QDir(f.folder()).filePath("Duepost.ini"), QSettings::IniFormat)
        .setValue("Backup/Folder", QDir(f.folder()).filePath("unplugged-drive"));
    // Two OK answers are queued: one for the start's failed backup and one for the failed backup
    // asked for by hand.
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    MainWindow& w = f.open();
    // The day's first start tries, and says why it failed, once.
    QTRY_COMPARE(f.dialogs.messages().size(), 1);
    QTRY_VERIFY(!backups(w)->busy());
    // The extra 300 milliseconds give a second message from the same attempt time to appear; the
    // count must still be one.
    QTest::qWait(300);
    QCOMPARE(f.dialogs.messages().size(), 1);
    // A backup asked for by hand fails with one message of its own.
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+S asks for a backup at once, and the runner must be idle again before the
    // messages are counted.
    QTRY_VERIFY(!backups(w)->busy());
    const QStringList messages = f.dialogs.messages();
    QCOMPARE(messages.size(), 2);
    // Each message must begin with the same sentence and name the missing folder, so the cashier
    // learns where the backup should have gone.
    for (const QString& message : messages)
        QVERIFY2(
            message.startsWith("The backup was not made.") && message.contains("unplugged-drive"),
            qPrintable(message));
    // The window goes on: a student is added as ever.
    QVERIFY(command(w, QStringLiteral("actionAddStudent"))->isEnabled());
    // A failed backup leaves the window working: adding a student is still enabled.
    QVERIFY(!f.dialogs.ranDry());
}

void TestRecordKeepingWindow::backupOnDemandIsShownInTheAboutBox()
{
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES");
    MainWindow& w = f.open();
    // The day's first start made its backup by itself, and said nothing of it. The copy is
    // named before the runner is done with it: the on-demand backup waits for the runner.
    QTRY_VERIFY(
        QFileInfo::exists(QDir(f.folder()).filePath("Backups/MainData-2024-07-15-100000.MDB.zst")));
    // The file's name carries the fake clock's date and time, 2024-07-15 at 10:00:00, as -100000.
    QTRY_VERIFY(!backups(w)->busy());
    // The automatic start backup showed no dialog at all.
    QCOMPARE(f.dialogs.calls.size(), 0);

    // With the clock moved to 14:30, the backup asked for by hand gets a later time, and the about
    // text then reports that time in 12-hour form, 02:30:00 PM.
    f.clock.set(QDateTime(QDate(2024, 7, 15), QTime(14, 30)));
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!backups(w)->busy());
    QCOMPARE(f.dialogs.calls.size(), 1);
    QVERIFY(f.dialogs.calls[0].text.startsWith("The backup was made and checked:"));
    QVERIFY(aboutText(f.folder(), f.databasePath(), f.clock.now())
                .endsWith("Last good backup: 07/15/2024 02:30:00 PM"));
}

void TestRecordKeepingWindow::restoreListChecksAndAsksOnce()
{
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES");
    const QString folder = QDir(f.folder()).filePath("Backups");
    QDir().mkpath(folder);
    // A good backup stamped July 1 at 08:00 is made directly through the backup module before the
    // window opens.
    QVERIFY(backup::makeBackup(f.databasePath(), backup::BackupSettings::load(f.folder()),
                               QDateTime(QDate(2024, 7, 1), QTime(8, 0)))
                .error.isEmpty());
    // A file named like a backup but holding plain text stands for a backup that cannot be read.
    QFile broken(QDir(folder).filePath("MainData-2024-07-02-080000.MDB"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a database");
    broken.close();
    MainWindow& w = f.open();
    QTRY_VERIFY(QFileInfo::exists(QDir(folder).filePath("MainData-2024-07-15-100000.MDB.zst")));
    QTRY_VERIFY(!backups(w)->busy());
    // The start's dialog calls and any restore left pending are cleared, so the later counts start
    // from zero.
    f.dialogs.clear();
    setPendingRestore(QString());

    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto* view = w.findChild<RestoreView*>("RestoreView");
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    // Today's backup of the first start, the broken one, the backup of July 1.
    QCOMPARE(view->list()->rowCount(), 3);
    // The rows run newest first: today's backup, the broken one of July 2, and the good one of
    // July 1; column 3 reads unreadable for the broken file and 1 for the July 1 backup.
    QCOMPARE(view->list()->item(1, 3)->text(), QStringLiteral("unreadable"));
    QCOMPARE(view->list()->item(2, 0)->text(), QStringLiteral("07/01/2024"));
    QCOMPARE(view->list()->item(2, 3)->text(), QStringLiteral("1"));

    // The broken one is refused after its check, without a question.
    view->list()->selectRow(1);
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    // The broken backup is checked, refused with a single OK message, and no restore is set.
    QTest::mouseClick(view->findChild<QPushButton*>("RestoreChosen"), Qt::LeftButton);
    QCOMPARE(f.dialogs.calls.size(), 1);
    QVERIFY(f.dialogs.calls[0].text.startsWith("This backup cannot be restored."));
    QCOMPARE(pendingRestore(), QString());

    // No keeps everything as it is; Yes chooses the backup for the restart.
    view->list()->selectRow(2);
    // A No to the question leaves no restore pending; a Yes sets the July 1 file as the restore
    // for the next start.
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    QTest::mouseClick(view->findChild<QPushButton*>("RestoreChosen"), Qt::LeftButton);
    QCOMPARE(pendingRestore(), QString());
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    QTest::mouseClick(view->findChild<QPushButton*>("RestoreChosen"), Qt::LeftButton);
    // Three dialogs in all: the refusal, the question answered No, and the question answered Yes.
    QCOMPARE(f.dialogs.calls.size(), 3);
    QVERIFY(f.dialogs.calls[2].text.startsWith("Restore the backup of 07/01/2024 08:00:00"));
    QCOMPARE(QFileInfo(pendingRestore()).fileName(),
             QStringLiteral("MainData-2024-07-01-080000.MDB.zst"));
    // The pending restore is cleared so that it does not reach a later test.
    setPendingRestore(QString());
}

void TestRecordKeepingWindow::oneMenuHoldsThePaperworkAndTheLog()
{
    // Each grid has one right-button menu: the paperwork's groups and the log's, apart.
    WindowFixture f;
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    MainWindow& w = f.open();
    // The record list's menu must hold the paperwork entries, the CSV export and the student's
    // log, with an empty text where a separator divides the groups.
    const QStringList list = contextMenuEntries(ui(w).DBGrid1, 0);
    QVERIFY2(list.contains("Statement of Account") && list.contains("Save the List as CSV...") &&
                 list.contains("Reminder Log of this Student") && list.contains(QString()),
             qPrintable(list.join('|')));

    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(),
                                   RecordList::BillColumn);
    // The bill grid's menu offers the log of the bill under the mouse as well as the log of the
    // whole billing.
    const QStringList bills = contextMenuEntries(ui(w).DBGrid2, 1);
    QVERIFY2(bills.contains("Statement of Account") &&
                 bills.contains("Reminder Log of this Bill") &&
                 bills.contains("Reminder Log of this Billing"),
             qPrintable(bills.join('|')));
}

void TestRecordKeepingWindow::restoreRestartsTheProgramOnTheBackup()
{
    // The program's loop: a restore chosen in the window ends its event loop, the backup is put
    // in place, the cashier is told, and the program starts again on the backup.
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    // Students are written straight into the database file through a connection of their own, not
    // through a window.
    const auto addStudent = [&f](const QString& idNo) {
        database::WorkConnection work(f.databasePath());
        sql::run(work.db(),
                 QStringLiteral("INSERT INTO StudentRecord (IDNo, LastName, FirstName, MiddleName, "
                                "ParentName, ContactNo, Gender) VALUES (?, 'CRUZ', 'ANA', 'M', "
                                "'P', '09170000000', 'FEMALE')"),
                 {idNo});
    };
    // The count is taken from any database file, so the live database and the copy set aside can
    // both be counted.
    const auto students = [](const QString& path) {
        database::WorkConnection work(path);
        return sql::scalar(work.db(), QStringLiteral("SELECT count(*) FROM StudentRecord"), {})
            .toInt();
    };
    // The backup is made with one student, and a second is added afterwards, so the live database
    // holds two and the backup one.
    addStudent(QStringLiteral("000001"));
    const QString folder = QDir(f.folder()).filePath("Backups");
    QDir().mkpath(folder);
    const backup::Outcome made =
        backup::makeBackup(f.databasePath(), backup::BackupSettings::load(f.folder()),
                           QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
    QVERIFY(made.error.isEmpty());
    addStudent(QStringLiteral("000002"));
    setPendingRestore(QString());

    QList<int> listed;
    // Between the two windows, while the cashier reads that the backup is in place, no other
    // copy may take the folder.
    bool heldBetween = false;
    // This queued answer runs when the message that the backup is in place appears; failing to
    // take the instance lock at that moment proves that the program still holds the folder.
    f.dialogs.queueAnswer([&f, &heldBetween] {
        heldBetween = !instance_lock::take(f.folder()).lock;
        return Dialogs::Answer::Ok;
    });
    // runProgram calls the hook for each window it shows; each hook schedules, through a
    // zero-delay timer, an exit from the event loop once that loop is running.
    const int code = runProgram(f.folder(), f.dialogs, f.clock, nullptr, [&](QWidget* window) {
        auto* w = qobject_cast<MainWindow*>(window);
        if (!w)
            return;
        listed << recordList(*w).rows().rowCount();
        const bool first = listed.size() == 1;
        // The first window sets the restore and exits with the restart code; the window of the
        // restarted program exits with 0, which ends runProgram.
        QTimer::singleShot(0, [first, backupPath = made.path] {
            if (first)
                setPendingRestore(backupPath);
            QApplication::exit(first ? RestartForRestoreExitCode : 0);
        });
    });

    QCOMPARE(code, 0);
    // The record list shows two rows before the restore and one after it, matching the students in
    // the live database and in the backup.
    QCOMPARE(listed, (QList<int>{2, 1}));
    QVERIFY(heldBetween);
    QCOMPARE(students(f.databasePath()), 1);
    QCOMPARE(f.dialogs.calls.size(), 1);
    QVERIFY(f.dialogs.calls[0].text.startsWith("The backup was restored."));
    // The last CRLF-separated line of the message is the path where the replaced database was set
    // aside; it still holds both students.
    const QString aside = f.dialogs.calls[0].text.section(QStringLiteral("\r\n"), -1);
    QVERIFY2(QFileInfo::exists(aside), qPrintable(aside));
    QCOMPARE(students(aside), 2);
    // The restore is cleared once it has been carried out, so the next start does not restore
    // again.
    QCOMPARE(pendingRestore(), QString());
}

namespace {

QStringList backupNames(const QString& dataFolder)
{
    QStringList names;
    // Names are kept in the order that backupsIn returns them, and the tests expect the newest
    // first.
    for (const QString& path : backup::backupsIn(QDir(dataFolder).filePath("Backups")))
        names << QFileInfo(path).fileName();
    return names;
}

// Opens the billing grid on the student's billing.
void openBillingOf(MainWindow& w)
{
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    // The billing is opened by clicking the button in column 2 of the current record-list row.
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());
}

QString journal(const QSqlDatabase& db)
{
    // Each journal row becomes Received, Method, Reference and Cashier joined by spaces, and the
    // rows are joined with semicolons; empty fields leave two spaces side by side, as in 200.0
    // followed by three spaces and then the cashier.
    return sql::scalar(db, "SELECT group_concat(Received || ' ' || Method || ' ' || Reference "
                           "|| ' ' || Cashier, '; ') FROM PaymentJournal")
        .toString();
}

}  // namespace

void TestRecordKeepingWindow::aWindowLeftOnMakesABackupEachDay()
{
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    MainWindow& w = f.open();
    QTRY_COMPARE(backupNames(f.folder()), QStringList{"MainData-2024-07-15-100000.MDB.zst"});
    QTRY_VERIFY(!backups(w)->busy());
    // The schedule timer fires every 600000 milliseconds, which is ten minutes.
    QVERIFY(backups(w)->scheduleTimer()->isActive());
    QCOMPARE(backups(w)->scheduleTimer()->interval(), 10 * 60 * 1000);

    // The next morning, before a day has gone by, the timer finds nothing to do.
    f.clock.set(QDateTime(QDate(2024, 7, 16), QTime(9, 50)));
    // timeout is a private signal, so the {} builds its private tag argument; emitting it runs the
    // check without waiting ten minutes.
    emit backups(w)->scheduleTimer()->timeout({});
    QVERIFY(!backups(w)->busy());
    // At 9:50 the next day, less than a day has gone by since 10:00; at 10:05 it has, and a second
    // backup is made and listed first.
    f.clock.set(QDateTime(QDate(2024, 7, 16), QTime(10, 5)));
    emit backups(w)->scheduleTimer()->timeout({});
    QTRY_VERIFY(!backups(w)->busy());
    QCOMPARE(backupNames(f.folder()), (QStringList{"MainData-2024-07-16-100500.MDB.zst",
                                                   "MainData-2024-07-15-100000.MDB.zst"}));
    QCOMPARE(f.dialogs.calls.size(), 0);
}

void TestRecordKeepingWindow::quitMakesABackupWhenTheLastIsHoursOld_data()
{
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<bool>("made");
    // Two hours after the start's backup, quitting makes none; eight hours after it, quitting
    // makes one named for the clock's time then.
    QTest::newRow("the morning's backup, at noon") << 120 << false;
    QTest::newRow("the morning's backup, in the evening") << 8 * 60 << true;
}

void TestRecordKeepingWindow::quitMakesABackupWhenTheLastIsHoursOld()
{
    QFETCH(int, minutesLater);
    QFETCH(bool, made);
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES");
    MainWindow& w = f.open();
    QTRY_COMPARE(backupNames(f.folder()).size(), 1);
    QTRY_VERIFY(!backups(w)->busy());
    f.clock.set(f.clock.now().addSecs(minutesLater * 60));

    // The Yes answers the quit question; close returns true, and the runner is already idle right
    // after it, so the quit's backup finishes inside close.
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    QVERIFY(w.close());
    QVERIFY(!backups(w)->busy());
    QStringList expected{"MainData-2024-07-15-100000.MDB.zst"};
    if (made)
        expected.prepend(backup::fileNameFor(f.clock.now()));
    QCOMPARE(backupNames(f.folder()), expected);
    // Nothing but the question: a quit's backup says nothing.
    QCOMPARE(f.dialogs.messages(), QStringList{"Do you really want to QUIT this system?"});
}

void TestRecordKeepingWindow::quitWaitsForItsBackupAFewSecondsAtMost()
{
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    {
        QSqlDatabase db = f.db();
        Transaction fill(db);
        // One transaction inserts 3000 bills; the student number i % 500 cycles through 1 to 499
        // and then 0, giving each of 500 numbers six bills and making the database large enough
        // that a backup takes time.
        for (int i = 1; i <= 3000; ++i)
            sql::run(db,
                     "INSERT INTO TableOfBill (IDNo, AmountFee, CurrentBill, YearName, GradeName, "
                     "SectionName, Months) VALUES (?, 1500, 1500, 'YEAR 2024-2025', 'GRADE 1', "
                     "'SECTION 1', '2024-07-15 00:00:00')",
                     {QString::number(i % 500)});
        fill.commit();
    }
    MainWindow& w = f.open();
    // Quitting before the start's backup has begun: the quit makes it, and its wait ends at
    // once; the backup stops at its next step and leaves no passing file.
    QElapsedTimer waited;
    waited.start();
    // backUpBeforeQuit is called with 0, and its result tells whether a backup was finished; the
    // call must return within three seconds.
    const bool done = backups(w)->backUpBeforeQuit(0);
    QVERIFY2(waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(!backups(w)->busy());
    const QStringList names = backupNames(f.folder());
    // Either one finished backup exists or none, and in neither folder is a file left matching
    // *.part*.
    QCOMPARE(names.size(), done ? 1 : 0);
    for (const QString& folder : {f.folder(), QDir(f.folder()).filePath("Backups")})
        QCOMPARE(QDir(folder).entryList({"*.part*"}, QDir::Files), QStringList());
    // Once quitting, the start's own backup does not begin.
    QTest::qWait(1800);
    // After 1.8 seconds more, the start's scheduled backup still has not begun, and no dialog has
    // appeared.
    QVERIFY(!backups(w)->busy());
    QCOMPARE(backupNames(f.folder()), names);
    QCOMPARE(f.dialogs.calls.size(), 0);
}

void TestRecordKeepingWindow::anUnreachableSecondFolderIsSaidOnceADay()
{
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    // The ini names an unreachable second backup folder, while the main backup folder stays
    // reachable, so the main backup is still made.
    QSettings(QDir(f.folder()).filePath("Duepost.ini"), QSettings::IniFormat)
        .setValue("Backup/CopyTo", QDir(f.folder()).filePath("usb-stick"));
    // Two OK answers are queued, one for this day and one for the next, when the message is due
    // again.
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    MainWindow& w = f.open();
    QTRY_COMPARE(f.dialogs.messages().size(), 1);
    QTRY_VERIFY(!backups(w)->busy());
    QVERIFY2(f.dialogs.messages().at(0).startsWith("The second backup folder") &&
                 f.dialogs.messages().at(0).contains("usb-stick"),
             qPrintable(f.dialogs.messages().at(0)));
    QCOMPARE(backupNames(f.folder()).size(), 1);

    // Another start the same day whose backup is due (its backups were taken away) says
    // nothing of the second folder again.
    for (const QString& path : backup::backupsIn(QDir(f.folder()).filePath("Backups")))
        QVERIFY(QFile::remove(path));
    f.clock.set(QDateTime(QDate(2024, 7, 15), QTime(11, 0)));
    // With the day's backups removed, a backup is due again; it is made, but the second folder is
    // not mentioned twice on the same day.
    backups(w)->dailyBackup();
    QTRY_COMPARE(backupNames(f.folder()).size(), 1);
    QTRY_VERIFY(!backups(w)->busy());
    QCOMPARE(f.dialogs.messages().size(), 1);

    // The next day it is said again.
    f.clock.set(QDateTime(QDate(2024, 7, 16), QTime(11, 0)));
    // On the next day, the timer's backup reports the second folder again, which brings the count
    // of messages to two.
    emit backups(w)->scheduleTimer()->timeout({});
    QTRY_COMPARE(f.dialogs.messages().size(), 2);
    QTRY_VERIFY(!backups(w)->busy());
    QVERIFY(!f.dialogs.ranDry());
}

void TestRecordKeepingWindow::aPaymentWithItsWayAndTheRecordOfChanges()
{
    WindowFixture f;
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    MainWindow& w = f.open();
    openBillingOf(w);
    // The cashier stored with each payment is the system user's name, so the expected journal text
    // is built from it.
    const QString who = cashier::systemUser();

    // Ctrl+M: the amount, then the way of paying and its reference.
    f.dialogs.queueInput("500");
    // The answer 2 to the question about the way of paying is recorded as Cheque, and CHK-1 is its
    // reference.
    f.dialogs.queueInput("2");
    f.dialogs.queueInput("CHK-1");
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(journal(f.db()), QStringLiteral("500.0 Cheque CHK-1 ") + who);
    // A way nobody knows is asked again; a cancel then leaves the bill as it was.
    f.dialogs.queueInput("600");
    // An unknown way is refused with a message and asked again; the empty answer then cancels, and
    // no journal row is added.
    f.dialogs.queueInput("barter");
    f.dialogs.queueInput("");
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(journal(f.db()), QStringLiteral("500.0 Cheque CHK-1 ") + who);
    QVERIFY(f.dialogs.messages().contains(billing::PaymentMethodRefusal));
    // The plain payment box asks no way of paying.
    f.dialogs.queueInput("700");
    // The bill grid's payment button in column 4 asks only for the amount, and the journal gets a
    // row with an empty way and reference.
    WindowFixture::clickCellButton(ui(w).DBGrid2, ui(w).Data2->currentRow(), 4);
    // The bill's paid amount goes from 500 to 700, and the journal records the difference: 700
    // minus 500 gives 200.0.
    QCOMPARE(journal(f.db()),
             QStringLiteral("500.0 Cheque CHK-1 %1; 200.0   %1").arg(who));
    const QString method = billing::paymentMethodPrompt();
    // The prompts in order: amount, way and reference for the cheque; amount, then the way asked
    // twice for the refused payment; amount alone for the plain box.
    QCOMPARE(f.dialogs.prompts(),
             (QStringList{billing::PaymentPrompt, method, billing::PaymentReferencePrompt,
                          billing::PaymentPrompt, method, method, billing::PaymentPrompt}));

    // The record of changes of the billing's student, from the grid's right mouse button.
    QVERIFY(WindowFixture::chooseFromContextMenu(ui(w).DBGrid2, 0, "Record of Changes..."));
    // The view opens on the billing's student, chosen from the bill grid's right-button menu.
    ChangeRecordView* view = w.findChild<ChangeRecordView*>();
    QVERIFY(view->isVisible());
    QCOMPARE(view->studentBox()->text(), QStringLiteral("000001"));
    // The database stamps the changes with its own clock, not the window's.
    view->everyDayBox()->click();
    // Each change is read as its table, action and changed fields, so both payments show as
    // changes of PaidAmount.
    QStringList changes;
    for (const paperwork::ChangeEntry& e : view->rows())
        changes << e.tableText() + QLatin1Char(' ') + e.actionText() + QLatin1Char(' ') +
                       e.changesText();
    QVERIFY2(changes.contains("Bill Changed PaidAmount: 0.00 -> 500.00") &&
                 changes.contains("Bill Changed PaidAmount: 500.00 -> 700.00"),
             qPrintable(changes.join('\n')));
    const qsizetype all = view->rows().size();
    // The table's row count is an int while rows().size() is a qsizetype, hence the cast.
    QCOMPARE(view->table()->model()->rowCount(), int(all));
    // Filtering on the one cashier who made every change keeps all the rows.
    view->cashierBox()->setCurrentText(who);
    QCOMPARE(view->rows().size(), all);
    // After today is chosen and the day filter is turned back on, all rows stay, because every
    // change was stamped today by the database's clock; the day before shows none.
    view->dayBox()->setDate(QDate::currentDate());
    view->everyDayBox()->click();
    QCOMPARE(view->rows().size(), all);
    view->dayBox()->setDate(QDate::currentDate().addDays(-1));
    QCOMPARE(view->rows().size(), 0);
    view->everyDayBox()->click();
    // Setting the text alone does not emit editingFinished, so the test emits it to apply the
    // student filter; another student gives no rows and the first brings all back.
    view->studentBox()->setText("000002");
    emit view->studentBox()->editingFinished();
    QCOMPARE(view->rows().size(), 0);
    view->studentBox()->setText("000001");
    emit view->studentBox()->editingFinished();
    QCOMPARE(view->rows().size(), all);

    const QString csv = QDir(f.folder()).filePath("changes.csv");
    f.dialogs.queueFile(csv);
    QTest::mouseClick(view->findChild<QPushButton*>("ChangeExport"), Qt::LeftButton);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    // The file holds a header, one line per change and an empty part after the final CRLF, hence
    // all + 2.
    QCOMPARE(lines.size(), all + 2);  // the header, the rows, the end of the last line
    // The newest first: the journal row of the last payment.
    QVERIFY2(lines[1].contains(QStringLiteral(",") + who + QStringLiteral(",Payment,")),
             qPrintable(lines[1]));
}

void TestRecordKeepingWindow::theSchoolAsksTheWayOfEveryPayment()
{
    WindowFixture f;
    {
        // The ini setting is written and the QSettings object goes out of scope before the window
        // opens.
        QSettings ini(QDir(f.folder()).filePath("Duepost.ini"), QSettings::IniFormat);
        ini.setValue("School/AskPaymentMethod", "true");
    }
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    MainWindow& w = f.open();
    openBillingOf(w);
    f.dialogs.queueInput("250");
    // The answer 1 is recorded as Cash, and no reference is asked for it, so both queued inputs
    // are used up and the journal shows an empty reference.
    f.dialogs.queueInput("1");
    WindowFixture::clickCellButton(ui(w).DBGrid2, ui(w).Data2->currentRow(), 4);
    // Cash has no reference to ask.
    QVERIFY(!f.dialogs.ranDry());
    QCOMPARE(f.dialogs.pendingInputs(), 0);
    QCOMPARE(journal(f.db()), QStringLiteral("250.0 Cash  ") + cashier::systemUser());
}

QTEST_MAIN(TestRecordKeepingWindow)
#include "test_record_keeping_window.moc"
