#include "billing/billing_query.h"

namespace billing {

namespace {
const QString Head = QStringLiteral(
    "SELECT TableOfBill.rowid AS RowId, TableOfBill.*, '<Add>' AS Adds, '<DELETE>' AS DeleteButton "
    "FROM TableOfBill ");
const QString Table = QStringLiteral("TableOfBill");
}  // namespace

Statement emptyBillingStatement()
{
    return {Head + QStringLiteral("WHERE TableOfBill.IDNo = ?"),
            {QStringLiteral("justgarbageIDNo")},
            Table};
}

Statement billingGridStatement(const QString& idNo, const QString& yearName,
                               const QString& gradeName, const QString& sectionName)
{
    // The text columns compare without regard to case, as the upper-cased comparison asks.
    return {Head + QStringLiteral(
                       "WHERE TableOfBill.IDNo = ? AND TableOfBill.YearName = ? "
                       "AND TableOfBill.GradeName = ? AND TableOfBill.SectionName = ? "
                       "ORDER BY TableOfBill.Months, TableOfBill.SMSDate, TableOfBill.rowid"),
            {idNo, yearName.toUpper(), gradeName.toUpper(), sectionName.toUpper()},
            Table};
}

}  // namespace billing
