#include "app/form1.h"
#include "billing/billing_service.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "platform/data_source.h"

// The balances of the billing the grid was opened for, recomputed through the billing service,
// then the grid's rows read again with the bill that the anchor day leads to current.
void Form1::RecomputeBalances(const QDate& anchor)
{
    const ListRow& s = OverlayStudent;
    try {
        BillingService(Data2->database())
            .recompute({s.IDNo, s.YearName, s.GradeName, s.SectionName});
    } catch (const DataError& error) {
        reportDatabaseError(error.text());
    }
    billing::reloadFrom(*Data2, anchor);
}
