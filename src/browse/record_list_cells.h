#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "browse/record_list_query.h"

// The texts of the record list's five cells, made from the fields of one row.
namespace browse {

// The record list's columns, in the grid's order.
enum ListColumn {
    DataField1Column,
    DataField2Column,
    BillButtonColumn,
    EditButtonColumn,
    DeleteButtonColumn,
    ListColumnCount
};

// The fields of a row that its cells are made of, in the order recordListCell takes their
// values. The student view's rows have no period fields; their values are null there, and
// that view's cells do not use them.
const QStringList& cellFieldNames();

// The text of one cell of a row, from the values of cellFieldNames() in that order. The lines
// of a cell break at a line feed followed by a carriage return. A cell that shows a null field
// is null as a whole (an empty text); no other cell is empty.
QString recordListCell(ListView view, int column, const QVariantList& fields);

}  // namespace browse
