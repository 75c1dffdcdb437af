// The billing periods' accounts that the engine keeps beside the bills, and the outstanding list
// read from them, checked against what the bills themselves say.
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "browse/record_list_query.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/period_accounts.h"
#include "engine_fixtures.h"
#include "paperwork/reports.h"
#include "temp_database.h"

namespace {

using engine_fixtures::exec;

// Folds the ASCII letters, as both engines' case-blind texts compare; a null stays apart.
QString folded(const QVariant& v)
{
    // A null maps to "<null>", so a null year keys apart from an empty one. Only A to Z are
    // lowered, and any other letter stays as it is: "Grade 1" gives "grade 1".
    if (v.isNull())
        return QStringLiteral("<null>");
    QString text = v.toString();
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return text;
}

// Amounts arrive as doubles and are rounded to whole cents, so 1500.25 gives 150025, -250.5 gives
// -25050 and 0.1 gives 10. A null amount counts as 0 in every sum built from it.
qint64 cents(const QVariant& v)
{
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 100));
}

// Expects the query's first four columns to be number, year, grade and section. Each is folded and
// joined with '|', so 000001 with 'year 2024-2025','Grade 1','SECTION A' and with 'YEAR
// 2024-2025','GRADE 1','SECTION A' both give "000001|year 2024-2025|grade 1|section a" and fall
// into one account.
QString periodKey(const QSqlQuery& q)
{
    return QStringList{folded(q.value(0)), folded(q.value(1)), folded(q.value(2)),
                       folded(q.value(3))}
        .join(QLatin1Char('|'));
}

// One period's account in a form both sides can build. bills counts the bills, fees and paid are
// sums in cents, and schedule holds one "due=cents" entry per bill.
struct Account {
    qint64 bills = 0, fees = 0, paid = 0;
    QStringList schedule;

    // Sorts a copy of the schedule, so two accounts whose bills were read in another order still
    // give the same text. The key leads the text, so sorted rows line up account by account.
    QString text(const QString& key) const
    {
        QStringList sorted = schedule;
        sorted.sort();
        return QStringLiteral("%1: %2 bills, fees %3, paid %4, %5")
            .arg(key)
            .arg(bills)
            .arg(fees)
            .arg(paid)
            .arg(sorted.join(QLatin1Char(' ')));
    }
};

// The accounts as the table keeps them, one text per row.
QStringList accountsKept(QSqlDatabase& db)
{
    QStringList rows;
    QSqlQuery q(db);
    // LEFT JOIN keeps an account whose period row is missing. Its names then read as null and fold
    // to "<null>", so it cannot match an account built from the bills.
    if (!q.exec(QStringLiteral(
            "SELECT IDNo, YearName, GradeName, SectionName, Bills, Fees, Paid, Schedule FROM "
            "PeriodAccounts AS Account LEFT JOIN BillingPeriods AS Period ON Period.PeriodNo = "
            "Account.PeriodNo"))) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return {QStringLiteral("<error>")};
    }
    while (q.next()) {
        // Columns 4 to 6 are the kept totals. The schedule starts empty and is filled below from
        // the stored schedule text.
        Account a{q.value(4).toLongLong(), q.value(5).toLongLong(), q.value(6).toLongLong(), {}};
        const QByteArray schedule = q.value(7).toString().toUtf8();
        std::vector<period_accounts::ScheduledFee> fees;
        // The kept schedule is parsed by the engine's own reader. One unreadable schedule turns
        // the whole list into a single row, which fails the comparison at once.
        if (!period_accounts::readSchedule(schedule, fees))
            return {QStringLiteral("<unreadable schedule> ") + QString::fromUtf8(schedule)};
        for (const auto& fee : fees)
            a.schedule << fee.due.toByteArray() + QLatin1Char('=') + QString::number(fee.feeCents);
        rows << a.text(periodKey(q));
    }
    // Sorted so the comparison does not depend on the table's row order.
    rows.sort();
    // Each period once in the periods' table, whatever its spellings.
    QStringList periods;
    // The number column is selected as NULL, so periodKey reads only year, grade and section. Two
    // period rows whose names fold alike then give equal keys, and removeDuplicates counts them.
    if (!q.exec(
            QStringLiteral("SELECT NULL, YearName, GradeName, SectionName FROM BillingPeriods")))
        return {QStringLiteral("<error>")};
    while (q.next())
        periods << periodKey(q);
    if (periods.removeDuplicates() > 0)
        rows << QStringLiteral("<a period kept twice>");
    return rows;
}

// The accounts as the bills say they must be: one per period without regard to case.
QStringList accountsOfBills(QSqlDatabase& db)
{
    // Keyed by the folded key, so bills of one period in several spellings add into one account.
    // The map's order hands the rows out sorted by key.
    std::map<QString, Account> accounts;
    QSqlQuery q(db);
    // Bills without a number are left out, as they are from the kept accounts.
    if (!q.exec(QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName, Months, "
                               "AmountFee, PaidAmount FROM TableOfBill WHERE IDNo IS NOT NULL"))) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return {QStringLiteral("<error>")};
    }
    while (q.next()) {
        Account& a = accounts[periodKey(q)];
        ++a.bills;
        a.fees += cents(q.value(5));
        a.paid += cents(q.value(6));
        // The due part is the first ten characters of Months, the date. A null Months gives an
        // empty due, so the seed's bill of 000003 with neither date nor fee gives "=0".
        a.schedule << q.value(4).toString().left(10) + QLatin1Char('=') +
                          QString::number(cents(q.value(5)));
    }
    QStringList rows;
    for (const auto& [key, a] : accounts)
        rows << a.text(key);
    return rows;
}

// These fold to four accounts. 000001's 2024-2025 Grade 1 Section A period has 3 bills, fees 3 ×
// 150025 = 450075 cents and paid 150025 + 0 + 10000 = 160025. The a00002/A00002 period has 2
// bills, fees -40000 and paid 10. The numberless bill joins no account.
const char* const SeedBills =
    "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName, Months, AmountFee, "
    "PaidAmount) VALUES "
    "('000001','YEAR 2024-2025','GRADE 1','SECTION A','2024-07-15 00:00:00',1500.25,1500.25),"
    "('000001','YEAR 2024-2025','GRADE 1','SECTION A','2024-08-15 00:00:00',1500.25,0),"
    "('000001','year 2024-2025','Grade 1','SECTION A','2024-09-15 00:00:00',1500.25,100),"
    "('000001','YEAR 2023-2024','GRADE 1','SECTION A','2023-07-15 00:00:00',900,0),"
    "('a00002','YEAR 2024-2025','GRADE 2','SECTION B','2024-07-15 00:00:00',-200,0),"
    "('A00002','YEAR 2024-2025','GRADE 2','SECTION B','2024-07-15 00:00:00',-200,0.1),"
    "('000003',NULL,'GRADE 3',NULL,NULL,NULL,NULL),"
    "('000003',NULL,'GRADE 3',NULL,'2024-07-01 00:00:00',50,NULL),"
    "(NULL,'YEAR 2024-2025','GRADE 1','SECTION A','2024-07-15 00:00:00',1000,0)";

// Takes a database back to how it was made before the accounts existed.
bool dropAccounts(QSqlDatabase& db)
{
    // Server databases keep one trigger on TableOfBill and the others three, one each for insert,
    // delete and update. The triggers go before the tables, and the first statement that fails
    // stops the rest and returns false.
    const bool server = Dialect::of(db).isServer();
    const QStringList statements =
        server ? QStringList{QStringLiteral("DROP TRIGGER PeriodAccounts_Change ON TableOfBill"),
                             QStringLiteral("DROP TABLE PeriodAccounts"),
                             QStringLiteral("DROP TABLE BillingPeriods")}
               : QStringList{QStringLiteral("DROP TRIGGER PeriodAccounts_Insert"),
                             QStringLiteral("DROP TRIGGER PeriodAccounts_Delete"),
                             QStringLiteral("DROP TRIGGER PeriodAccounts_Update"),
                             QStringLiteral("DROP TABLE PeriodAccounts"),
                             QStringLiteral("DROP TABLE BillingPeriods")};
    for (const QString& sql : statements)
        if (!exec(db, sql))
            return false;
    return true;
}

// ---- the outstanding list as the bills say it must be ------------------------------------

struct Bill {
    // rowId breaks ties in the due-order sort. months and smsDate are the stored texts, compared
    // as text. fee and paid are in cents.
    qint64 rowId;
    QVariant idNo, year, grade, section, months, smsDate;
    qint64 fee, paid;
};

// Every period's bills in due order (a bill without a due date first), settled oldest fee
// first by everything paid on the period.
QStringList outstandingOfBills(QSqlDatabase& db, const browse::ListFilter& filter,
                               const QDate& asOf)
{
    struct Student {
        QString idNo, last, first, middle, gender;
    };
    // A multimap on the folded number, so each student record whose number folds alike gets its
    // own line for a period.
    std::multimap<QString, Student> students;
    QSqlQuery s(db);
    s.exec(
        QStringLiteral("SELECT IDNo, LastName, FirstName, MiddleName, Gender FROM StudentRecord"));
    while (s.next())
        students.insert({folded(s.value(0)),
                         {s.value(0).toString(), s.value(1).toString(), s.value(2).toString(),
                          s.value(3).toString(), s.value(4).toString()}});

    std::map<QString, std::vector<Bill>> periods;
    QSqlQuery q(db);
    // rowid sits at column 4 and the amounts at 7 and 8, while periodKey still reads columns 0 to
    // 3.
    q.exec(
        QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName, rowid, Months, SMSDate, "
                       "AmountFee, PaidAmount FROM TableOfBill WHERE IDNo IS NOT NULL"));
    while (q.next()) {
        const QString key = periodKey(q);
        periods[key].push_back({q.value(4).toLongLong(), q.value(0), q.value(1), q.value(2),
                                q.value(3), q.value(5), q.value(6), cents(q.value(7)),
                                cents(q.value(8))});
    }
    // A bill is due on asOf when its Months text sorts below midnight of the next day. For asOf
    // 2023-01-08 the cut is "2023-01-09 00:00:00", so a bill due "2023-01-09 00:00:00" first
    // counts on 2023-01-09.
    const QString cut = asOf.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    struct Line {
        QString sortKey, text;
        qint64 overdue;
    };
    std::vector<Line> lines;
    std::set<const Student*> owing;
    for (auto& [key, bills] : periods) {
        // Every bill under one key has the same folded names, so the first bill decides the filter
        // for the whole period and names its line's period.
        const Bill& first = bills.front();
        const QString wanted[] = {filter.yearName, filter.gradeName, filter.sectionName};
        const QVariant has[] = {first.year, first.grade, first.section};
        bool shown = true;
        // Matching stops at the first empty filter field, so a grade counts only with a year, and
        // a section only with both. Each field present must match case-blind.
        for (int i = 0; i < 3 && !wanted[i].isEmpty(); ++i)
            shown = shown && folded(has[i]) == folded(wanted[i]);
        if (!shown)
            continue;
        // Bills without a due date come first, then bills ordered by due text, by SMSDate text and
        // by rowid. This is a total order, so the running sums below do not depend on the order
        // the bills were read in.
        std::sort(bills.begin(), bills.end(), [](const Bill& a, const Bill& b) {
            if (a.months.isNull() != b.months.isNull())
                return a.months.isNull();
            if (a.months.toString() != b.months.toString())
                return a.months.toString() < b.months.toString();
            if (a.smsDate.toString() != b.smsDate.toString())
                return a.smsDate.toString() < b.smsDate.toString();
            return a.rowId < b.rowId;
        });
        qint64 feesUpTo = 0, paid = 0;
        std::optional<qint64> highest;
        std::vector<std::pair<qint64, QString>> due;
        for (const Bill& b : bills) {
            if (!b.months.isNull() && b.months.toString() < cut) {
                feesUpTo += b.fee;
                due.push_back({feesUpTo, b.months.toString().left(10)});
            }
            // highest is the largest running total of due fees reached so far, so a credit after
            // the peak does not lower it. Due fees of 500 then -250.5 run 50000 then 24950, and
            // highest stays 50000. Payments count on every bill, due or not.
            highest = std::max(highest.value_or(feesUpTo), feesUpTo);
            paid += b.paid;
        }
        // What is owed is the peak of billed fees less all payments. A period with nothing owed,
        // or in credit, gets no line.
        const qint64 owed = *highest - paid;
        if (owed <= 0)
            continue;
        QString oldest;
        // The oldest unpaid fee is the first due bill whose running total exceeds what was paid.
        // Due fees 150025, 150025 and 150025 with 160025 paid run 150025, 300050 and 450075, so
        // the second bill's date is the oldest and owed is 450075 - 160025 = 290050.
        for (const auto& [upTo, day] : due)
            if (upTo > paid) {
                oldest = day;
                break;
            }
        // Bills whose number matches no student record add to no line, no total and no count.
        const auto [from, to] = students.equal_range(folded(first.idNo));
        for (auto it = from; it != to; ++it) {
            const Student& st = it->second;
            // Gender is compared folded, so both "FEMALE" and "female" pass the female filter.
            if (filter.gender == browse::GenderFilter::Male && folded(st.gender) != "male")
                continue;
            if (filter.gender == browse::GenderFilter::Female && folded(st.gender) != "female")
                continue;
            const QString period =
                QStringList{folded(first.year), folded(first.grade), folded(first.section)}.join(
                    QLatin1Char('/'));
            owing.insert(&st);
            // The sort key joins the folded period and names with U+0001, which sorts below any
            // printable character, so a field sorts before a longer one it begins. The text shows
            // the number lowered and the last name as stored.
            lines.push_back({period + QChar(1) + folded(st.last) + QChar(1) + folded(st.first) +
                                 QChar(1) + folded(st.middle) + QChar(1) + folded(st.idNo),
                             QStringLiteral("%1 %2 %3 %4 %5")
                                 .arg(period, st.idNo.toLower(), st.last)
                                 .arg(owed)
                                 .arg(oldest),
                             owed});
        }
    }
    // stable_sort keeps the period map's order and the multimap's order among equal keys.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.sortKey < b.sortKey; });
    QStringList texts;
    qint64 total = 0;
    for (const Line& l : lines) {
        texts << l.text;
        total += l.overdue;
    }
    // Each student once, however many periods they owe on.
    texts << QStringLiteral("all %1 %2").arg(owing.size()).arg(total);
    return texts;
}

QStringList outstandingRead(QSqlDatabase& db, const browse::ListFilter& filter, const QDate& asOf)
{
    // The engine's own list, put into the same texts as outstandingOfBills. A null result gives
    // one row that no computed list contains.
    const std::optional<paperwork::Outstanding> o = paperwork::readOutstanding(db, filter, asOf);
    if (!o)
        return {QStringLiteral("<cancelled>")};
    QStringList texts;
    for (const auto& g : o->groups) {
        const QString period =
            QStringList{folded(g.yearName), folded(g.gradeName), folded(g.sectionName)}.join(
                QLatin1Char('/'));
        for (const auto& l : g.lines)
            texts << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(period, o->student(l).idNo.toLower(), o->student(l).lastName)
                         .arg(l.overdue.inCents())
                         .arg(l.oldestUnpaid.toString(Qt::ISODate));
    }
    texts << QStringLiteral("all %1 %2").arg(o->students).arg(o->total.inCents());
    return texts;
}

// A school of random billings, paid and changed at random, each period in one or two
// spellings, some fees credits and some bills without a due date.
void randomSchool(QSqlDatabase& db, quint32 seed)
{
    // A fixed seed rebuilds the same school on every run.
    QRandomGenerator random(seed);
    const auto pick = [&random](const QStringList& from) {
        return from[random.bounded(int(from.size()))];
    };
    // Names and genders come in mixed case, so matching and sorting have to fold them.
    const QStringList lastNames = {"CRUZ", "Cruz", "REYES", "SANTOS", "bautista", "OCAMPO"};
    QSqlQuery insertStudent(db);
    insertStudent.prepare(QStringLiteral(
        "INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, ParentName, ContactNo, "
        "Gender) VALUES (?, ?, ?, '', 'PARENT', '0917', ?)"));
    // Students 000001 to 000024, each number six zero-padded digits.
    for (int n = 1; n <= 24; ++n) {
        insertStudent.addBindValue(QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')));
        insertStudent.addBindValue(pick(lastNames));
        insertStudent.addBindValue(pick({"ANA", "BEN", "ana", "CARLO"}));
        insertStudent.addBindValue(pick({"MALE", "FEMALE", "female"}));
        // A failed QVERIFY only returns from this void helper. The caller checks
        // QTest::currentTestFailed before it goes on.
        QVERIFY2(insertStudent.exec(), qPrintable(insertStudent.lastError().text()));
    }
    QSqlQuery insertBill(db);
    insertBill.prepare(QStringLiteral(
        "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName, Months, SMSDate, "
        "AmountFee, PaidAmount) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // Numbers 1 to 26 each get 1 to 3 periods in consecutive years from 2022. Each period has 1 to
    // 10 monthly bills from a June day between 1 and 28.
    for (int n = 1; n <= 26; ++n) {  // two numbers have bills and no student
        const int periods = 1 + random.bounded(3);
        for (int p = 0; p < periods; ++p) {
            const int year = 2022 + p;
            const QString yearName = QStringLiteral("YEAR %1-%2").arg(year).arg(year + 1);
            const QString grade = QStringLiteral("GRADE %1").arg(1 + random.bounded(3));
            const QString section = pick({"SECTION A", "SECTION B"});
            const int months = 1 + random.bounded(10);
            for (int m = 0; m < months; ++m) {
                // One bill in four spells the number with "a" and the year in lower case, so a
                // period appears in two spellings.
                const bool otherSpelling = random.bounded(4) == 0;
                const QDate due = QDate(year, 6, 1 + random.bounded(28)).addMonths(m);
                const int kind = random.bounded(20);
                // Of 20 kinds, kind 0 is a credit of -250.5, kind 1 a zero fee and kind 2 a bill
                // with no due date (below). The rest run from 500 to 1001 in steps of 125.25.
                const double fee = kind == 0   ? -250.5
                                   : kind == 1 ? 0
                                               : 500 + random.bounded(5) * 125.25;
                // "A" or "a" and five padded digits, such as "a00007" for n = 7.
                insertBill.addBindValue(QStringLiteral("%1%2")
                                            .arg(otherSpelling ? "a" : "A")
                                            .arg(n, 5, 10, QLatin1Char('0')));
                insertBill.addBindValue(otherSpelling ? yearName.toLower() : yearName);
                insertBill.addBindValue(grade);
                insertBill.addBindValue(section);
                insertBill.addBindValue(
                    kind == 2 ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(due.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")));
                // SMSDate falls three days before the due date and orders bills due on the same
                // day.
                insertBill.addBindValue(due.addDays(-3).toString(Qt::ISODate) +
                                        QStringLiteral(" 08:00:00"));
                insertBill.addBindValue(fee);
                // One bill in three is paid in full when billed, and the rest not at all.
                insertBill.addBindValue(random.bounded(3) == 0 ? fee : 0.0);
                QVERIFY2(insertBill.exec(), qPrintable(insertBill.lastError().text()));
            }
        }
    }
    // Students' numbers as the bills spell them ("A00001" for "000001" would not meet).
    QVERIFY(exec(db, QStringLiteral("UPDATE StudentRecord SET IDNo = 'A' || substr(IDNo, 2)")));
    // Payments, corrections, moved and deleted bills after the billing.
    for (int i = 0; i < 60; ++i) {
        const int action = random.bounded(6);
        // A rowid up to 399 past the lowest. A rowid past the last bill, or of a deleted one,
        // leaves the write with nothing to change.
        const QString bill =
            QStringLiteral("(SELECT min(rowid) + %1 FROM TableOfBill)").arg(random.bounded(400));
        QString sql;
        // Half the writes set a payment between 0 and 1055.25 in steps of 150.75. The others add
        // 10.5 to a fee and move its due date to 2023-01-09, move a bill to SECTION C, or delete
        // it.
        if (action <= 2)
            sql = QStringLiteral("UPDATE TableOfBill SET PaidAmount = %1 WHERE rowid = %2")
                      .arg(random.bounded(8) * 150.75)
                      .arg(bill);
        else if (action == 3)
            sql = QStringLiteral(
                      "UPDATE TableOfBill SET AmountFee = AmountFee + 10.5, Months = "
                      "'2023-01-09 00:00:00' WHERE rowid = %1")
                      .arg(bill);
        else if (action == 4)
            sql = QStringLiteral(
                      "UPDATE TableOfBill SET SectionName = 'SECTION C' WHERE rowid "
                      "= %1")
                      .arg(bill);
        else
            sql = QStringLiteral("DELETE FROM TableOfBill WHERE rowid = %1").arg(bill);
        QVERIFY(exec(db, sql));
    }
}

}  // namespace

class TestPeriodAccounts : public QObject {
    Q_OBJECT

private slots:
    void schedulesAreReadOrRefused_data();
    void schedulesAreReadOrRefused();
    void keptExactByEveryWrite_data();
    void keptExactByEveryWrite();
    void aDatabaseMadeBeforeGetsThemFilledOnceAtTheNextStart();
    void aPeriodReadsAsItWasLastSpelt();
    void outstandingAsTheBillsSayOnARandomSchool_data();
    void outstandingAsTheBillsSayOnARandomSchool();
};

void TestPeriodAccounts::schedulesAreReadOrRefused_data()
{
    QTest::addColumn<QString>("schedule");
    // "due=cents", with "@yyyymmdd" where the due text has that form, joined by spaces; or
    // "refused"
    QTest::addColumn<QString>("read");

    // Entries are "due=cents" between semicolons. An empty schedule reads as no fees. A due in
    // yyyy-MM-dd form also yields the day as yyyymmdd, while other forms keep their text with no
    // day. An amount that is missing, has no '=', has letters, is a bare sign or has nineteen
    // digits is refused.
    QTest::newRow("empty") << ";"
                           << "";
    QTest::newRow("bills") << ";2024-07-15=150025;2024-08-15=0;"
                           << "2024-07-15=150025@20240715 2024-08-15=0@20240815";
    QTest::newRow("a credit and no due date") << ";=-25050;2024-07-15=7;"
                                              << "=-25050 2024-07-15=7@20240715";
    QTest::newRow("due texts of other forms") << ";2024-7-15=5;2024-07-1x=6;2024-07-15 00:00=7;"
                                              << "2024-7-15=5 2024-07-1x=6 2024-07-15 00:00=7";
    QTest::newRow("no amount") << ";2024-07-15=;"
                               << "refused";
    QTest::newRow("no sign of the amount") << ";2024-07-15;"
                                           << "refused";
    QTest::newRow("letters in the amount") << ";2024-07-15=12a;"
                                           << "refused";
    QTest::newRow("a sign alone") << ";2024-07-15=-;"
                                  << "refused";
    QTest::newRow("too many digits") << ";2024-07-15=1234567890123456789;"
                                     << "refused";
}

void TestPeriodAccounts::schedulesAreReadOrRefused()
{
    QFETCH(QString, schedule);
    QFETCH(QString, read);
    // Starts with a leftover entry. The "empty" row expects no fees, so a successful read must
    // replace the vector's contents, not add to them.
    std::vector<period_accounts::ScheduledFee> fees{{"stale", 1}};
    QStringList texts;
    const QByteArray bytes = schedule.toUtf8();
    if (period_accounts::readSchedule(bytes, fees)) {
        for (const auto& fee : fees)
            texts << QString::fromUtf8(fee.due.toByteArray()) + QLatin1Char('=') +
                         QString::number(fee.feeCents) +
                         (fee.day >= 0 ? QStringLiteral("@%1").arg(fee.day) : QString());
    } else {
        texts << QStringLiteral("refused");
    }
    QCOMPARE(texts.join(QLatin1Char(' ')), read);
}

void TestPeriodAccounts::keptExactByEveryWrite_data()
{
    QTest::addColumn<QString>("write");

    QTest::newRow("insert a bill of a new period")
        << "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName, Months, AmountFee) "
           "VALUES ('000004','YEAR 2024-2025','GRADE 1','SECTION A','2024-07-15 00:00:00',10)";
    QTest::newRow("insert a bill of a period in another spelling")
        << "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName, Months, AmountFee, "
           "PaidAmount) VALUES ('000001','YEAR 2024-2025','GRADE 1','Section A',"
           "'2024-07-15 00:00:00',1500.25,3)";
    QTest::newRow("insert a bill with nulls")
        << "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES "
           "('000003',NULL,'GRADE 3',NULL)";
    QTest::newRow("pay a bill") << "UPDATE TableOfBill SET PaidAmount = 1500.25 WHERE rowid = "
                                   "(SELECT min(rowid) + 1 FROM TableOfBill)";
    QTest::newRow("change a fee and a due date")
        << "UPDATE TableOfBill SET AmountFee = 99.99, Months = '2025-01-15 00:00:00' WHERE "
           "Months = '2024-08-15 00:00:00'";
    // Both a00002 bills carry -200 due 2024-07-15, so their schedule holds "2024-07-15=-20000"
    // twice. Changing one must drop exactly one twin and add "2024-07-15=100".
    QTest::newRow("a fee equal to another's changed")
        << "UPDATE TableOfBill SET AmountFee = 1 WHERE rowid = (SELECT min(rowid) FROM "
           "TableOfBill WHERE AmountFee < 0)";
    QTest::newRow("delete one bill of a period")
        << "DELETE FROM TableOfBill WHERE rowid = (SELECT min(rowid) FROM TableOfBill)";
    QTest::newRow("delete a period's last bill")
        << "DELETE FROM TableOfBill WHERE YearName = 'YEAR 2023-2024'";
    QTest::newRow("delete bills with nulls") << "DELETE FROM TableOfBill WHERE YearName IS NULL";
    QTest::newRow("delete every bill") << "DELETE FROM TableOfBill";
    QTest::newRow("move a bill to another period")
        << "UPDATE TableOfBill SET YearName = 'YEAR 2025-2026' WHERE rowid = (SELECT min(rowid) "
           "FROM TableOfBill)";
    // Giving the numberless bill a number brings it into the accounts. Taking GRADE 2's numbers
    // away ends that account.
    QTest::newRow("give a bill a number") << "UPDATE TableOfBill SET IDNo = '000005' WHERE IDNo "
                                             "IS NULL";
    QTest::newRow("take a bill's number away")
        << "UPDATE TableOfBill SET IDNo = NULL WHERE GradeName = 'GRADE 2'";
    QTest::newRow("update grade and section to null")
        << "UPDATE TableOfBill SET GradeName = NULL, SectionName = NULL WHERE IDNo = '000001'";
    QTest::newRow("update to the same values")
        << "UPDATE TableOfBill SET SectionName = SectionName, PaidAmount = PaidAmount";
}

void TestPeriodAccounts::keptExactByEveryWrite()
{
    QFETCH(QString, write);
    TempDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.creationError()));
    QVERIFY(exec(db.db(), QLatin1String(SeedBills)));
    // Accounts are compared before the write as well as after it, so a mismatch is pinned on the
    // write and not on the seeding.
    QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));
    QCOMPARE(accountsKept(db.db()).size(),
             4);  // spellings merged, the bill without a number left out
    QVERIFY(exec(db.db(), write));
    QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));
}

void TestPeriodAccounts::aDatabaseMadeBeforeGetsThemFilledOnceAtTheNextStart()
{
    TempDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.creationError()));
    // With the accounts' tables and triggers gone, the seed is billed with nothing keeping
    // accounts, as in a database made before them.
    QVERIFY(dropAccounts(db.db()));
    QVERIFY(exec(db.db(), QLatin1String(SeedBills)));
    QVERIFY(period_accounts::needsFilling(db.db()));
    // An empty text means ensureSchema succeeded. It fills the accounts from the bills already
    // there.
    QCOMPARE(database::ensureSchema(db.path()), QString());
    QVERIFY(!period_accounts::needsFilling(db.db()));
    QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));

    // The next start changes nothing, and the accounts keep up with the bills.
    QCOMPARE(database::ensureSchema(db.path()), QString());
    // A write to every bill after the fill shows that the triggers are back.
    QVERIFY(exec(db.db(), QStringLiteral("UPDATE TableOfBill SET PaidAmount = 7")));
    QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));

    // Accounts whose triggers went missing for a while are made again from the bills, once.
    if (!db.onServer()) {
        // Only the non-server trigger set has PeriodAccounts_Delete. Without it, deleting 000001's
        // bills leaves their accounts behind. The next ensureSchema must rebuild them, and the
        // exact match shows nothing was counted twice.
        QVERIFY(exec(db.db(), QStringLiteral("DROP TRIGGER PeriodAccounts_Delete")));
        QVERIFY(exec(db.db(), QStringLiteral("DELETE FROM TableOfBill WHERE IDNo = '000001'")));
        QVERIFY(accountsKept(db.db()) != accountsOfBills(db.db()));
        QCOMPARE(database::ensureSchema(db.path()), QString());
        QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));
    }
}

void TestPeriodAccounts::aPeriodReadsAsItWasLastSpelt()
{
    TempDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.creationError()));
    QVERIFY(exec(db.db(), QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName) VALUES "
                                         "('000001', 'CRUZ'), ('000002', 'SANTOS')")));
    QVERIFY(exec(
        db.db(),
        QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName, "
                       "Months, AmountFee) VALUES "
                       "('000001','Year 2024','grade 1','section a','2024-07-15 00:00:00',10),"
                       "('000002','Year 2024','grade 1','section a','2024-07-15 00:00:00',10)")));
    const auto sections = [&db] {
        QStringList texts;
        // As of 2024-08-01 both 10.00 bills, due 2024-07-15 and unpaid, are owed. Each group reads
        // as "year/grade/section count".
        const auto read = paperwork::readOutstanding(db.db(), {}, QDate(2024, 8, 1));
        for (const auto& g : read->groups)
            texts << QStringLiteral("%1/%2/%3 %4")
                         .arg(g.yearName, g.gradeName, g.sectionName)
                         .arg(g.lines.size());
        return texts;
    };
    QCOMPARE(sections(), QStringList{"Year 2024/grade 1/section a 2"});
    // Corrected on one student's bills, then on the other's: one group all along.
    QVERIFY(exec(db.db(), QStringLiteral("UPDATE TableOfBill SET YearName = 'YEAR 2024', "
                                         "GradeName = 'GRADE 1', SectionName = 'SECTION A' "
                                         "WHERE IDNo = '000001'")));
    // The period row carries no number, so correcting only 000001's bills respells the one period
    // both students share. The group takes the spelling last written and still holds two lines.
    QCOMPARE(sections(), QStringList{"YEAR 2024/GRADE 1/SECTION A 2"});
    QVERIFY(exec(db.db(), QStringLiteral("UPDATE TableOfBill SET YearName = 'YEAR 2024', "
                                         "GradeName = 'GRADE 1', SectionName = 'SECTION A'")));
    QCOMPARE(sections(), QStringList{"YEAR 2024/GRADE 1/SECTION A 2"});
    QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));
}

void TestPeriodAccounts::outstandingAsTheBillsSayOnARandomSchool_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u})
        QTest::addRow("school %u", seed) << seed;
}

void TestPeriodAccounts::outstandingAsTheBillsSayOnARandomSchool()
{
    QFETCH(quint32, seed);
    TempDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.creationError()));
    QVERIFY(db.db().transaction());  // a few hundred writes, made at once
    randomSchool(db.db(), seed);
    // randomSchool's QVERIFYs only leave the helper, so its failure is caught here, before the
    // commit.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(db.db().commit());
    QCOMPARE(accountsKept(db.db()), accountsOfBills(db.db()));

    browse::ListFilter year;
    // Matched case-blind against the stored 'YEAR 2023-2024'. grade adds GRADE 2 to it, men adds
    // male to that, and women filters by gender alone across every period.
    year.yearName = QStringLiteral("year 2023-2024");
    browse::ListFilter grade = year;
    grade.gradeName = QStringLiteral("GRADE 2");
    browse::ListFilter women;
    women.gender = browse::GenderFilter::Female;
    browse::ListFilter men = grade;
    men.gender = browse::GenderFilter::Male;
    // 2022-05-01 comes before the first due date in June 2022, so nothing is owed. 2023-01-08 and
    // 2023-01-09 straddle the date that corrected bills are moved to. 2026-01-01 is past the last
    // possible due date, 2025-03-28.
    const QDate days[] = {QDate(2022, 5, 1), QDate(2023, 1, 8), QDate(2023, 1, 9),
                          QDate(2023, 11, 30), QDate(2026, 1, 1)};
    // The whole school owes something once its first bills are due.
    QVERIFY(outstandingOfBills(db.db(), {}, days[1]).size() > 3);
    for (const browse::ListFilter& filter : {browse::ListFilter{}, year, grade, women, men}) {
        for (const QDate& asOf : days)
            QCOMPARE(outstandingRead(db.db(), filter, asOf),
                     outstandingOfBills(db.db(), filter, asOf));
    }
}

QTEST_GUILESS_MAIN(TestPeriodAccounts)
#include "test_period_accounts.moc"
