/*
 * Picks the writer for a table by its file name's ending, and names both file types.
 */
#include "platform/sheet.h"

#include "platform/csv.h"
#include "platform/xlsx.h"

namespace sheet {

QString fileTypes()
{
    return QStringLiteral("CSV files (*.csv);;Spreadsheet files (*.xlsx)");
}

QString save(const QString& path, const Sheet& table)
{
    // Any other ending, or none, gets CSV.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return xlsx::save(path, table);
    return csv::save(path, csv::document(table));
}

}  // namespace sheet
