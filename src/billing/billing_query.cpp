#include "billing/billing_query.h"

#include "data/dialect.h"

namespace billing {

namespace {

const QString Table = QStringLiteral("TableOfBill");

QString head()
{
    const Dialect& dialect = Dialect::sqlite();
    return QStringLiteral(
               "SELECT TableOfBill.%1 AS %2, TableOfBill.*, '<Add>' AS Adds, "
               "'<DELETE>' AS DeleteButton FROM TableOfBill ")
        .arg(dialect.rowId(), dialect.rowIdAlias());
}

// A statement of the bills table with its bound values; the optional parts stay unset.
Statement billsStatement(const QString& sql, const QVariantList& params)
{
    Statement s;
    s.sql = sql;
    s.params = params;
    s.table = Table;
    return s;
}

}  // namespace

Statement emptyBillingStatement()
{
    return billsStatement(head() + QStringLiteral("WHERE TableOfBill.IDNo = ?"),
                          {QStringLiteral("justgarbageIDNo")});
}

Statement billingGridStatement(const QString& idNo, const QString& yearName,
                               const QString& gradeName, const QString& sectionName)
{
    // The text columns compare without regard to case, as the upper-cased comparison asks.
    return billsStatement(
        head() + QStringLiteral("WHERE TableOfBill.IDNo = ? AND TableOfBill.YearName = ? "
                                "AND TableOfBill.GradeName = ? AND TableOfBill.SectionName = ? "
                                "ORDER BY TableOfBill.Months, TableOfBill.SMSDate, "
                                "TableOfBill.%1")
                     .arg(Dialect::sqlite().rowId()),
        {idNo, yearName.toUpper(), gradeName.toUpper(), sectionName.toUpper()});
}

}  // namespace billing
