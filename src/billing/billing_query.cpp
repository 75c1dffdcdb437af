/*
 * Builds the two SELECT statements the billing grid loads. Both share head(), which selects the
 * bill columns and two constant button columns, and differ only in their WHERE clause and bound
 * values. Each returns a Statement of SQL text, bind values in placeholder order, and the table
 * name.
 */
#include "billing/billing_query.h"

#include "data/dialect.h"

namespace billing {

namespace {

const QString Table = QStringLiteral("TableOfBill");

QString head()
{
    // The columns by name: on a server the table has its key column among them.
    const Dialect& dialect = Dialect::sqlite();
    // %1 and %2 are the dialect's row id expression and its alias. Every row also carries the
    // literal texts '<Add>' and '<DELETE>' under Adds and DeleteButton.
    return QStringLiteral(
               "SELECT TableOfBill.%1 AS %2, TableOfBill.IDNo, TableOfBill.Months, "
               "TableOfBill.AmountFee, TableOfBill.SMSDate, TableOfBill.BalanceBill, "
               "TableOfBill.CurrentBill, TableOfBill.PaidAmount, TableOfBill.YearName, "
               "TableOfBill.GradeName, TableOfBill.SectionName, TableOfBill.SMSCount, "
               "'<Add>' AS Adds, '<DELETE>' AS DeleteButton FROM TableOfBill ")
        .arg(dialect.rowId(), dialect.rowIdAlias());
}

}  // namespace

Statement emptyBillingStatement()
{
    // Binds a fixed ID number, so the grid gets its columns with rows only for bills stored under
    // that exact number.
    return {head() + QStringLiteral("WHERE TableOfBill.IDNo = ?"),
            {QStringLiteral("justgarbageIDNo")},
            Table};
}

Statement billingGridStatement(const QString& idNo, const QString& yearName,
                               const QString& gradeName, const QString& sectionName)
{
    // The text columns compare without regard to case, as the upper-cased comparison asks.
    return Statement(
        head() + QStringLiteral("WHERE TableOfBill.IDNo = ? AND TableOfBill.YearName = ? "
                                "AND TableOfBill.GradeName = ? AND TableOfBill.SectionName = ? "
                                "ORDER BY TableOfBill.Months, TableOfBill.SMSDate, "
                                "TableOfBill.%1")
                     .arg(Dialect::sqlite().rowId()),
        {idNo, yearName.toUpper(), gradeName.toUpper(), sectionName.toUpper()}, Table);
}

}  // namespace billing
