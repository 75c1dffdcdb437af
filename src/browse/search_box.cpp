#include <QLineEdit>
#include <QStringMatcher>

#include "app/form1.h"
#include "browse/record_list_cells.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/formats.h"
#include "platform/look.h"

namespace {
const QString Prompt = QStringLiteral("<Search Here>");
}

void Form1::Text3_GotFocus()
{
    if (Text3->text() == Prompt)
        Text3->clear();
    look::setBackground(Text3, look::Yellow);
    Text3->selectAll();
}

void Form1::Text3_LostFocus()
{
    Text3->setText(Prompt);
    look::setBackground(Text3, look::White);
}

void Form1::Text3_Change()
{
    if (!isVisible() || Data1->isEmpty())
        return;
    // Moves only the record list: an open overlay keeps the student it was opened for.
    const QString wanted = formats::freeText(Text3->text());
    // One matcher for the whole pass: a keystroke may look through every row of a list of a
    // hundred thousand, and a matcher sets up its skip table once instead of once a cell.
    const QStringMatcher matcher(wanted, Qt::CaseInsensitive);
    // The texts the list shows, each made once a row and kept until the list is rebuilt. A
    // text is empty only when a field it shows is null, and then no search finds it.
    const auto contains = [&matcher](const QVariant& cell) {
        const QString text = cell.toString();
        return !text.isEmpty() && matcher.indexIn(text) >= 0;
    };
    // No row contains the text: the current row stays where it was.
    Data1->findFirst([&](const DataSource&, int row) {
        return contains(DBGrid1->cellValue(row, browse::DataField1Column)) ||
               contains(DBGrid1->cellValue(row, browse::DataField2Column));
    });
}
