#include "data/payment_journal_schema.h"

#include "data/dialect.h"

namespace payment_journal_schema {

SchemaSteps statements(const Dialect& d)
{
    // The receipt number is the row's key and comes from the counter, never from the largest
    // number on file, so that no number is handed out twice even if rows were ever lost. The
    // counter starts from the journal itself when a file has the one without the other.
    const QStringList columns = {
        d.integerKeyColumn(QStringLiteral("ReceiptNo")),
        d.exactTextColumn(QStringLiteral("ReceivedAt")) + QStringLiteral(" NOT NULL"),
        d.textColumn(QStringLiteral("IDNo"), 10),
        QStringLiteral("BillId BIGINT NOT NULL"),
        d.textColumn(QStringLiteral("YearName"), 50),
        d.textColumn(QStringLiteral("GradeName"), 50),
        d.textColumn(QStringLiteral("SectionName"), 50),
        d.exactTextColumn(QStringLiteral("DueDate")) + QStringLiteral(" NOT NULL"),
        d.moneyColumn(QStringLiteral("PaidBefore")),
        d.moneyColumn(QStringLiteral("PaidAfter")),
        d.moneyColumn(QStringLiteral("Received")),
        d.moneyColumn(QStringLiteral("BillBalance")),
        d.moneyColumn(QStringLiteral("PeriodBalance")),
    };
    SchemaSteps statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS PaymentJournal (%1)")
            .arg(columns.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ReceiptCounter "
                       "(%1 CHECK (Id = 1), LastNo BIGINT NOT NULL)")
            .arg(d.integerKeyColumn(QStringLiteral("Id"))),
        {QStringLiteral("INSERT INTO ReceiptCounter(Id, LastNo) "
                        "SELECT 1, COALESCE(MAX(ReceiptNo), 0) FROM PaymentJournal WHERE true "
                        "ON CONFLICT DO NOTHING"),
         QStringLiteral("NOT EXISTS (SELECT 1 FROM ReceiptCounter)")},
        // The day's collections are a range of times; a bill's receipts are found by its
        // billing and its id.
        QStringLiteral("CREATE INDEX IF NOT EXISTS PaymentJournal_Time ON PaymentJournal"
                       "(ReceivedAt)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PaymentJournal_Bill ON PaymentJournal"
                       "(IDNo, YearName, GradeName, SectionName, DueDate)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PaymentJournal_BillId ON PaymentJournal"
                       "(BillId)"),
    };
    if (!d.isServer()) {
        // The file's bills have no key of their own: a new bill takes the largest id plus one,
        // so the id of the newest bill, once deleted, would come back on the next bill and
        // bring the deleted bill's receipts and reversal with it. A new bill moves above every
        // id the journal has seen. (The server's identity never hands an id out twice.)
        statements << QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS TableOfBill_FreshId AFTER INSERT ON TableOfBill "
            "WHEN NEW.rowid <= (SELECT MAX(BillId) FROM PaymentJournal) "
            "BEGIN UPDATE TableOfBill SET rowid = 1 + MAX((SELECT MAX(BillId) FROM "
            "PaymentJournal), (SELECT MAX(rowid) FROM TableOfBill)) WHERE rowid = NEW.rowid; "
            "END");
    }
    return statements;
}

}  // namespace payment_journal_schema
