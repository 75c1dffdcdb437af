#pragma once

#include <QString>

struct Sheet;

// Spreadsheet files (.xlsx) with typed cells: texts as texts, whatever digits they hold;
// amounts as numbers shown with two decimals; days and moments as dates. The header row is
// bold and stays in view.
namespace xlsx {

// Writes the table to the file, aside and then renamed into place, so that an old file is never
// left half overwritten. Gives an empty text, or what kept the file from being written.
QString save(const QString& path, const Sheet& table);

}  // namespace xlsx
