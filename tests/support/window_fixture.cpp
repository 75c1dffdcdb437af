/*
 * Gives each window test its own database, the program's window started on it, and helpers that
 * write fixture rows, read results back and drive controls as a user would. The constructor makes
 * the database first: a file in the temporary folder, or on a server run a scratch database whose
 * settings are written into that folder. open() then starts the program on the folder with the
 * scripted dialogs and set clock. Rows go through a separate named connection that db() opens on
 * first use, so rows can be written before or after the window opens. The destructor releases the
 * window, the instance lock, the test connection and the scratch database in that order.
 */
#include "window_fixture.h"

#include <QCheckBox>
#include <QTimer>

#include "backup/backup_runner.h"
#include "sms/automatic_sender.h"
#include "sms/reminder_log_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

#include "app/main_window.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/formats.h"

namespace {
// Numbers fixtures within the process so each one gets its own connection name: fixture-1,
// fixture-2, and so on.
int fixtureCount = 0;
}

WindowFixture::WindowFixture(const QDateTime& now)
    : clock(now), connection_(QStringLiteral("fixture-%1").arg(++fixtureCount))
{
    if (test_server::active()) {
        server_ = std::make_unique<test_server::ScratchDatabase>();
        // The settings go into the folder before the schema is made and before open(), so a
        // program started on this folder sees the server database.
        server_->writeSettingsInto(dir_.path());
    }
    // On a server the scratch database exists but is empty, so only the schema is made. Locally
    // the whole database file is created. Any error ends the run.
    const QString error = server_ ? database::ensureSchema(databasePath())
                                  : database::CreateMainDatabase(databasePath());
    if (!error.isEmpty())
        qFatal("cannot create the fixture database: %s", qPrintable(error));
}

WindowFixture::~WindowFixture()
{
    // The window and the instance lock go first, then the test's connection. The scratch database
    // is dropped last, after everything in this fixture that used it has been released.
    startup_.window.reset();
    startup_.instanceLock.reset();
    database::closeConnection(connection_);
    server_.reset();
}

QString WindowFixture::databasePath() const
{
    if (server_)
        return server_->address();
    return database::pathIn(dir_.path());
}

QSqlDatabase WindowFixture::db()
{
    // Reuses the named connection once it is registered; only the first call opens it.
    if (QSqlDatabase::contains(connection_))
        return QSqlDatabase::database(connection_);
    return database::openConnection(databasePath(), connection_);
}

void WindowFixture::addStudent(const QString& idNo, const QString& last, const QString& first,
                               const QString& middle, const QString& parent, const QString& contact,
                               const QString& gender)
{
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                       "ParentName, ContactNo, Gender) VALUES(?,?,?,?,?,?,?)"));
    // Binds the seven values in the order of the column list above.
    for (const QString& v : {idNo, last, first, middle, parent, contact, gender})
        q.addBindValue(v);
    if (!q.exec())
        qFatal("fixture insert failed: %s", qPrintable(q.lastError().text()));
}

void WindowFixture::addBill(const Bill& b)
{
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, BalanceBill, "
                       "CurrentBill, PaidAmount, YearName, GradeName, SectionName, SMSCount) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
    const QDateTime sms = b.smsDate.isValid() ? b.smsDate : QDateTime(b.months, QTime(9, 0));
    q.addBindValue(b.idNo);
    // Dates are stored through formats::toStorage, in the same form the program's own storage
    // helpers produce.
    q.addBindValue(formats::toStorage(b.months));
    q.addBindValue(b.fee);
    q.addBindValue(formats::toStorage(sms));
    q.addBindValue(b.balance);
    q.addBindValue(b.current);
    q.addBindValue(b.paid);
    q.addBindValue(b.year);
    q.addBindValue(b.grade);
    q.addBindValue(b.section);
    q.addBindValue(b.smsCount);
    if (!q.exec())
        qFatal("fixture insert failed: %s", qPrintable(q.lastError().text()));
}

void WindowFixture::addBilling(const QString& idNo, const QDate& first, int months, double fee,
                               const QString& year, const QString& grade, const QString& section)
{
    // Balances are summed in whole cents to avoid floating-point drift. Each bill's balance is the
    // sum of the fees before it, and its current amount includes its own fee. For example, a fee
    // of 1500 over 3 months gives balances 0, 1500, 3000 and current amounts 1500, 3000, 4500.
    // months of 0 or less writes nothing.
    qint64 balance = 0;
    for (int k = 0; k < months; ++k) {
        Bill b;
        b.idNo = idNo;
        b.months = formats::addMonths(first, k);
        b.fee = fee;
        b.year = year;
        b.grade = grade;
        b.section = section;
        b.balance = formats::fromCents(balance);
        b.current = formats::fromCents(balance + formats::toCents(fee));
        balance += formats::toCents(fee);
        addBill(b);
    }
}

int WindowFixture::count(const QString& sql, const QVariantList& params)
{
    // The first column of the first row, as an int. A query with no row ends the run inside
    // scalar.
    return scalar(sql, params).toInt();
}

QVariant WindowFixture::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : params)
        q.addBindValue(v);
    // A query that returns no row counts as a failure too, so a missing row stops the test instead
    // of yielding a null value.
    if (!q.exec() || !q.next())
        qFatal("fixture query failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0);
}

QStringList WindowFixture::storedBills()
{
    QSqlQuery q(db());
    q.exec(QStringLiteral("SELECT * FROM TableOfBill ORDER BY rowid"));
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        // Every column of every row, joined with '|', so two snapshots compare equal only when all
        // stored values match.
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

MainWindow& WindowFixture::open()
{
    startup_ = startProgram(dir_.path(), dialogs, clock, QGuiApplication::primaryScreen());
    // Any outcome other than Shown ends the run, so callers always get a window they can drive.
    if (startup_.outcome != StartupOutcome::Shown)
        qFatal("the window did not open");
    MainWindow& w = *startup_.window;
    QApplication::setActiveWindow(&w);
    // A window that does not become active only gives a warning; the test goes on.
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("the window did not become active");
    return w;
}

void WindowFixture::clickCellButton(DataGrid* grid, int row, int column)
{
    QTableView* view = grid->view();
    // The row is made current before buttonRect is asked for, since buttonRect takes only the
    // column.
    view->setCurrentIndex(view->model()->index(row, column));
    const QRect r = grid->buttonRect(column);
    if (!r.isValid())
        qFatal("no cell button in column %d", column);
    // The click lands at the centre of the button's rectangle, in viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

int WindowFixture::listRow(const MainWindow& w, const QString& idNo, const QString& year)
{
    // ui(w) is rebuilt on every pass of the loop and its condition, looking up every control
    // again. The first matching row wins.
    for (int r = 0; r < ui(w).Data1->rowCount(); ++r)
        if (ui(w).Data1->value(r, QStringLiteral("IDNo")).toString() == idNo &&
            (year.isEmpty() ||
             ui(w).Data1->value(r, QStringLiteral("YearName")).toString() == year))
            return r;
    return -1;
}

void WindowFixture::typeInto(QLineEdit* box, const QString& text)
{
    // Click to focus, then Ctrl+A and Backspace to clear whatever the box held.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar ch : text) {
        // Key_unknown with the character as text makes the line edit insert it by its text alone,
        // whatever the character is.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

CommandRegistry& commandsOf(const QWidget& w)
{
    // The registry is a child object named Commands. Q_ASSERT checks that it exists only in debug
    // builds.
    auto* registry = w.findChild<CommandRegistry*>(QStringLiteral("Commands"));
    Q_ASSERT(registry);
    return *registry;
}

QAction* command(const QWidget& w, const QString& name)
{
    QAction* action = commandsOf(w).action(name);
    Q_ASSERT(action);
    return action;
}

namespace {

template <class Part>
Part& part(const QWidget& w)
{
    // Finds the first descendant of that type, whatever its name.
    auto* found = w.findChild<Part*>();
    Q_ASSERT(found);
    return *found;
}

}  // namespace

RecordList& recordList(const QWidget& w)
{
    return part<RecordList>(w);
}

BillingGrid& billingGrid(const QWidget& w)
{
    return part<BillingGrid>(w);
}

StudentPanel& studentPanel(const QWidget& w)
{
    return part<StudentPanel>(w);
}

BillingCreator& billingCreator(const QWidget& w)
{
    return part<BillingCreator>(w);
}

ViewOptions& viewOptions(const QWidget& w)
{
    return part<ViewOptions>(w);
}

ReminderLogView* reminderLogView(const QWidget& w)
{
    return &part<ReminderLogView>(w);
}

BackupRunner* backups(const QWidget& w)
{
    return &part<BackupRunner>(w);
}

AutomaticSender& automaticSender(const QWidget& w)
{
    return part<AutomaticSender>(w);
}

QCheckBox* senderSwitch(const QWidget& w)
{
    return automaticSender(w).senderSwitch();
}

bool WindowFixture::chooseFromContextMenu(DataGrid* grid, int row, const QString& entry)
{
    QTableView* view = grid->view();
    // The event aims at the centre of column 1 of the row and is sent straight to the viewport, as
    // a right mouse click would send it.
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &event);
    // The menu is looked up by name as a child of the view after the event has been handled.
    auto* menu = view->findChild<QMenu*>(QStringLiteral("GridContextMenu"));
    if (!menu)
        return false;
    for (QAction* action : menu->actions()) {
        // An entry matches only on its exact text, including any accelerator ampersand.
        if (action->text() == entry) {
            // The menu is closed before the action fires, so the action runs with no menu left
            // open.
            menu->close();
            action->trigger();
            return true;
        }
    }
    return false;
}
