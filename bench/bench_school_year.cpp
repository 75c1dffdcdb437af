// The start of a school year at a school's full size, in the real window offscreen, each
// figure beside the same writes on the engine alone (plain statements on a connection of its
// own, without the program's checks):
//   - 10,000 students imported from a generated CSV file, to the filled record list;
//   - a class of 50 billed for twelve months (600 bills), from last year's class;
//   - all 10,000 students billed for a year (120,000 bills), with the progress box;
//   - the window's clicks afterwards (the billing view, a class's filter).
//
//   bench_school_year [--students=10000] [--shots=<folder>]
//
// With --shots the preview of the import and the summary of the class's billing are saved as
// pictures into the folder (import-preview.png, billing-summary.png).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "app/main_window.h"
#include "bench_school.h"
#include "billing/creator_rules.h"
#include "data/database.h"
#include "data/transaction.h"
#include "platform/data_source.h"
#include "window_controls.h"
#include "window_fixture.h"

namespace {

double timed(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A figure without a counterpart on the engine alone shows a dash there.
void row(const char* action, double app, double engine)
{
    if (engine > 0)
        std::printf("%-44s %10.0f ms %12.0f ms %7.1fx\n", action, app, engine, app / engine);
    else
        std::printf("%-44s %10.0f ms %15s %8s\n", action, app, "-", "-");
    std::fflush(stdout);
}

QString name(int i)
{
    QString text;
    do {
        text.prepend(QChar(u'A' + static_cast<char16_t>(i % 26)));
        i /= 26;
    } while (i);
    return text;
}

QByteArray registerFile(int students)
{
    QByteArray bytes = "Last Name,First Name,Middle Name,Guardian,Cellphone,Gender\r\n";
    // About one row in a thousand has a cellphone number a digit short, as a spreadsheet that
    // took it for a number leaves it: refused, and shown so in the preview.
    for (int i = 0; i < students; ++i)
        bytes += QStringLiteral("%1,\"%2, JR\",CRUZ,PARENT %1,0917%3,%4\r\n")
                     .arg(name(i), name(i * 7 + 3))
                     .arg(i % 10000000, i % 997 == 5 ? 6 : 7, 10, QLatin1Char('0'))
                     .arg(i % 2 ? QStringLiteral("F") : QStringLiteral("M"))
                     .toUtf8();
    return bytes;
}

void choose(MainWindow& w, const char* list, int index)
{
    w.findChild<QComboBox*>(QLatin1String(list))->setCurrentIndex(index);
}

// Bills from the open form; a list given as -1 keeps what the form proposed.
void billFromForm(MainWindow& w, int year, int grade, int section)
{
    if (year >= 0)
        choose(w, "BulkYear", year);
    if (grade >= 0)
        choose(w, "BulkGrade", grade);
    if (section >= 0)
        choose(w, "BulkSection", section);
    auto* months = w.findChild<QLineEdit*>(QStringLiteral("BulkMonths"));
    months->setText(QStringLiteral("12"));
    w.findChild<QLineEdit*>(QStringLiteral("BulkFee"))->setText(QStringLiteral("1,500.00"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BulkBill")), Qt::LeftButton);
}

// The creator's writes for one student, as plain statements: the check, the bills, their
// balances, in one transaction.
void engineBilling(QSqlDatabase& db, const QString& idNo, const QString& year)
{
    Transaction change(db);
    QSqlQuery q(db);
    q.prepare("SELECT 1 FROM TableOfBill WHERE IDNo = ? AND YearName = ? LIMIT 1");
    q.addBindValue(idNo);
    q.addBindValue(year);
    q.exec();
    q.next();
    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, YearName, "
        "GradeName, SectionName) VALUES(?, ?, 1500, ?, ?, 'GRADE 1', 'SECTION 1')");
    for (const QDate& due : billing::billingDueDates(QDate(2025, 6, 15), 12)) {
        insert.addBindValue(idNo);
        insert.addBindValue(due.toString("yyyy-MM-dd 00:00:00"));
        insert.addBindValue(due.toString("yyyy-MM-dd 09:00:00"));
        insert.addBindValue(year);
        insert.exec();
    }
    QSqlQuery bills(db);
    bills.prepare("SELECT rowid FROM TableOfBill WHERE IDNo = ? AND YearName = ? ORDER BY Months");
    bills.addBindValue(idNo);
    bills.addBindValue(year);
    bills.exec();
    QSqlQuery update(db);
    update.prepare("UPDATE TableOfBill SET BalanceBill = ?, CurrentBill = ? WHERE rowid = ?");
    int k = 0;
    while (bills.next()) {
        update.addBindValue(1500.0 * k);
        update.addBindValue(1500.0 * ++k);
        update.addBindValue(bills.value(0));
        update.exec();
    }
    change.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int students = 10000;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--students="))
            students = QByteArray(argv[i]).mid(11).toInt();
        if (QByteArray(argv[i]).startsWith("--shots="))
            shots = QString::fromLocal8Bit(argv[i] + 8);
    }
    std::printf("%-44s %13s %15s %8s\n", "action", "window", "engine alone", "ratio");

    WindowFixture f(BenchSchool::benchNow());
    MainWindow& w = f.open();
    const QString csv = f.folder() + QStringLiteral("/register.csv");
    {
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        file.write(registerFile(students));
    }

    // The import: the preview read and checked, then the students written and listed.
    f.dialogs.queueFile(csv);
    const double preview =
        timed([&] { command(w, QStringLiteral("actionImportStudents"))->trigger(); });
    if (!shots.isEmpty()) {
        QWidget* preview = w.findChild<QWidget*>(QStringLiteral("ImportPreview"));
        preview->grab().save(shots + QStringLiteral("/import-preview.png"));
    }
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    const double import = timed([&] {
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("ImportGo")), Qt::LeftButton);
        settle();
    });
    const double filled = timed([&] { ui(w).Data1->finishLoading(); });
    QTemporaryDir aloneDir;
    const QString alonePath = database::pathIn(aloneDir.path());
    database::CreateMainDatabase(alonePath);
    database::WorkConnection alone(alonePath);
    const double importAlone = timed([&] {
        Transaction change(alone.db());
        QSqlQuery insert(alone.db());
        insert.prepare(
            "INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
            "ParentName, ContactNo, Gender) VALUES(?, ?, ?, 'CRUZ', 'P', "
            "'09171234567', 'MALE')");
        for (int i = 0; i < students; ++i) {
            insert.addBindValue(QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
            insert.addBindValue(name(i));
            insert.addBindValue(name(i * 7 + 3));
            insert.exec();
        }
        change.commit();
    });
    std::printf("students in the list: %d\n", ui(w).Data1->rowCount());
    row("import: preview (read, check every row)", preview, 0);
    row("import: write and list", import, importAlone);
    row("import: the rest of the list loaded", filled, 0);
    row("import: in all", preview + import + filled, importAlone);

    // Last year's class of 50, then billed from the billing view for the year after.
    {
        Transaction change(f.db());
        QSqlQuery q(f.db());
        q.prepare(
            "INSERT INTO TableOfBill(IDNo, Months, SMSDate, YearName, GradeName, "
            "SectionName) VALUES(?, '2025-06-15 00:00:00', '2025-06-15 09:00:00', "
            "'YEAR 2025-2026', 'GRADE 2', 'SECTION 1')");
        for (int i = 1; i <= 50; ++i) {
            q.addBindValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            q.exec();
        }
        change.commit();
    }
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    const QStringList filter = {"   YEAR 2025-2026", "   GRADE 2", "   SECTION 1"};
    for (int i = 0; i < 3; ++i)
        ui(w).Combo1[i]->setCurrentIndex(ui(w).Combo1[i]->findText(filter[i]));
    command(w, QStringLiteral("actionBillStudents"))->trigger();
    const double classOf50 = timed([&] {
        // The proposal stands: the next year period, GRADE 3, SECTION 1.
        billFromForm(w, -1, -1, -1);
        settle();
    });
    const double classAlone = timed([&] {
        for (int i = 1; i <= 50; ++i)
            engineBilling(alone.db(), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                          QStringLiteral("YEAR 2026-2027"));
    });
    std::printf("%s\n", qPrintable(f.dialogs.lastMessage().section(QLatin1Char('\r'), 0, 0)));
    row("bill a class of 50 (600 bills)", classOf50, classAlone);
    if (!shots.isEmpty()) {
        // The summary as the window's message box shows it.
        QMessageBox box(QMessageBox::Information, Dialogs::Title, f.dialogs.lastMessage(),
                        QMessageBox::Ok, &w);
        box.show();
        settle();
        box.grab().save(shots + QStringLiteral("/billing-summary.png"));
    }

    // Every student of the school for the year before, from the student view.
    QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
    command(w, QStringLiteral("actionBillStudents"))->trigger();
    const double everyone = timed([&] {
        billFromForm(w, 1, 1, 1);
        settle();
    });
    const double everyoneAlone = timed([&] {
        for (int i = 1; i <= students; ++i)
            engineBilling(alone.db(), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                          QStringLiteral("YEAR 2025-2026"));
    });
    std::printf("%s\n", qPrintable(f.dialogs.lastMessage().section(QLatin1Char('\r'), 0, 0)));
    row("bill every student (12 bills each)", everyone, everyoneAlone);

    // The clicks afterwards.
    const double toStudents = timed([&] {
        QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
        settle();
    });
    const double toBilling = timed([&] {
        QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
        settle();
    });
    const double classFilter = timed([&] {
        for (int i = 0; i < 3; ++i)
            ui(w).Combo1[i]->setCurrentIndex(ui(w).Combo1[i]->findText(filter[i]));
        settle();
    });
    row("afterwards: to the student view", toStudents, 0);
    row("afterwards: to the billing view", toBilling, 0);
    row("afterwards: a class's filter (3 lists)", classFilter, 0);
    return 0;
}
