/*
 * Runs the cashier's paperwork commands: receipts, statements of account, a day's collections,
 * outstanding balances, and list or bill exports. Each public method gathers what it needs through
 * the dialogs and reads the database inside runReportedRead, which reports its own failure; the
 * method then simply returns. After that it passes a print job to dialogs_.print, or writes a file
 * through saveSheet or savePdf. The helpers statementOf, collectionsOf and outstandingOf let a
 * print command and its save variants share the asking and reading. They return nullopt on a
 * cancel or a failed read. Receipts are printed through printCounted, and school settings are
 * loaded from dataFolder_ each time a job is built.
 */
#include "paperwork/paperwork_commands.h"

#include <QDir>
#include <QTextDocument>

#include "paperwork/documents.h"
#include "paperwork/reports.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/progress_box.h"
#include "platform/reported_write.h"
#include "platform/sheet.h"

namespace {

// The only file type savePdf's save dialog offers.
const QString PdfFilter = QStringLiteral("PDF files (*.pdf)");

// A table, as the file the cashier names: a spreadsheet file when its name ends in ".xlsx"
// (the save dialog's second file type), a CSV file otherwise.
void saveSheet(Dialogs& dialogs, const QString& caption, const QString& suggested,
               const Sheet& table)
{
    // An empty path means the dialog was cancelled, so nothing is written.
    const QString path = dialogs.chooseSaveFile(caption, suggested, sheet::fileTypes());
    if (path.isEmpty())
        return;
    // sheet::save reports failure as text rather than throwing; empty text means the file was
    // written.
    const QString error = sheet::save(path, table);
    if (!error.isEmpty())
        dialogs.warn(error);
}

// Asks for a PDF path and writes the job there behind a progress box. The callback passes each
// page count to the box and hands the box's answer back to printToPdf.
void savePdf(QWidget* window, Dialogs& dialogs, const QString& caption, const QString& suggested,
             const PrintJob& job)
{
    const QString path = dialogs.chooseSaveFile(caption, suggested, PdfFilter);
    if (path.isEmpty())
        return;
    // The box is gone before a message is shown: left behind, it would rise over the message.
    QString error;
    {
        ProgressBox pages(QStringLiteral("Writing the pages..."), window);
        // The lambda holds the box by reference, so it must not outlive this block; printToPdf
        // only uses it while it runs.
        error = printToPdf(job, path,
                           [&pages](int done, int total) { return pages.tell(done, total); });
        // A cancel is the cashier's own choice, and needs no message.
        if (pages.cancelled())
            return;
    }
    if (!error.isEmpty())
        dialogs.warn(error);
}

}  // namespace

// dialogs and clock are kept as references, so both must outlive this object; window_ is the
// parent given to the progress boxes.
PaperworkCommands::PaperworkCommands(QWidget* window, Dialogs& dialogs, Clock& clock,
                                     QString dataFolder, QString databasePath)
    : window_(window),
      dialogs_(dialogs),
      clock_(clock),
      dataFolder_(std::move(dataFolder)),
      databasePath_(std::move(databasePath))
{
}

void PaperworkCommands::printReceipt(qint64 billId)
{
    // Stays empty when the bill has no journal entries. The warning below then replaces a print.
    std::optional<paperwork::Receipt> receipt;
    // A false result means the read failed and was already reported, so the command just stops.
    if (!runReportedRead(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
            // Entries come back in ReceiptNo order, so the last one is the bill's highest receipt
            // number.
            const auto entries = paperwork::PaymentJournal(db).receiptsOfBill(billId);
            if (!entries.isEmpty())
                receipt = paperwork::readReceipt(db, entries.last().receiptNo);
        }))
        return;
    if (!receipt) {
        dialogs_.warn(QStringLiteral("No payment has been recorded on this bill."));
        return;
    }
    printCounted(*receipt);
}

// Prints first and writes second, so a cancelled print leaves the print count unchanged.
void PaperworkCommands::printCounted(const paperwork::Receipt& receipt)
{
    if (!dialogs_.print(paperwork::receiptJob(receipt, paperwork::SchoolSettings::load(dataFolder_))))
        return;
    // A copy that reached the printer makes the next one a reprint.
    runReportedWrite(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
        // Records the copy in ReceiptPrints, opening the count at one for a receipt never printed
        // before.
        paperwork::PaymentJournal(db).countPrint(receipt.entry.receiptNo);
    });
}

// Lists every receipt of the bill and keeps asking until the answer is one of them; a blank answer
// cancels.
void PaperworkCommands::reprintReceipt(qint64 billId)
{
    QVector<paperwork::JournalEntry> entries;
    if (!runReportedRead(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
            entries = paperwork::PaymentJournal(db).receiptsOfBill(billId);
        }))
        return;
    if (entries.isEmpty()) {
        dialogs_.warn(QStringLiteral("No payment has been recorded on this bill."));
        return;
    }
    // Each line shows the receipt number, the day it was received and the amount, for the cashier
    // to choose from.
    QStringList numbers;
    for (const auto& e : entries)
        numbers << QStringLiteral("%1 (%2, %3)")
                       .arg(paperwork::receiptNumber(e.receiptNo),
                            formats::mdy(e.receivedAt.date()), e.received.format());
    const QString prompt =
        QStringLiteral("Reprint which Receipt No.?\r\n\r\n") + numbers.join(QStringLiteral("\r\n"));
    qint64 chosen = 0;
    for (;;) {
        // The newest receipt's number is offered as the default answer.
        const QString answer =
            dialogs_.input(prompt, paperwork::receiptNumber(entries.last().receiptNo));
        if (answer.trimmed().isEmpty())
            return;
        bool ok = false;
        // Trimmed before parsing, so surrounding spaces are accepted; text that is not a whole
        // number leaves ok false.
        chosen = answer.trimmed().toLongLong(&ok);
        // A number belonging to another bill is refused just like a non-number: a warning, then
        // the question again.
        const bool ofThisBill =
            ok && std::any_of(entries.cbegin(), entries.cend(),
                              [chosen](const auto& e) { return e.receiptNo == chosen; });
        if (ofThisBill)
            break;
        dialogs_.warn(QStringLiteral("Only the receipts of this bill can be reprinted here."));
    }
    std::optional<paperwork::Receipt> receipt;
    if (!runReportedRead(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
            receipt = paperwork::readReceipt(db, chosen);
        }))
        return;
    printCounted(*receipt);
}

namespace {

// Reads one student's statement for the row's billing period, dated today. completePeriod decides
// whether the period has billing; only then is the statement read. It returns nullopt after a
// failed read, or after warning that no billing exists.
std::optional<paperwork::Statement> statementOf(Dialogs& dialogs, const QString& path, ListRow row,
                                                const QDate& today)
{
    std::optional<paperwork::Statement> statement;
    // Starts true, so only a completed read that finds no billing produces the warning.
    bool billed = true;
    if (!runReportedRead(dialogs, path, [&](const QSqlDatabase& db) {
            billed = paperwork::completePeriod(db, row);
            if (billed)
                statement = paperwork::readStatement(db, row.IDNo, row.YearName, row.GradeName,
                                                     row.SectionName, today);
        }))
        return std::nullopt;
    if (!billed)
        dialogs.warn(QStringLiteral("This student has no billing yet."));
    return statement;
}

}  // namespace

void PaperworkCommands::printStatement(const ListRow& row)
{
    if (const auto s = statementOf(dialogs_, databasePath_, row, clock_.today()))
        dialogs_.print(paperwork::statementJob(*s, paperwork::SchoolSettings::load(dataFolder_)));
}

// Reads the statement before asking for a path, so a student with no billing never sees the save
// dialog.
void PaperworkCommands::saveStatementPdf(const ListRow& row)
{
    const auto s = statementOf(dialogs_, databasePath_, row, clock_.today());
    if (!s)
        return;
    // The suggested name is built from the student's last and first names and the year name.
    savePdf(window_, dialogs_, QStringLiteral("Save the Statement of Account"),
            csv::fileName({QStringLiteral("Statement"), s->student.lastName, s->student.firstName,
                           s->yearName},
                          QStringLiteral("pdf")),
            paperwork::statementJob(*s, paperwork::SchoolSettings::load(dataFolder_)));
}

namespace {

// Asks for a day, offering today in month/day/year form, and repeats until the answer parses or is
// blank. Then it reads that day's collections.
std::optional<paperwork::Collections> collectionsOf(Dialogs& dialogs, const QString& path,
                                                    const QDate& today)
{
    QDate day;
    for (;;) {
        const QString answer =
            dialogs.input(QStringLiteral("Collections of the day:\r\n\r\nFormat: MM/DD/YYYY"),
                          formats::mdy(today));
        if (answer.trimmed().isEmpty())
            return std::nullopt;
        // parseDate yields a date and time, but only its date part selects the collections.
        if (const auto read = formats::parseDate(answer)) {
            day = read->date();
            break;
        }
        dialogs.warn(QStringLiteral("Only DATE values are allowed here."));
    }
    std::optional<paperwork::Collections> collections;
    if (!runReportedRead(dialogs, path, [&](const QSqlDatabase& db) {
            collections = paperwork::readCollections(db, day);
        }))
        return std::nullopt;
    return collections;
}

}  // namespace

void PaperworkCommands::printCollections()
{
    if (const auto c = collectionsOf(dialogs_, databasePath_, clock_.today()))
        dialogs_.print(paperwork::collectionsJob(*c, paperwork::SchoolSettings::load(dataFolder_)));
}

void PaperworkCommands::saveCollectionsCsv()
{
    if (const auto c = collectionsOf(dialogs_, databasePath_, clock_.today()))
        saveSheet(dialogs_, QStringLiteral("Save the Day's Collections"),
                  csv::fileName({QStringLiteral("Collections"), c->day.toString(Qt::ISODate)},
                                QStringLiteral("csv")),
                  paperwork::collectionsSheet(*c));
}

namespace {

// Reads the balances that match the filter as of today. Progress goes to a box that exists only
// during readOutstanding.
std::optional<paperwork::Outstanding> outstandingOf(QWidget* window, Dialogs& dialogs,
                                                    const QString& path,
                                                    const browse::ListFilter& filter,
                                                    const QDate& today)
{
    std::optional<paperwork::Outstanding> outstanding;
    if (!runReportedRead(dialogs, path, [&](const QSqlDatabase& db) {
            // The box is gone before a message is shown: left behind, it would rise over it.
            ProgressBox progress(QStringLiteral("Reading the outstanding balances..."), window);
            // The callback hands each count to the box and returns the box's answer to
            // readOutstanding.
            outstanding = paperwork::readOutstanding(
                db, filter, today,
                [&progress](int done, int total) { return progress.tell(done, total); });
        }))
        return std::nullopt;
    return outstanding;
}

// Turns the filter into words for a file name: the trimmed non-blank year, grade and section, then
// MALE or FEMALE. For example, grade "Grade 3 " with a Male filter gives {"Grade 3", "MALE"};
// other gender values add nothing.
QStringList filterWords(const browse::ListFilter& filter)
{
    QStringList words;
    for (const QString& text : {filter.yearName, filter.gradeName, filter.sectionName})
        if (!text.trimmed().isEmpty())
            words << text.trimmed();
    if (filter.gender == browse::GenderFilter::Male)
        words << QStringLiteral("MALE");
    else if (filter.gender == browse::GenderFilter::Female)
        words << QStringLiteral("FEMALE");
    return words;
}

}  // namespace

void PaperworkCommands::printOutstanding(const browse::ListFilter& filter, const QString& shown)
{
    if (const auto o = outstandingOf(window_, dialogs_, databasePath_, filter, clock_.today()))
        dialogs_.print(
            paperwork::outstandingJob(*o, paperwork::SchoolSettings::load(dataFolder_), shown));
}

void PaperworkCommands::saveOutstandingPdf(const browse::ListFilter& filter, const QString& shown)
{
    const auto o = outstandingOf(window_, dialogs_, databasePath_, filter, clock_.today());
    if (!o)
        return;
    savePdf(window_, dialogs_, QStringLiteral("Save the Outstanding Balances"),
            csv::fileName(QStringList{QStringLiteral("Outstanding")} + filterWords(filter) +
                              QStringList{o->asOf.toString(Qt::ISODate)},
                          QStringLiteral("pdf")),
            paperwork::outstandingJob(*o, paperwork::SchoolSettings::load(dataFolder_), shown));
}

// Reads the same balances as the PDF version but saves them as a table.
void PaperworkCommands::saveOutstandingCsv(const browse::ListFilter& filter, const QString&)
{
    const auto o = outstandingOf(window_, dialogs_, databasePath_, filter, clock_.today());
    if (!o)
        return;
    saveSheet(dialogs_, QStringLiteral("Save the Outstanding Balances"),
              csv::fileName(QStringList{QStringLiteral("Outstanding")} + filterWords(filter) +
                                QStringList{o->asOf.toString(Qt::ISODate)},
                            QStringLiteral("csv")),
              paperwork::outstandingSheet(*o));
}

void PaperworkCommands::saveListCsv(const browse::ListFilter& filter)
{
    // The table is read before the save dialog opens, so a failed read never asks for a path.
    Sheet table;
    if (!runReportedRead(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
            table = paperwork::recordListSheet(db, filter);
        }))
        return;
    // The Billing view names the file after billings; any other view names it after students.
    const QString view = filter.view == browse::ListView::Billing ? QStringLiteral("Billings")
                                                                  : QStringLiteral("Students");
    saveSheet(dialogs_, QStringLiteral("Save the List"),
              csv::fileName(QStringList{view} + filterWords(filter), QStringLiteral("csv")), table);
}

void PaperworkCommands::saveBillsCsv(const ListRow& billing)
{
    Sheet table;
    // The bills of one billing period, picked out by the student's ID and the row's year, grade
    // and section.
    if (!runReportedRead(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
            table = paperwork::billsSheet(db, billing.IDNo, billing.YearName, billing.GradeName,
                                          billing.SectionName);
        }))
        return;
    saveSheet(dialogs_, QStringLiteral("Save the Bills"),
              csv::fileName({QStringLiteral("Bills"), billing.LastName, billing.FirstName,
                             billing.YearName, billing.GradeName, billing.SectionName},
                            QStringLiteral("csv")),
              table);
}
