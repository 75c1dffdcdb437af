// Every user action of the window on a generated school, each beside the same statements run
// on the engine alone, so that an action reads both as a time and as a multiple of the
// engine's own work.
//
//   bench_actions --data=<folder with <students>/MainData.MDB> [--sizes=1000,10000]
//                 [benchmark options]
//                 [--server=<cluster folder>/server.ini]
//   bench_actions --memory=<MainData.MDB> --work=<folder>
//
// With --server each school is copied once into a database on that cluster (as
// `tests/server/cluster start` leaves it) and the window and the engine alone work there.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "app/main_window.h"
#include "backup/background.h"
#include "backup/backup_service.h"
#include "bench_report.h"
#include "bench_school.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "billing/billing_query.h"
#include "billing/billing_service.h"
#include "billing/creator_rules.h"
#include "browse/record_list.h"
#include "browse/view_options.h"
#include "data/database.h"
#include "data/dialect.h"
#include "paperwork/documents.h"
#include "paperwork/reports.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/formats.h"
#include "platform/print_preview.h"
#include "server_school.h"
#include "test_server.h"
#include "window_controls.h"
#include "window_fixture.h"

namespace {

using browse::GenderFilter;
using browse::ListFilter;
using browse::ListView;

const QString NewestYear = QStringLiteral("YEAR 2026-2027");
const QString SomeGrade = QStringLiteral("GRADE 10");
const QString SomeSection = QStringLiteral("SECTION 3");

int indexOfEntry(QComboBox* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).trimmed() == text)
            return i;
    }
    qFatal("no entry %s", qPrintable(text));
}

// Puts the window's view, filter lists and gender filter in a state without running a click,
// so that the timed part is the rebuild alone.
void setFilterState(MainWindow& w, const ListFilter& f)
{
    viewOptions(w).select(f.view == ListView::Billing ? 1 : 0);
    const QString texts[3] = {f.yearName, f.gradeName, f.sectionName};
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker quiet(ui(w).Combo1[i]);
        ui(w).Combo1[i]->setCurrentIndex(
            texts[i].isEmpty() ? 0 : indexOfEntry(ui(w).Combo1[i], texts[i]));
    }
    const int gender = f.gender == GenderFilter::Both ? 0 : f.gender == GenderFilter::Male ? 1 : 2;
    const QSignalBlocker quiet(ui(w).Option3[gender]);
    ui(w).Option3[gender]->setChecked(true);
}

// Runs the events the action left, then paints the record list at once, as the first paint
// after the click does: its count caption and the cells of the rows on screen.
void settleAndPaint(MainWindow& w)
{
    settle();
    ui(w).DBGrid1->repaint();
}

// The cashier has looked at the list for a while: whatever was still to load has loaded.
void linger(MainWindow& w)
{
    settle();
    ui(w).Data1->finishLoading();
    settleAndPaint(w);
}

struct Schools {
    QString dataFolder;
    // The cluster the schools are copied to, or none for the files themselves.
    std::optional<DatabaseSettings> cluster;
    std::map<int, std::unique_ptr<BenchSchool>> open;

    // Opens the school of that size on its first use, and closes the other: one window at a time.
    BenchSchool& get(int students)
    {
        auto it = open.find(students);
        if (it != open.end())
            return *it->second;
        open.clear();
        const QString cache = database::pathIn(dataFolder + QStringLiteral("/%1").arg(students));
        const QString work = dataFolder + QStringLiteral("/work-%1").arg(students);
        auto school =
            std::make_unique<BenchSchool>(students, cache, work, cluster ? &*cluster : nullptr);
        school->start();
        settle();
        return *open.emplace(students, std::move(school)).first->second;
    }
};

Schools schools;

// A student that exists only for one iteration, with a name of its own.
QString insertStudent(BenchSchool& s, const QString& last)
{
    static int serial = 0;
    const QString idNo = QStringLiteral("9%1").arg(++serial % 100000, 5, 10, QLatin1Char('0'));
    runStatement(s.alone(),
                 QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                                "ParentName, ContactNo, Gender) VALUES(?,?,?,?,?,?,?)"),
                 {idNo, last, QStringLiteral("NEW %1").arg(serial), QStringLiteral("BENCH"),
                  QStringLiteral("GUARDIAN BENCH"), QStringLiteral("09170000000"),
                  QStringLiteral("FEMALE")});
    return idNo;
}

void removeStudent(BenchSchool& s, const QString& idNo)
{
    runStatement(s.alone(), QStringLiteral("DELETE FROM TableOfBill WHERE IDNo = ?"), {idNo});
    runStatement(s.alone(), QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"), {idNo});
}

void runInTransaction(QSqlDatabase& db, const std::function<void()>& statements)
{
    db.transaction();
    statements();
    db.commit();
}

// ---- start-up ------------------------------------------------------------------------

void startupApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    for (auto _ : state) {
        state.PauseTiming();
        s.stop();
        state.ResumeTiming();
        s.start();
        settle();
    }
}

void startupSqlite(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    for (auto _ : state) {
        database::ensureSchema(s.address());
        std::vector<QString> names;
        for (int i = 0; i < 4; ++i) {
            names.push_back(QStringLiteral("bench-start-%1").arg(i));
            database::openConnection(s.address(), names.back());
        }
        QSqlDatabase db = QSqlDatabase::database(names[0], false);
        runStatement(db, billing::emptyBillingStatement());
        runStatement(db, browse::recordListStatement(ListFilter{}, Dialect::of(db)));
        db = QSqlDatabase();
        for (const QString& name : names)
            database::closeConnection(name);
    }
}

// The floor of a start: a bare Qt window of one table showing the same students in the same
// order, read by Qt's own model from the file (its first rows, as it fetches them), shown and
// painted. On a server the engine's own steps stand for it (ensureSchema and the statements).
void startupBareWindow(benchmark::State& state, int n)
{
    if (schools.cluster) {
        startupSqlite(state, n);
        return;
    }
    BenchSchool& s = schools.get(n);
    const QString name = QStringLiteral("bench-bare-window");
    for (auto _ : state) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(s.address());
            if (!db.open())
                qFatal("the school cannot be opened");
            const Statement list = browse::recordListStatement(ListFilter{}, Dialect::of(db));
            QSqlQueryModel model;
            QSqlQuery query(db);
            query.prepare(list.sql);
            for (const QVariant& value : list.params)
                query.addBindValue(value);
            query.exec();
            model.setQuery(std::move(query));
            QTableView view;
            view.setModel(&model);
            view.resize(1000, 700);
            view.show();
            settle();
            view.repaint();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// ---- record list rebuilds -------------------------------------------------------------

// The same list rebuilt, as a click on the option already chosen does: the list shown before,
// loaded whole, is let go inside the timed click, and the new one is painted.
void refreshApp(benchmark::State& state, int n, ListFilter f)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    setFilterState(w, f);
    w.RefreshRecordList();
    for (auto _ : state) {
        state.PauseTiming();
        linger(w);
        state.ResumeTiming();
        w.RefreshRecordList();
        settleAndPaint(w);
    }
    state.counters["rows"] = ui(w).Data1->rowCount();
    setFilterState(w, ListFilter{});
}

void refreshSqlite(benchmark::State& state, int n, ListFilter f)
{
    BenchSchool& s = schools.get(n);
    const Statement statement = browse::recordListStatement(f, Dialect::of(s.alone()));
    int rows = 0;
    for (auto _ : state)
        rows = runStatement(s.alone(), statement);
    state.counters["rows"] = rows;
}

// ---- the two views, each clicked while the other is shown --------------------------------

// A click on a view option while the other view's list is shown, loaded whole.
void switchViewApp(benchmark::State& state, int n, ListView to)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    setFilterState(w, ListFilter{});
    const int target = to == ListView::Billing ? 1 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui(w).Option1[1 - target]->click();
        linger(w);
        state.ResumeTiming();
        ui(w).Option1[target]->click();
        settleAndPaint(w);
    }
    state.counters["rows"] = ui(w).Data1->rowCount();
    setFilterState(w, ListFilter{});
}

// ---- search keystroke: a text found in no row, the longest pass over the list ----------

// The list makes a row's texts when a row is first shown or searched and keeps them until
// it is rebuilt: the first keystroke after a rebuild makes them for every row it passes.
// After a view change the keystroke comes right after the click on the billing view, with
// the list's first rows shown and the rest still to load.
void searchApp(benchmark::State& state, int n, bool afterViewChange, const QString& typed)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    setFilterState(w, ListFilter{});
    ui(w).Option1[1]->click();
    linger(w);
    const auto type = [&w, &typed] {
        {
            const QSignalBlocker quiet(ui(w).Text3);
            ui(w).Text3->setText(typed.chopped(1));
        }
        QTest::keyClicks(ui(w).Text3, typed.right(1));
        settleAndPaint(w);
    };
    if (!afterViewChange)
        type();  // the texts of every row made once, untimed
    for (auto _ : state) {
        state.PauseTiming();
        if (afterViewChange) {
            ui(w).Option1[0]->click();
            linger(w);
            ui(w).Option1[1]->click();
            settleAndPaint(w);
        }
        state.ResumeTiming();
        type();
    }
    state.counters["rows"] = ui(w).Data1->rowCount();
    setFilterState(w, ListFilter{});
    w.RefreshRecordList();
}

// ---- one billing -----------------------------------------------------------------------

ListFilter samplePeriod(const BenchSchool& s)
{
    ListFilter f;
    f.view = ListView::Billing;
    f.yearName = s.sampleYear;
    f.gradeName = s.sampleGrade;
    f.sectionName = s.sampleSection;
    return f;
}

void positionOnSample(BenchSchool& s)
{
    MainWindow& w = s.window();
    setFilterState(w, samplePeriod(s));
    w.RefreshRecordList();
    if (!recordList(w).position(s.sampleIdNo, s.sampleYear, s.sampleGrade, s.sampleSection))
        qFatal("the sample billing is not listed");
}

void showBillingApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    positionOnSample(s);
    settle();
    for (auto _ : state) {
        w.recordListButtonClicked(2);
        settle();
        state.PauseTiming();
        command(w, QStringLiteral("actionHideBilling"))->trigger();
        settle();
        state.ResumeTiming();
    }
}

Statement sampleBilling(const BenchSchool& s)
{
    return billing::billingGridStatement(s.sampleIdNo, s.sampleYear, s.sampleGrade,
                                         s.sampleSection);
}

void showBillingSqlite(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    const Statement statement = sampleBilling(s);
    for (auto _ : state)
        runStatement(s.alone(), statement);
}

void paymentApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    positionOnSample(s);
    w.recordListButtonClicked(2);
    settle();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui(w).Data2->setCurrentRow(3);
        s.dialogs.queueInput(++round % 2 ? QStringLiteral("1,234.50") : QStringLiteral("750"));
        state.ResumeTiming();
        billingGrid(w).cellButtonClicked(BillingGrid::PaymentColumn);
        settle();
    }
    command(w, QStringLiteral("actionHideBilling"))->trigger();
    settle();
}

void paymentSqlite(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    QSqlDatabase& db = s.alone();
    const Statement statement = sampleBilling(s);
    const qint64 rowId = scalarOf(db, statement.sql, statement.params).toLongLong();
    const QString update =
        QStringLiteral("UPDATE TableOfBill SET BalanceBill = ?, CurrentBill = ? WHERE rowid = ?");
    int round = 0;
    for (auto _ : state) {
        runStatement(db, QStringLiteral("UPDATE TableOfBill SET PaidAmount=? WHERE rowid=?"),
                     {++round % 2 ? 1234.5 : 750.0, rowId});
        const int rows = runStatement(db, statement);
        runInTransaction(db, [&] {
            for (int i = 0; i < rows; ++i)
                runStatement(db, update, {100.0 * i, 100.0 * i + 1500, rowId + i});
        });
        runStatement(db, statement);
    }
}

// The billing creator, opened on a new student with every box filled.
void openCreatorFor(BenchSchool& s, const QString& idNo)
{
    MainWindow& w = s.window();
    setFilterState(w, ListFilter{});
    w.RefreshRecordList();
    if (!recordList(w).position(idNo))
        qFatal("the new student is not listed");
    w.recordListButtonClicked(2);
    billingCreator(w).setListIndex(0, indexOfEntry(ui(w).Combo1[0], NewestYear));
    billingCreator(w).setListIndex(1, indexOfEntry(ui(w).Combo1[1], SomeGrade));
    billingCreator(w).setListIndex(2, indexOfEntry(ui(w).Combo1[2], SomeSection));
    ui(w).Text2[billing::FirstDueBox]->setText(QStringLiteral("06/15/2026"));
    ui(w).Text2[billing::MonthsBox]->setText(QStringLiteral("12"));
    ui(w).Text2[billing::FeeBox]->setText(QStringLiteral("1,500.00"));
}

void creationApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    for (auto _ : state) {
        state.PauseTiming();
        const QString idNo = insertStudent(s, QStringLiteral("BENCH CREATE"));
        openCreatorFor(s, idNo);
        settle();
        state.ResumeTiming();
        command(w, QStringLiteral("actionCreateBilling"))->trigger();
        settle();
        state.PauseTiming();
        if (ui(w).Data2->rowCount() != 12)
            qFatal("the billing was not created");
        command(w, QStringLiteral("actionHideBilling"))->trigger();
        removeStudent(s, idNo);
        state.ResumeTiming();
    }
    setFilterState(w, ListFilter{});
    w.RefreshRecordList();
}

void creationSqlite(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    QSqlDatabase& db = s.alone();
    ListFilter period;
    period.view = ListView::Billing;
    period.yearName = NewestYear;
    period.gradeName = SomeGrade;
    period.sectionName = SomeSection;
    for (auto _ : state) {
        state.PauseTiming();
        const QString idNo = insertStudent(s, QStringLiteral("BENCH CREATE"));
        state.ResumeTiming();
        runStatement(db,
                     QStringLiteral("SELECT YearName, GradeName, SectionName FROM TableOfBill "
                                    "WHERE IDNo = ? AND YearName = ? ORDER BY rowid LIMIT 1"),
                     {idNo, NewestYear});
        runInTransaction(db, [&] {
            for (int k = 0; k < 12; ++k) {
                const QDate due = formats::addMonths(QDate(2026, 6, 15), k);
                runStatement(db,
                             QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, "
                                            "SMSDate, YearName, GradeName, SectionName, SMSCount) "
                                            "VALUES(?,?,?,?,?,?,?,0)"),
                             {idNo, formats::toStorage(due), 1500.0,
                              formats::toStorage(QDateTime(due, QTime(9, 0))), NewestYear,
                              SomeGrade, SomeSection});
            }
        });
        const Statement grid =
            billing::billingGridStatement(idNo, NewestYear, SomeGrade, SomeSection);
        runStatement(db, grid);
        const qint64 first = scalarOf(db, grid.sql, grid.params).toLongLong();
        runInTransaction(db, [&] {
            for (int k = 0; k < 12; ++k)
                runStatement(db,
                             QStringLiteral("UPDATE TableOfBill SET BalanceBill = ?, "
                                            "CurrentBill = ? WHERE rowid = ?"),
                             {1500.0 * k, 1500.0 * (k + 1), first + k});
        });
        runStatement(db, grid);
        runStatement(db, browse::recordListStatement(period, Dialect::of(db)));
        runStatement(db, grid);
        state.PauseTiming();
        removeStudent(s, idNo);
        state.ResumeTiming();
    }
}

// ---- student save (add mode, with number allocation) and student delete ---------------

void saveApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    setFilterState(w, ListFilter{});
    w.RefreshRecordList();
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        command(w, QStringLiteral("actionAddStudent"))->trigger();
        const QStringList values = {QStringLiteral("BENCH SAVE"),
                                    QStringLiteral("NO %1").arg(++serial), QStringLiteral("BENCH"),
                                    QStringLiteral("GUARDIAN BENCH"),
                                    QStringLiteral("09170000000")};
        for (int i = 0; i < values.size(); ++i)
            ui(w).Text1[i]->setText(values[i]);
        ui(w).Option2[1]->setChecked(true);
        settle();
        state.ResumeTiming();
        command(w, QStringLiteral("actionSaveStudent"))->trigger();
        settle();
        state.PauseTiming();
        command(w, QStringLiteral("actionCancelCreator"))
            ->trigger();  // the creator the save opened
        const QString idNo = recordList(w).currentRow().IDNo;
        if (recordList(w).currentRow().LastName != values[0])
            qFatal("the saved student is not current");
        removeStudent(s, idNo);
        state.ResumeTiming();
    }
    w.RefreshRecordList();
}

void saveSqlite(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    QSqlDatabase& db = s.alone();
    const QString sameName =
        QStringLiteral("SELECT COUNT(*) FROM StudentRecord WHERE %1 = ?")
            .arg(Dialect::of(db).caseless(QStringLiteral("LastName || FirstName || MiddleName")));
    for (auto _ : state) {
        runStatement(db, sameName, {QStringLiteral("BENCH SAVENO 1BENCH")});
        runStatement(db, QStringLiteral("SELECT IDNo FROM StudentRecord WHERE IDNo IS NOT NULL"));
        runStatement(db,
                     QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, "
                                    "MiddleName, ParentName, ContactNo, Gender) "
                                    "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("999999"), QStringLiteral("BENCH SAVE"), QStringLiteral("NO"),
                      QStringLiteral("BENCH"), QStringLiteral("GUARDIAN BENCH"),
                      QStringLiteral("09170000000"), QStringLiteral("FEMALE")});
        runStatement(db, browse::recordListStatement(ListFilter{}, Dialect::of(db)));
        state.PauseTiming();
        removeStudent(s, QStringLiteral("999999"));
        state.ResumeTiming();
    }
}

void deleteApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    MainWindow& w = s.window();
    setFilterState(w, ListFilter{});
    for (auto _ : state) {
        state.PauseTiming();
        const QString idNo = insertStudent(s, QStringLiteral("BENCH DELETE"));
        w.RefreshRecordList();
        if (!recordList(w).position(idNo))
            qFatal("the student to delete is not listed");
        s.dialogs.queueAnswer(Dialogs::Answer::Yes);
        settle();
        state.ResumeTiming();
        w.recordListButtonClicked(4);
        settle();
    }
}

void deleteSqlite(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    QSqlDatabase& db = s.alone();
    for (auto _ : state) {
        state.PauseTiming();
        const QString idNo = insertStudent(s, QStringLiteral("BENCH DELETE"));
        state.ResumeTiming();
        runInTransaction(db, [&] {
            runStatement(db, QStringLiteral("DELETE FROM TableOfBill WHERE IDNo = ?"), {idNo});
            runStatement(db, QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"), {idNo});
        });
        runStatement(db, browse::recordListStatement(ListFilter{}, Dialect::of(db)));
    }
}

// ---- paperwork -------------------------------------------------------------------------

// The outstanding list of the whole school, as of a day in the newest year period.
void outstandingApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    const QDate asOf(2026, 11, 20);
    int students = 0;
    for (auto _ : state)
        students = paperwork::readOutstanding(s.alone(), ListFilter{}, asOf)->students;
    state.counters["students"] = students;
}

// The outstanding balances' print preview of the whole school, as Ctrl+B opens it: the list
// read, its pages laid out and counted, the preview shown and its first page painted. Beside
// it, the list read alone (the outstanding action). The preview is closed untimed.
void previewApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    const QDate asOf(2026, 11, 20);
    int pages = 0;
    for (auto _ : state) {
        const auto o = paperwork::readOutstanding(s.alone(), ListFilter{}, asOf);
        auto job = std::make_unique<PrintJob>(
            paperwork::outstandingJob(*o, paperwork::SchoolSettings{}, QString()));
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        job->choosePaper(*printer);
        auto preview = std::make_unique<PrintPreview>(*job, *printer, &s.window());
        preview->show();
        preview->grab();
        pages = preview->pageCount();  // counted before the first showed
        state.PauseTiming();
        preview.reset();
        printer.reset();
        job.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["first_pages"] = pages;
}

// The day's collections after a busy day of 500 payments.
void collectionsApp(benchmark::State& state, int n)
{
    BenchSchool& s = schools.get(n);
    QSqlDatabase& db = s.alone();
    const QDate day(2026, 11, 20);
    if (paperwork::readCollections(db, day).receipts.size() < 500) {
        QSqlQuery bills(db);
        bills.exec(QStringLiteral("SELECT rowid, PaidAmount FROM TableOfBill LIMIT 500"));
        QVector<std::pair<qint64, double>> picked;
        while (bills.next())
            picked.append({bills.value(0).toLongLong(), bills.value(1).toDouble()});
        bills.finish();
        BillingService service(db);
        int k = 0;
        for (const auto& [id, paid] : picked)
            service.changePayment(id, Money::fromAmount(paid + 1),
                                  QDateTime(day, QTime(8, 0)).addSecs(++k * 60));
    }
    qsizetype receipts = 0;
    for (auto _ : state)
        receipts = paperwork::readCollections(db, day).receipts.size();
    state.counters["receipts"] = static_cast<double>(receipts);
}

// ---- clicks while a backup runs -----------------------------------------------------------

// Backups of the window's file one after another, on a thread lowered to the idle classes as
// the window's backups are (or left at the usual priority, to show what that is worth), for
// as long as the clicks are timed.
class BackupsMeanwhile {
public:
    BackupsMeanwhile(const BenchSchool& s, bool idle)
    {
        thread_ = std::thread([this, path = s.address(), folder = s.folder(), idle] {
            if (idle)
                background::lowerThisThread();
            backup::BackupSettings settings = backup::BackupSettings::load(folder);
            settings.keeping = backup::Keeping{1, 0, 0, 0};
            QDateTime at = BenchSchool::benchNow();
            while (!progress_.cancelled()) {
                const backup::Outcome made = backup::makeBackup(path, settings, at, &progress_);
                if (made.error.isEmpty())
                    ++made_;
                at = at.addSecs(1);
            }
        });
        // The clicks begin once the copy is under way.
        for (int waited = 0; progress_.pagesDone == 0 && waited < 5000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~BackupsMeanwhile()
    {
        progress_.cancel = true;
        thread_.join();
    }
    int made() const { return made_; }

private:
    backup::CopyProgress progress_;
    std::atomic<int> made_{0};
    std::thread thread_;
};

void duringBackup(benchmark::State& state, int n, bool idle,
                  const std::function<void(benchmark::State&, int)>& click)
{
    BenchSchool& s = schools.get(n);
    BackupsMeanwhile meanwhile(s, idle);
    click(state, n);
    state.counters["backups_done"] = meanwhile.made();
}

// ---- registration ------------------------------------------------------------------------

using Action = std::function<void(benchmark::State&, int)>;

void addPair(const QString& action, int n, const Action& app, const Action& engine)
{
    const char* engineSide = schools.cluster ? "postgresql" : "sqlite";
    for (const auto& [side, body] : {std::pair{"app", app}, std::pair{engineSide, engine}}) {
        if (!body)
            continue;
        const std::string name =
            QStringLiteral("%1/%2/%3").arg(action).arg(n).arg(QLatin1String(side)).toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [body, n](benchmark::State& st) { body(st, n); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
}

void registerAll(int n)
{
    addPair(QStringLiteral("startup"), n, startupApp, startupBareWindow);
    addPair(QStringLiteral("outstanding"), n, outstandingApp, {});
    addPair(QStringLiteral("preview_outstanding_first_page"), n, previewApp, outstandingApp);
    addPair(QStringLiteral("collections"), n, collectionsApp, {});
    struct Case {
        const char* name;
        ListFilter filter;
    };
    const ListFilter none;
    ListFilter female;
    female.gender = GenderFilter::Female;
    ListFilter billing;
    billing.view = ListView::Billing;
    ListFilter period = billing;
    period.yearName = NewestYear;
    ListFilter grade = period;
    grade.gradeName = SomeGrade;
    ListFilter section = grade;
    section.sectionName = SomeSection;
    ListFilter billingFemale = billing;
    billingFemale.gender = GenderFilter::Female;
    ListFilter sectionFemale = section;
    sectionFemale.gender = GenderFilter::Female;
    const Case cases[] = {
        {"refresh_students", none},
        {"refresh_students_gender", female},
        {"refresh_billing", billing},
        {"refresh_billing_period", period},
        {"refresh_billing_period_grade", grade},
        {"refresh_billing_period_grade_section", section},
        {"refresh_billing_gender", billingFemale},
        {"refresh_billing_period_grade_section_gender", sectionFemale},
    };
    for (const Case& c : cases) {
        const ListFilter f = c.filter;
        addPair(
            QLatin1String(c.name), n,
            [f](benchmark::State& st, int size) { refreshApp(st, size, f); },
            [f](benchmark::State& st, int size) { refreshSqlite(st, size, f); });
    }
    addPair(
        QStringLiteral("switch_to_billing_view"), n,
        [](benchmark::State& st, int size) { switchViewApp(st, size, ListView::Billing); },
        nullptr);
    addPair(
        QStringLiteral("switch_to_student_view"), n,
        [](benchmark::State& st, int size) { switchViewApp(st, size, ListView::Students); },
        nullptr);
    // A text in no row: the longest pass; and the name of the last student in the list, the
    // longest way to a row that is found.
    const QString nowhere = QStringLiteral("XQZW");
    const QString last = QStringLiteral("VILLANUEVA, SOFIA 9931 (");
    addPair(
        QStringLiteral("search_keystroke"), n,
        [nowhere](benchmark::State& st, int size) { searchApp(st, size, false, nowhere); },
        nullptr);
    addPair(
        QStringLiteral("search_keystroke_after_view_change"), n,
        [nowhere](benchmark::State& st, int size) { searchApp(st, size, true, nowhere); }, nullptr);
    addPair(
        QStringLiteral("search_last_row_after_view_change"), n,
        [last](benchmark::State& st, int size) { searchApp(st, size, true, last); }, nullptr);
    addPair(QStringLiteral("show_billing"), n, showBillingApp, showBillingSqlite);
    addPair(QStringLiteral("payment_recompute"), n, paymentApp, paymentSqlite);
    addPair(QStringLiteral("create_billing"), n, creationApp, creationSqlite);
    addPair(QStringLiteral("student_save"), n, saveApp, saveSqlite);
    addPair(QStringLiteral("student_delete"), n, deleteApp, deleteSqlite);
    // The same clicks while backups of the file run one after another, at the idle priority of
    // the window's backups and at the usual one. A server's backups are the server's.
    if (schools.cluster)
        return;
    const auto switchToBilling = [](benchmark::State& st, int size) {
        switchViewApp(st, size, ListView::Billing);
    };
    for (const bool idle : {true, false}) {
        const QString suffix = idle ? QStringLiteral("_during_backup")
                                    : QStringLiteral("_during_backup_same_priority");
        addPair(
            QStringLiteral("switch_to_billing_view") + suffix, n,
            [idle, switchToBilling](benchmark::State& st, int size) {
                duringBackup(st, size, idle, switchToBilling);
            },
            nullptr);
        addPair(
            QStringLiteral("show_billing") + suffix, n,
            [idle](benchmark::State& st, int size) { duringBackup(st, size, idle, showBillingApp); },
            nullptr);
    }
}

// The window on the largest school in the billing view without a filter: the largest list.
int measureMemory(const QString& cacheFile, const QString& work)
{
    BenchSchool s(2, cacheFile, work);
    s.start();
    settle();
    ListFilter billing;
    billing.view = ListView::Billing;
    setFilterState(s.window(), billing);
    s.window().RefreshRecordList();
    linger(s.window());
    // A search for a text in no row makes the texts of every row.
    QTest::keyClicks(ui(s.window()).Text3, QStringLiteral("XQZW"));
    settleAndPaint(s.window());
    std::printf("largest list: %d rows, peak resident memory %.0f MB\n",
                ui(s.window()).Data1->rowCount(), peakResidentMegabytes());
    // The whole school's outstanding balances previewed over it, looked at from the first page
    // to the last in large steps.
    {
        const auto o = paperwork::readOutstanding(s.alone(), ListFilter{}, QDate(2026, 11, 20));
        const PrintJob job = paperwork::outstandingJob(*o, paperwork::SchoolSettings{}, QString());
        QPrinter printer(QPrinter::HighResolution);
        job.choosePaper(printer);
        PrintPreview preview(job, printer, &s.window());
        preview.show();
        preview.countAll();
        for (int page = 0; page < preview.pageCount(); page += preview.pageCount() / 20 + 1) {
            preview.showPage(page);
            preview.grab();
        }
        std::printf(
            "with the whole school's print preview (%d pages, %d painted): peak resident "
            "memory %.0f MB\n",
            preview.pageCount(), preview.pagesPainted(), peakResidentMegabytes());
    }
    return 0;
}

QString option(int& argc, char** argv, const char* name)
{
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix)) {
            const QString value = QString::fromLocal8Bit(argv[i] + prefix.size());
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return value;
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString memoryFile = option(argc, argv, "memory");
    const QString work = option(argc, argv, "work");
    const QString data = option(argc, argv, "data");
    QString sizes = option(argc, argv, "sizes");
    const QString server = option(argc, argv, "server");
    QApplication app(argc, argv);
    if (!memoryFile.isEmpty())
        return measureMemory(memoryFile, work);
    if (data.isEmpty()) {
        std::fprintf(stderr, "usage: bench_actions --data=<folder> [--sizes=1000,10000]\n");
        return 2;
    }
    schools.dataFolder = data;
    if (!server.isEmpty())
        schools.cluster = test_server::clusterAt(server);
    if (sizes.isEmpty())
        sizes = QStringLiteral("1000,10000");
    for (const QString& size : sizes.split(QLatin1Char(',')))
        registerAll(size.toInt());
    benchmark::Initialize(&argc, argv);
    TableReporter reporter(schools.cluster ? "postgresql" : "sqlite");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    schools.open.clear();
    reporter.printTable();
    std::printf("peak resident memory of the run: %.0f MB\n", peakResidentMegabytes());
    benchmark::Shutdown();
    return 0;
}
