/*
 * Fills a newly created database file with random students and their bills, reproducible from one
 * seed. A single mt19937 feeds every random choice, so the order of its draws fixes the result.
 * All rows go in through two prepared statements inside one transaction, which is committed whole
 * or rolled back on the first failure. The connection is closed after its handle leaves scope, and
 * the error text, or an empty text, is returned.
 */
#include "school_generator.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <random>

#include "data/database.h"
#include "platform/formats.h"

namespace {

const char* const LastNames[] = {
    "SANTOS",    "REYES",   "CRUZ",     "BAUTISTA", "OCAMPO",     "GARCIA",  "MENDOZA",  "TORRES",
    "TOMAS",     "ANDRADA", "CASTILLO", "FLORES",   "VILLANUEVA", "RAMOS",   "CASTRO",   "RIVERA",
    "AQUINO",    "NAVARRO", "SALAZAR",  "MERCADO",  "DELA CRUZ",  "O`BRIEN", "PEÑA",     "MUÑOZ",
    "LIM",       "TAN",     "GO",       "SY",       "DIZON",      "PASCUAL", "SANTIAGO", "VALDEZ",
    "GUTIERREZ", "MORALES", "DOMINGO",  "ROXAS"};
const char* const FirstNames[] = {"ANA",      "JOSE",    "MARIA",    "JUAN",  "PEDRO",   "LUZ",
                                  "CARLO",    "ANGELO",  "KRISTINE", "MARK",  "JOHN",    "PAULO",
                                  "ANDREA",   "BEA",     "MIGUEL",   "SOFIA", "GABRIEL", "ISABEL",
                                  "RAFAEL",   "CAMILLE", "NIÑO",     "RENÉ",  "JOSHUA",  "NICOLE",
                                  "PATRICIA", "DANIEL",  "ELLA",     "LUIS",  "JASMINE", "KEVIN"};
const char* const MiddleNames[] = {"LIM", "SY",   "REYES", "DIAZ",  "CRUZ",    "GO",     "UY",
                                   "ONG", "CHUA", "LOPEZ", "PEREZ", "SORIANO", "MANALO", "DE LEON"};

// Draws a uniform index in 0..n-1 from the shared generator, so n must be at least 1.
QString pick(std::mt19937& rng, const char* const* list, size_t n)
{
    return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, n - 1)(rng)]);
}

}  // namespace

QString generateSchool(const QString& path, const SchoolSize& size, unsigned seed, int newestYear)
{
    QString error = database::CreateMainDatabase(path);
    if (!error.isEmpty())
        return error;
    const QString name = QStringLiteral("school-generator");
    QString result;
    {
        QSqlDatabase db = database::openConnection(path, name, &error);
        if (!db.isOpen())
            return error;
        // A generated file can simply be made again, so it need not wait for the disk.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        std::mt19937 rng(seed);
        db.transaction();
        QSqlQuery student(db);
        student.prepare(
            QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                           "ParentName, ContactNo, "
                           "Gender) VALUES(?,?,?,?,?,?,?)"));
        QSqlQuery bill(db);
        bill.prepare(QStringLiteral(
            "INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, BalanceBill, CurrentBill, "
            "PaidAmount, YearName, GradeName, SectionName, SMSCount) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
        // Bills due before December 13 of the newest year count as past: only those can be paid or
        // marked as sent.
        const QDate today(newestYear, 12, 13);
        const size_t nLast = std::size(LastNames), nFirst = std::size(FirstNames),
                     nMiddle = std::size(MiddleNames);
        // Generation stops at the first failed insert, leaving its text in result.
        for (int s = 1; s <= size.students && result.isEmpty(); ++s) {
            const QString idNo = formats::studentNumber(s);
            // Any reordering of these draws changes the whole school made from a given seed.
            const bool male = rng() % 2 == 0;
            const QString last = pick(rng, LastNames, nLast);
            student.addBindValue(idNo);
            student.addBindValue(last);
            // The number keeps the name keys apart, as the program refuses a repeated key.
            student.addBindValue(pick(rng, FirstNames, nFirst) + QStringLiteral(" %1").arg(s));
            student.addBindValue(pick(rng, MiddleNames, nMiddle));
            // The guardian gets a random first name and the student's last name.
            student.addBindValue(pick(rng, FirstNames, nFirst) + QLatin1Char(' ') + last);
            // A random seven-digit suffix, zero-padded: 42 gives "09170000042". Numbers can repeat
            // between students.
            student.addBindValue(
                QStringLiteral("0917%1").arg(rng() % 10000000, 7, 10, QLatin1Char('0')));
            student.addBindValue(male ? QStringLiteral("MALE") : QStringLiteral("FEMALE"));
            if (!student.exec()) {
                result = student.lastError().text();
                break;
            }
            // Starts in grade 1 or 2, with a fee from 1000 to 3750 in steps of 250.
            const int firstGrade = 1 + static_cast<int>(rng() % 2);
            const double fee = 1000.0 + 250.0 * (rng() % 12);
            for (int p = 0; p < size.periods && result.isEmpty(); ++p) {
                // Periods run oldest first: with 10 periods and 2026 as the newest year, p=0 gives
                // "YEAR 2017-2018" and p=9 gives "YEAR 2026-2027".
                const int year = newestYear - (size.periods - 1 - p);
                const QString yearName = QStringLiteral("YEAR %1-%2").arg(year).arg(year + 1);
                // Grades stop at 11: a student starting in grade 2 reaches GRADE 11 at p=9.
                const QString grade = QStringLiteral("GRADE %1").arg(qMin(11, firstGrade + p));
                const QString section = QStringLiteral("SECTION %1").arg(1 + rng() % 5);
                // The first due day falls between the 1st and the 28th of June.
                const QDate first(year, 6, 1 + static_cast<int>(rng() % 28));
                qint64 balance = 0;
                for (int k = 0; k < size.monthsPerPeriod; ++k) {
                    const QDate due = formats::addMonths(first, k);
                    const bool past = due < today;
                    const qint64 feeCents = formats::toCents(fee);
                    // A past bill is paid in full 8 times in 10. Because of &&, the generator is
                    // drawn only for past bills.
                    const qint64 paid = past && rng() % 10 < 8 ? feeCents : 0;
                    bill.addBindValue(idNo);
                    bill.addBindValue(formats::toStorage(due));
                    bill.addBindValue(fee);
                    bill.addBindValue(formats::toStorage(QDateTime(due, QTime(9, 0))));
                    // The balance is the unpaid total of earlier months in this period. At a fee
                    // of 1500 with nothing paid, month 0 has balance 0 and current 1500, and month
                    // 1 has 1500 and 3000.
                    bill.addBindValue(formats::fromCents(balance));
                    bill.addBindValue(formats::fromCents(balance + feeCents));
                    bill.addBindValue(formats::fromCents(paid));
                    bill.addBindValue(yearName);
                    bill.addBindValue(grade);
                    bill.addBindValue(section);
                    bill.addBindValue(past && rng() % 10 < 9 ? 1 : 0);
                    if (!bill.exec()) {
                        result = bill.lastError().text();
                        break;
                    }
                    // Kept in cents so that repeated sums do not drift, and reset to 0 at each
                    // period.
                    balance += feeCents - paid;
                }
            }
        }
        // A failed commit also ends in a rollback, so the file never keeps only part of the rows.
        if (result.isEmpty() && !db.commit())
            result = db.lastError().text();
        if (!result.isEmpty())
            db.rollback();
    }
    database::closeConnection(name);
    return result;
}
