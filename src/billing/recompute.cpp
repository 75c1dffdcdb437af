#include "app/form1.h"
#include "data/balances.h"
#include "platform/data_source.h"

void Form1::RecomputeBalances(const QDate& anchor)
{
    QString error;
    if (!recomputeBalances(*Data2, anchor, &error))
        reportDatabaseError(error.isEmpty() ? Data2->lastError() : error);
}
