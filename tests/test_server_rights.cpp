// Who may do what on a prepared server: the administrator prepares the database and adds the
// logins; a cashier does the counter's work and is refused by the server what is a
// supervisor's; the program starts and checks the database with a cashier's login; a sign-in
// takes any password exactly as typed. Runs on the test cluster only.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/main_window.h"
#include "app/startup.h"
#include "billing/billing_grid.h"
#include "billing/billing_service.h"
#include "browse/record_list.h"
#include "browse/view_options.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/database_check.h"
#include "data/database_settings.h"
#include "data/server_rights.h"
#include "data/sql.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "scripted_dialogs.h"
#include "sms/reminder_log.h"
#include "students/student_register.h"
#include "test_server.h"
#include "window_controls.h"
#include "window_fixture.h"

namespace {

// Runs a statement on the cluster as its superuser, outside any school's database.
void onCluster(const QString& statement)
{
    // The cluster is found through the DUEPOST_TEST_SERVER environment variable. A failed open or
    // statement marks the calling test failed, but QVERIFY2 returns only from this helper, so the
    // caller carries on after it.
    DatabaseSettings admin = test_server::clusterAt(qEnvironmentVariable("DUEPOST_TEST_SERVER"));
    database::WorkConnection c(admin.addressIn(QString()));
    QVERIFY2(c.isOpen(), qPrintable(c.errorText()));
    QSqlQuery query(c.db());
    QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
}

// A prepared school's database with a cashier's and a supervisor's login; the logins and groups
// go with it (they are the cluster's, not the database's).
struct PreparedSchool {
    PreparedSchool() = default;
    // The database name is read before the reset because scratch is null afterwards. The scratch
    // database is released before the roles are dropped.
    ~PreparedSchool()
    {
        const QString db = scratch->settings().name;
        scratch.reset();
        // Four roles are dropped: the two logins and the two groups whose names server_rights
        // derives from the database's name. IF EXISTS lets the teardown run after a setup that
        // stopped part way.
        for (const QString& role : {cashier, supervisor, server_rights::supervisorsRole(db),
                                    server_rights::cashiersRole(db)})
            onCluster(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    }
    // The address of the database for the login.
    QString as(const QString& user, const QString& password) const
    {
        // A copy of the scratch settings, so the scratch database keeps its own user. Only the
        // user and the password differ in the returned address.
        DatabaseSettings s = scratch->settings();
        s.user = user;
        s.password = password;
        return s.addressIn(QString());
    }

    // Members are initialized in declaration order, so scratch must stay above cashier and
    // supervisor; their initializers read its name, and moving it below them would dereference a
    // null pointer.
    std::unique_ptr<test_server::ScratchDatabase> scratch =
        std::make_unique<test_server::ScratchDatabase>();
    // The login names are built from this scratch database's name, so each run's logins differ and
    // the destructor can drop them.
    QString cashier = scratch->settings().name + QStringLiteral("_ann");
    QString supervisor = scratch->settings().name + QStringLiteral("_sam");
    // The password holds a blank, so a sign-in that splits or trims on blanks would fail with it.
    QString password = QStringLiteral("counter-pass 1");
};

// A student with two bills of one billing, the first paid 500.00.
struct Family {
    QString idNo;
    BillingKey key;
    qint64 paidBill = 0;
    qint64 unpaidBill = 0;
};

Family addFamily(const QSqlDatabase& db)
{
    // The counter gives each family a distinct last name (FAMILY 1, FAMILY 2, …) for the whole
    // run, since actionsByRole adds a new family for each login of each row.
    static int families = 0;
    Family f;
    StudentFields fields{QStringLiteral("FAMILY %1").arg(++families),
                         QStringLiteral("ANA"),
                         QStringLiteral("B"),
                         QStringLiteral("PARENT"),
                         QStringLiteral("09171234567"),
                         QStringLiteral("FEMALE")};
    f.idNo = StudentRegister(db).add(fields).idNo;
    // qFatal ends the whole run; QVERIFY cannot be used here because this function returns a
    // value.
    if (f.idNo.isEmpty())
        qFatal("the family was not added");
    f.key = {f.idNo, QStringLiteral("2026-2027"), QStringLiteral("GRADE 1"), QStringLiteral("A")};
    BillingService bills(db);
    // Money::cents(100000) is 1,000.00. The two due dates, 15 July and 15 August, are what give
    // the billing its two bill rows.
    bills.create(f.key, Money::cents(100000), {QDate(2026, 7, 15), QDate(2026, 8, 15)});
    // Ordering by Months makes the July bill the first row read and the August bill the second, so
    // the paid bill is always the earlier one.
    QSqlQuery rows = sql::run(db,
                              QStringLiteral("SELECT rowid FROM TableOfBill WHERE IDNo = ? "
                                             "ORDER BY Months"),
                              {f.idNo});
    rows.next();
    f.paidBill = rows.value(0).toLongLong();
    rows.next();
    f.unpaidBill = rows.value(0).toLongLong();
    // The result set is released before the payment below writes on the same connection.
    rows.finish();
    // 50000 cents is 500.00 paid on the July bill, leaving the August bill with nothing paid. The
    // supervisor-only rows act on that paid bill; the cashier rows mostly act on the unpaid one.
    bills.changePayment(f.paidBill, Money::cents(50000), QDateTime(QDate(2026, 7, 1), {}));
    return f;
}

// A statement that cannot be prepared (DDL), run as written; throws as the services do.
void runAsWritten(const QSqlDatabase& db, const QString& statement)
{
    // The text is run directly rather than prepared. A failure becomes a DataError, so
    // actionsByRole catches DDL refusals the same way it catches refusals from the services.
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DataError::from(query.lastError());
}

// The entry of that text on the grid row's right-button menu, or null; the menu is closed.
QAction* menuEntry(DataGrid* grid, int row, const QString& text)
{
    QTableView* view = grid->view();
    // The middle of the row's column-1 cell is the point the right-button click is sent to.
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    // The position is given in viewport coordinates and again as a global position, as a real
    // right click would give it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &event);
    // The grid is looked up for a child menu named GridContextMenu that it builds while handling
    // the event; a null result means no menu, and the function returns null.
    auto* menu = view->findChild<QMenu*>(QStringLiteral("GridContextMenu"));
    QAction* found = nullptr;
    if (menu) {
        // Every entry is compared, so if two share the text, the last one is returned.
        for (QAction* action : menu->actions())
            if (action->text() == text)
                found = action;
        // The menu is closed and deleted so that the next call finds a newly built menu rather
        // than this one.
        menu->close();
        delete menu;
    }
    return found;
}

using Action = std::function<void(const QSqlDatabase&, const Family&)>;

}  // namespace

// Registers the std::function type, so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)

class TestServerRights : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function, so one skip there covers every test when no test
    // server is active.
    void init();
    // Without a server, initTestCase returns instead of skipping, so school_ stays null. init then
    // skips each test before any of them dereferences it.
    void initTestCase();
    void cleanupTestCase();

    void actionsByRole_data();
    void actionsByRole();
    void programStartsWithACashiersLoginAndMakesNoSchema();
    void checkDatabaseReportsAMissingRight();
    void passwordsAreTakenExactly_data();
    void passwordsAreTakenExactly();
    void windowAsksForTheSignInWhenNoPasswordIsKept();
    void cashiersWindowGreysAndRefusesASupervisorsDelete();

private:
    // One prepared school is shared by every test. It is made once in initTestCase and dropped in
    // cleanupTestCase.
    std::unique_ptr<PreparedSchool> school_;
};

void TestServerRights::init()
{
    if (!test_server::active())
        QSKIP("runs on the test server");
}

void TestServerRights::initTestCase()
{
    if (!test_server::active())
        return;
    school_ = std::make_unique<PreparedSchool>();
    // The scratch database's own address is the owner's, the only one that may prepare the
    // database and add logins.
    const QString owner = school_->scratch->address();
    const server_rights::Outcome prepared = server_rights::prepare(owner);
    QVERIFY2(prepared.error.isEmpty(), qPrintable(prepared.error));
    // A second run changes nothing and says so.
    const server_rights::Outcome again = server_rights::prepare(owner);
    QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
    QVERIFY(again.lines.join(QLatin1Char('\n')).contains(QStringLiteral("there already")));
    // The cashier's login is added first (false), then the supervisor's (true), both with the same
    // password.
    for (bool supervisor : {false, true}) {
        const server_rights::Outcome added =
            server_rights::addLogin(owner, supervisor ? school_->supervisor : school_->cashier,
                                    school_->password, supervisor);
        QVERIFY2(added.error.isEmpty(), qPrintable(added.error));
    }
    const server_rights::Outcome twice =
        server_rights::addLogin(owner, school_->cashier, school_->password, false);
    QVERIFY(twice.error.contains(QStringLiteral("already")));
}

void TestServerRights::cleanupTestCase()
{
    // Resetting runs PreparedSchool's destructor, which releases the database and drops its four
    // roles.
    school_.reset();
}

void TestServerRights::actionsByRole_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("cashierMay");
    QTest::addColumn<bool>("supervisorMay");

    // The lambda takes the cashier flag before the supervisor flag, and it streams action,
    // cashier, supervisor; that order must match the addColumn order above.
    const auto row = [](const char* name, bool cashier, bool supervisor, Action action) {
        QTest::newRow(name) << action << cashier << supervisor;
    };
    // The counter's work.
    row("add a student", true, true, [](const QSqlDatabase& db, const Family&) {
        StudentRegister(db).add({QStringLiteral("NEW"), QStringLiteral("ONE"), QString(),
                                 QStringLiteral("P"), QStringLiteral("0917"),
                                 QStringLiteral("MALE")});
    });
    row("edit a student", true, true, [](const QSqlDatabase& db, const Family& f) {
        StudentRegister(db).update(
            f.idNo, QString(),
            {QStringLiteral("EDITED") + f.idNo, QStringLiteral("ANA"), QStringLiteral("B"),
             QStringLiteral("PARENT"), QStringLiteral("0918"), QStringLiteral("FEMALE")});
    });
    // This billing is for 2027-2028, not the family's own key, so it is a new billing rather than
    // a clash with the existing one.
    row("bill a period", true, true, [](const QSqlDatabase& db, const Family& f) {
        BillingService(db).create(
            {f.idNo, QStringLiteral("2027-2028"), QStringLiteral("GRADE 2"), QStringLiteral("A")},
            Money::cents(90000), {QDate(2027, 7, 15)});
    });
    row("take a payment", true, true, [](const QSqlDatabase& db, const Family& f) {
        // 20000 cents puts 200.00 on the unpaid August bill.
        BillingService(db).changePayment(f.unpaidBill, Money::cents(20000));
    });
    row("take more on a paid bill", true, true, [](const QSqlDatabase& db, const Family& f) {
        // This raises the paid bill from 500.00 to 600.00, which a cashier may do. Lowering it to
        // 100.00, in "make a payment smaller", is a supervisor's work.
        BillingService(db).changePayment(f.paidBill, Money::cents(60000));
    });
    row("change a fee, a due date, a reminder, add a due date", true, true,
        [](const QSqlDatabase& db, const Family& f) {
            BillingService bills(db);
            bills.changeFee(f.unpaidBill, Money::cents(120000));
            bills.changeDueDate(f.unpaidBill, QDateTime(QDate(2026, 8, 20), QTime(0, 0)));
            bills.changeReminder(f.unpaidBill, QDateTime(QDate(2026, 8, 19), QTime(9, 0)));
            bills.addDueDate(f.key, QDateTime(QDate(2026, 9, 15), QTime(0, 0)));
        });
    // The August bill has nothing paid, so deleting it is counter work. The same delete on the
    // paid bill is refused to a cashier.
    row("delete a bill without payments", true, true, [](const QSqlDatabase& db, const Family& f) {
        BillingService(db).deleteBill(f.unpaidBill);
    });
    row("log and settle reminders", true, true, [](const QSqlDatabase& db, const Family& f) {
        sms::ReminderLog log(db);
        sms::LogEntry entry;
        entry.loggedAt = QDateTime(QDate(2026, 7, 15), QTime(9, 0));
        entry.idNo = f.idNo;
        entry.yearName = f.key.year;
        entry.gradeName = f.key.grade;
        entry.sectionName = f.key.section;
        entry.dueDate = QDate(2026, 7, 15);
        entry.message = QStringLiteral("due");
        entry.sender = sms::ManualSenderName;
        // recordSending, then markInterruptedAsUnsure, then record with sent set: this writes a
        // reminder row and then changes it twice, so the cashier needs both insert and update
        // rights on the log.
        entry.logId = log.recordSending(entry);
        log.markInterruptedAsUnsure();
        entry.sent = true;
        log.record(entry);
    });
    // A supervisor's.
    row("delete a paid bill", false, true,
        [](const QSqlDatabase& db, const Family& f) { BillingService(db).deleteBill(f.paidBill); });
    row("delete a paid billing", false, true,
        [](const QSqlDatabase& db, const Family& f) { BillingService(db).deletePeriod(f.key); });
    row("delete a student with payments", false, true,
        [](const QSqlDatabase& db, const Family& f) { StudentRegister(db).remove(f.idNo); });
    // The raw DELETE goes around StudentRegister, so a refusal here must come from the server's
    // rights, not from the service's own checks.
    row("delete the student row alone", false, true, [](const QSqlDatabase& db, const Family& f) {
        sql::run(db, QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"), {f.idNo});
    });
    row("make a payment smaller", false, true, [](const QSqlDatabase& db, const Family& f) {
        BillingService(db).changePayment(f.paidBill, Money::cents(10000));
    });
    // No one's at the counter.
    row("delete a journal row", false, false, [](const QSqlDatabase& db, const Family&) {
        sql::run(db, QStringLiteral("DELETE FROM PaymentJournal"));
    });
    row("rewrite a journal row", false, false, [](const QSqlDatabase& db, const Family&) {
        sql::run(db, QStringLiteral("UPDATE PaymentJournal SET Received = 0"));
    });
    row("empty the bills", false, false, [](const QSqlDatabase& db, const Family&) {
        runAsWritten(db, QStringLiteral("TRUNCATE TableOfBill"));
    });
    row("drop the students", false, false, [](const QSqlDatabase& db, const Family&) {
        runAsWritten(db, QStringLiteral("DROP TABLE StudentRecord"));
    });
    row("take the guard off", false, false, [](const QSqlDatabase& db, const Family&) {
        runAsWritten(db,
                     QStringLiteral("ALTER TABLE TableOfBill DISABLE TRIGGER TableOfBill_Guard"));
    });
}

void TestServerRights::actionsByRole()
{
    QFETCH(Action, action);
    QFETCH(bool, cashierMay);
    QFETCH(bool, supervisorMay);
    // The owner's connection adds the families and checks the results, so neither is limited by
    // the login under test.
    database::WorkConnection owner(school_->scratch->address());
    // The cashier's pass runs first, then the supervisor's, each on a fresh family, because an
    // allowed action may already have deleted or changed the first one.
    for (const bool supervisor : {false, true}) {
        const QString who = supervisor ? school_->supervisor : school_->cashier;
        const bool may = supervisor ? supervisorMay : cashierMay;
        const Family family = addFamily(owner.db());
        database::WorkConnection login(school_->as(who, school_->password));
        QVERIFY2(login.isOpen(), qPrintable(login.errorText()));
        // The standing and the right to take back payments are read through the login's own
        // connection; only the supervisor may take back payments.
        const server_rights::Rights rights = server_rights::read(login.db());
        QCOMPARE(rights.standing,
                 supervisor ? QStringLiteral("supervisor") : QStringLiteral("cashier"));
        QCOMPARE(rights.takeBackPayments, supervisor);
        // The total of PaidAmount over every family is taken before the action, so a refused
        // action that still wrote a payment would change it.
        const qint64 paidBefore =
            sql::scalar(owner.db(), QStringLiteral("SELECT SUM(PaidAmount) FROM TableOfBill"))
                .toLongLong();
        QString refusal;
        try {
            action(login.db(), family);
        } catch (const DataError& error) {
            refusal = error.text();
        }
        // The action must throw exactly when the row says this login may not do it. The login's
        // name and the refusal text go into the failure message.
        QVERIFY2(refusal.isEmpty() == may, qPrintable(who + QStringLiteral(": ") + refusal));
        if (may)
            continue;
        // Refused for the sign-in's rights, not for any other fault.
        QVERIFY2(refusal.contains(QStringLiteral("sign-in")), qPrintable(refusal));
        // The server refused it, and nothing of it was kept.
        QCOMPARE(sql::scalar(owner.db(), QStringLiteral("SELECT SUM(PaidAmount) FROM TableOfBill"))
                     .toLongLong(),
                 paidBefore);
        // The family's student row must still exist after a refusal, whichever action was tried.
        QVERIFY(!sql::scalar(owner.db(),
                             QStringLiteral("SELECT 1 FROM StudentRecord WHERE "
                                            "IDNo = ?"),
                             {family.idNo})
                     .isNull());
        // What a supervisor may do is refused to a cashier with the one sentence.
        if (supervisorMay)
            QCOMPARE(refusal, server_rights::SupervisorOnlyText);
    }
}

void TestServerRights::programStartsWithACashiersLoginAndMakesNoSchema()
{
    const QString cashier = school_->as(school_->cashier, school_->password);
    // An empty string means the cashier's start found the prepared schema and made no error.
    QCOMPARE(database::ensureSchema(cashier), QString());
    // The same login on a database no administrator prepared is told whom to ask.
    test_server::ScratchDatabase bare;
    DatabaseSettings s = bare.settings();
    s.user = school_->cashier;
    s.password = school_->password;
    const QString error = database::ensureSchema(s.addressIn(QString()));
    QVERIFY2(error.contains(QStringLiteral("ask the administrator to run --prepare-server")),
             qPrintable(error));
    // The owner of the bare database checks that the cashier's attempt created nothing there.
    // to_regclass gives null for a table that does not exist.
    database::WorkConnection owner(bare.address());
    QVERIFY(sql::scalar(owner.db(), QStringLiteral("SELECT to_regclass('tableofbill')")).isNull());
}

void TestServerRights::checkDatabaseReportsAMissingRight()
{
    const QString cashier = school_->as(school_->cashier, school_->password);
    const database_check::Report before = database_check::check(cashier);
    QVERIFY2(before.complete, qPrintable(before.text));
    // Before the change, the cashier's check is complete and names the login's standing.
    QVERIFY2(before.text.contains(QStringLiteral("Rights: complete")), qPrintable(before.text));
    QVERIFY(before.text.contains(QStringLiteral("cashier")));
    database::WorkConnection owner(school_->scratch->address());
    const QString group = server_rights::cashiersRole(school_->scratch->settings().name);
    // As owner, one right is taken from the cashiers' group, so the cashier's login now lacks it.
    QVERIFY(QSqlQuery(owner.db())
                .exec(QStringLiteral("REVOKE UPDATE ON ReminderLog FROM \"%1\"").arg(group)));
    // The report is taken before the rights are given back, and the assertions about it come
    // after. A failing assertion therefore still leaves the rights restored for the later tests.
    const database_check::Report after = database_check::check(cashier);
    // The owner's next start gives the groups their rights again.
    QCOMPARE(database::ensureSchema(school_->scratch->address()), QString());
    QVERIFY(!after.complete);
    QVERIFY2(after.text.contains(QStringLiteral("Rights: lacking UPDATE on ReminderLog")),
             qPrintable(after.text));
    QVERIFY2(database_check::check(cashier).complete, "the rights came back");
}

void TestServerRights::passwordsAreTakenExactly_data()
{
    // Each password holds characters that carry meaning in a connection string or a settings file:
    // commas, semicolons, quotes, backslashes, equals signs, hashes, or blanks at the ends.
    QTest::addColumn<QString>("password");
    QTest::newRow("comma and blanks") << QStringLiteral("one, two ,three");
    QTest::newRow("semicolon") << QStringLiteral("a;b; c");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslash and single quote") << QStringLiteral("C:\\it's\\");
    QTest::newRow("equals and hash") << QStringLiteral("key=value #1");
    QTest::newRow("blanks around") << QStringLiteral("  spaced out  ");
}

void TestServerRights::passwordsAreTakenExactly()
{
    QFETCH(QString, password);
    // The counter gives each data row its own login, such as <name>_pw1 and <name>_pw2.
    static int logins = 0;
    const QString name = school_->scratch->settings().name + QStringLiteral("_pw%1").arg(++logins);
    const server_rights::Outcome added =
        server_rights::addLogin(school_->scratch->address(), name, password, false);
    QVERIFY2(added.error.isEmpty(), qPrintable(added.error));
    // The scope guard drops the login even when a QVERIFY below returns early.
    const auto cleanup =
        qScopeGuard([&name] { onCluster(QStringLiteral("DROP ROLE \"%1\"").arg(name)); });
    // As the settings file holds it: written by the settings' own writer, and written by hand
    // as the documentation says (between double quotes, \" and \\ for a quote and a backslash).
    QString quoted = password;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // The first pass uses the settings' own writer; the second writes the file by hand.
    for (const bool byHand : {false, true}) {
        // Each pass gets a new folder, so the hand-written file cannot be read in place of the
        // written one.
        QTemporaryDir folder;
        DatabaseSettings s = school_->scratch->settings();
        s.user = name;
        s.password = password;
        if (byHand) {
            QFile ini(folder.filePath(QStringLiteral("Duepost.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The password is filled in by the final, multi-argument arg call, so its text is not
            // scanned again for %n markers.
            ini.write(QStringLiteral("[Database]\nDriver=QPSQL\nHost=%1\nPort=%2\nName=%3\n"
                                     "User=%4\nPassword=\"%5\"\n")
                          .arg(s.host)
                          .arg(s.port)
                          .arg(s.name, name, quoted)
                          .toUtf8());
        } else {
            test_server::writeDatabaseSettings(s, folder.path());
        }
        QString error;
        const DatabaseSettings read = DatabaseSettings::load(folder.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The password must load exactly as typed, including its blanks at the ends, before it is
        // used to sign in.
        QCOMPARE(read.password, password);
        database::WorkConnection login(read.addressIn(folder.path()));
        QVERIFY2(login.isOpen(), qPrintable(login.errorText()));
    }
    // A wrong one is told as what it is, not as a server out of reach.
    database::WorkConnection wrong(school_->as(name, password + QStringLiteral("x")));
    QVERIFY(!wrong.isOpen());
    QVERIFY2(wrong.errorText().contains(QStringLiteral("the server refused the user name or "
                                                       "password")),
             qPrintable(wrong.errorText()));
    // The error must not point at the host settings, and it must not repeat the password.
    QVERIFY(!wrong.errorText().contains(QStringLiteral("[Database] Host")));
    QVERIFY(!wrong.errorText().contains(password));
}

void TestServerRights::windowAsksForTheSignInWhenNoPasswordIsKept()
{
    QTemporaryDir folder;
    DatabaseSettings s = school_->scratch->settings();
    s.user = school_->cashier;
    // With no password kept, the program must ask for one unless libpq finds a password file.
    s.password.clear();
    test_server::writeDatabaseSettings(s, folder.path());
    // No password file for libpq to find: the cashier is asked, once more after a wrong one.
    qputenv("PGPASSFILE", folder.filePath(QStringLiteral("none")).toLocal8Bit());
    ScriptedDialogs dialogs;
    // The first queued sign-in is wrong and the second is right, so exactly two prompts are
    // expected.
    dialogs.queueSignIn(Dialogs::SignIn{school_->cashier, QStringLiteral("wrong")});
    dialogs.queueSignIn(Dialogs::SignIn{school_->cashier, school_->password});
    SetClock clock(QDateTime(QDate(2026, 7, 15), QTime(10, 0)));
    {
        const Startup started = startProgram(folder.path(), dialogs, clock, nullptr);
        QVERIFY2(started.window, qPrintable(dialogs.messages().join(QLatin1Char('\n'))));
        const QList<ScriptedDialogs::Call> asked = dialogs.callsOf(ScriptedDialogs::Kind::SignIn);
        QCOMPARE(asked.size(), 2);
        // The first prompt offers the user from the settings and carries no refusal. The second
        // carries the server's refusal of the wrong password.
        QCOMPARE(asked[0].defaultAnswer, school_->cashier);
        QVERIFY(asked[0].refusal.isEmpty());
        QCOMPARE(asked[1].refusal, QStringLiteral("The server refused the user name or password."));
        QVERIFY(!asked[0].text.contains(school_->password));
        // The window knows the login is a cashier's.
        // The address the window works on, as it reads it from the folder's settings.
        QString settingsError;
        // The rights are read through a new connection built from the same folder's settings, not
        // from the window.
        const server_rights::Rights rights = server_rights::of(
            DatabaseSettings::load(folder.path(), &settingsError).addressIn(folder.path()));
        QCOMPARE(rights.standing, QStringLiteral("cashier"));
        QVERIFY(!rights.takeBackPayments);
        // Nothing typed was stored.
        QFile ini(folder.filePath(QStringLiteral("Duepost.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The password typed at the prompt must not appear in the settings file.
        QVERIFY(!ini.readAll().contains(school_->password.toUtf8()));
    }
    // A password file of libpq's: no one is asked.
    QFile pgpass(folder.filePath(QStringLiteral("pgpass")));
    QVERIFY(pgpass.open(QIODevice::WriteOnly));
    // The fields *:*:*:user:password match any host, port and database for the cashier.
    pgpass.write(QStringLiteral("*:*:*:%1:%2\n").arg(school_->cashier, school_->password).toUtf8());
    pgpass.close();
    // The file is made readable by its owner only, because libpq ignores a password file that
    // others can read on Unix.
    pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", pgpass.fileName().toLocal8Bit());
    dialogs.clear();
    {
        const Startup started = startProgram(folder.path(), dialogs, clock, nullptr);
        QVERIFY2(started.window, qPrintable(dialogs.messages().join(QLatin1Char('\n'))));
        QVERIFY(dialogs.callsOf(ScriptedDialogs::Kind::SignIn).isEmpty());
    }
    // A cancelled sign-in shows no window.
    qputenv("PGPASSFILE", folder.filePath(QStringLiteral("none")).toLocal8Bit());
    dialogs.clear();
    dialogs.queueSignIn(std::nullopt);
    const Startup cancelled = startProgram(folder.path(), dialogs, clock, nullptr);
    QVERIFY(!cancelled.window);
    QCOMPARE(cancelled.outcome, StartupOutcome::SignInCancelled);
    // The variable is removed so that later tests are not affected by it.
    qunsetenv("PGPASSFILE");
}

void TestServerRights::cashiersWindowGreysAndRefusesASupervisorsDelete()
{
    database::WorkConnection owner(school_->scratch->address());
    // The family is added as owner, so the student has a payment before the cashier's window
    // opens.
    const Family family = addFamily(owner.db());
    QTemporaryDir folder;
    DatabaseSettings s = school_->scratch->settings();
    s.user = school_->cashier;
    s.password = school_->password;
    test_server::writeDatabaseSettings(s, folder.path());
    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2026, 7, 15), QTime(10, 0)));
    const Startup started = startProgram(folder.path(), dialogs, clock, nullptr);
    QVERIFY2(started.window, qPrintable(dialogs.messages().join(QLatin1Char('\n'))));
    MainWindow& w = *started.window;
    // This counts the family's bills through the owner's connection; the count starts at 2.
    const auto billsLeft = [&] {
        return sql::scalar(owner.db(), QStringLiteral("SELECT count(*) FROM TableOfBill WHERE "
                                                      "IDNo = ?"),
                           {family.idNo})
            .toInt();
    };

    // The student carries a payment: their delete is greyed on the list's menu, and refused.
    QVERIFY(recordList(w).position(family.idNo));
    // position selects the family's row, and its index is read from the current row.
    const int studentRow = ui(w).Data1->currentRow();
    QAction* deleteRow = menuEntry(ui(w).DBGrid1, studentRow, QStringLiteral("Delete this Row"));
    QVERIFY(deleteRow);
    QVERIFY(!deleteRow->isEnabled());
    dialogs.clear();
    // The greyed entry is pressed anyway through the row's delete button. It must bring only the
    // supervisor-only sentence and delete nothing.
    WindowFixture::clickCellButton(ui(w).DBGrid1, studentRow, RecordList::DeleteColumn);
    QCOMPARE(dialogs.messages(), QStringList{server_rights::SupervisorOnlyText});
    QCOMPARE(billsLeft(), 2);

    // In the billing grid: the paid bill's delete is greyed and refused without a question, a
    // smaller payment refused; the unpaid bill's delete is open and goes through.
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position(family.idNo, family.key.year, family.key.grade,
                                    family.key.section));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(),
                                   RecordList::BillColumn);
    QVERIFY(billingGrid(w).isOpen());
    DataGrid* bills = billingGrid(w).grid();
    // Row 0 of the billing grid is taken as the paid bill, and row 1 as the unpaid one.
    QAction* deletePaid = menuEntry(bills, 0, QStringLiteral("Delete this Bill"));
    QVERIFY(deletePaid && !deletePaid->isEnabled());
    dialogs.clear();
    WindowFixture::clickCellButton(bills, 0, BillingGrid::DeleteColumn);
    QCOMPARE(dialogs.messages(), QStringList{server_rights::SupervisorOnlyText});
    dialogs.clear();
    // The queued input answers the payment prompt with 100, less than the 500.00 already paid, so
    // it is a reduction and must be refused.
    dialogs.queueInput(QStringLiteral("100"));
    WindowFixture::clickCellButton(bills, 0, BillingGrid::PaymentColumn);
    QCOMPARE(dialogs.messages(), QStringList{server_rights::SupervisorOnlyText});
    QCOMPARE(sql::scalar(owner.db(), QStringLiteral("SELECT PaidAmount FROM TableOfBill WHERE "
                                                    "rowid = ?"),
                         {family.paidBill})
                 .toDouble(),
             500.0);
    // The paid bill is still the current one: its key is refused as its button is.
    dialogs.clear();
    // The Ctrl+Shift+Delete key on the current paid bill must be refused in the same way as its
    // button.
    QTest::keyClick(bills->view(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(dialogs.messages(), QStringList{server_rights::SupervisorOnlyText});
    QCOMPARE(billsLeft(), 2);
    QAction* deleteUnpaid = menuEntry(bills, 1, QStringLiteral("Delete this Bill"));
    QVERIFY(deleteUnpaid && deleteUnpaid->isEnabled());
    dialogs.clear();
    // The Yes answers the delete's question, so the unpaid bill is deleted and the count drops
    // from 2 to 1.
    dialogs.queueAnswer(Dialogs::Answer::Yes);
    WindowFixture::clickCellButton(bills, 1, BillingGrid::DeleteColumn);
    QCOMPARE(billsLeft(), 1);
}

QTEST_MAIN(TestServerRights)
#include "test_server_rights.moc"
