#pragma once

#include <QString>
#include <QStringList>

#include "data/dialect.h"
#include "platform/data_source.h"

// The record list's statement, captions and count message, built from the state of the view
// options, the filter lists and the gender filter.
namespace browse {

enum class ListView { Students, Billing };
enum class GenderFilter { Both, Male, Female };

struct ListFilter {
    ListView view = ListView::Students;
    GenderFilter gender = GenderFilter::Both;
    // The lists' texts, trimmed; empty when a list does not count as a filter. A list counts
    // only when every list above it counts, so a grade without a year period is ignored.
    QString yearName;
    QString gradeName;
    QString sectionName;
};

// The list's statement; every value is a bound parameter. It selects the rows' fields: the
// student's columns and, in the billing view, YearName, GradeName and SectionName. The texts of
// the cells are made from these (record_list_cells.h).
// In the file's words unless the engine is named.
Statement recordListStatement(const ListFilter& filter, const Dialect& dialect = Dialect::sqlite());

// A statement that gives a row when a row of the file could show the words in one of the two
// texts a search looks through (DataField1, DataField2), and none when no row can: no row of
// the list, then, contains them. It may give a row for words that no row of the list contains,
// since it ignores the filters and looks at a period's fields one by one. Its sql is empty
// when the words cannot be looked for this way (a line break among them, or no words).
Statement searchProbe(ListView view, const QString& wanted,
                      const Dialect& dialect = Dialect::sqlite());

// Captions of the list's columns 0 and 1, lines joined by CR LF.
QString columnCaption(ListView view, int column);

// The caption bar's text: as many blanks as the search box over it is wide in hundreds of
// twips, then the number of rows found.
QString countMessage(double searchBoxWidthTwips, qint64 rows);
// The caption of a list that could not be read because the server is gone.
QString unreachableMessage(double searchBoxWidthTwips);

}  // namespace browse
