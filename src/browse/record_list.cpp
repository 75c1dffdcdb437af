#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/form1.h"
#include "browse/record_list_cells.h"
#include "browse/record_list_query.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/twips_widget.h"

namespace {

// Text equality as the file's NOCASE columns compare: ASCII letters without regard to case,
// every other character exactly.
bool equalNoCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        const auto fold = [](char16_t c) -> char16_t {
            return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

// A null field equals no text, as in SQL.
bool fieldEquals(const QVariant& value, const QString& text)
{
    return !value.isNull() && equalNoCase(value.toString(), text);
}

// A list counts as a filter from its second entry on; its text goes in without the blanks
// that indent it in the list.
QString filterText(const QComboBox* list)
{
    return list->currentIndex() >= 1 ? list->currentText().trimmed() : QString();
}

}  // namespace

void Form1::RefreshRecordList()
{
    browse::ListFilter filter;
    filter.view = Option1[1]->isChecked() ? browse::ListView::Billing : browse::ListView::Students;
    if (Option3[1]->isChecked())
        filter.gender = browse::GenderFilter::Male;
    else if (Option3[2]->isChecked())
        filter.gender = browse::GenderFilter::Female;
    if (filter.view == browse::ListView::Billing) {
        filter.yearName = filterText(Combo1[0]);
        if (!filter.yearName.isEmpty())
            filter.gradeName = filterText(Combo1[1]);
        if (!filter.gradeName.isEmpty())
            filter.sectionName = filterText(Combo1[2]);
    }

    DBGrid1->setColumnCaption(0, browse::columnCaption(filter.view, 0));
    DBGrid1->setColumnCaption(1, browse::columnCaption(filter.view, 1));
    // The statement selects the fields; the list makes each row's texts from them when the
    // row is first shown or searched.
    for (int column = 0; column < browse::ListColumnCount; ++column) {
        DBGrid1->setColumnComposer(
            column, browse::cellFieldNames(),
            [view = filter.view, column](const QVariantList& fields) {
                return QVariant(browse::recordListCell(view, column, fields));
            });
    }
    Data1->setRecordSource(browse::recordListStatement(filter));
    // A statement the file refuses leaves the list empty; the steps after it run all the same.
    Data1->refresh();
    DBGrid1->setCaption(browse::countMessage(twips::width(Text3), Data1->rowCount()));
    DBGrid1->setEnabled(true);
    DBGrid2->hide();
    Command1[1]->hide();
    Command1[2]->hide();
}

ListRow Form1::currentListRow() const
{
    ListRow row;
    if (!Data1 || Data1->atEnd())
        return row;
    const auto text = [this](const char* field) {
        return Data1->value(QLatin1String(field)).toString();
    };
    row.IDNo = text("IDNo");
    row.LastName = text("LastName");
    row.FirstName = text("FirstName");
    row.MiddleName = text("MiddleName");
    row.ParentName = text("ParentName");
    row.ContactNo = text("ContactNo");
    row.Gender = text("Gender");
    row.YearName = text("YearName");
    row.GradeName = text("GradeName");
    row.SectionName = text("SectionName");
    // The texts as the row shows them, made from the fields above.
    row.DataField1 = DBGrid1->cellValue(browse::DataField1Column).toString();
    row.DataField2 = DBGrid1->cellValue(browse::DataField2Column).toString();
    return row;
}

bool Form1::positionRecordList(const QString& idNo)
{
    const int idField = Data1->fieldIndex(QStringLiteral("IDNo"));
    return Data1->findFirst([&](const DataSource& rows, int row) {
        return fieldEquals(rows.value(row, idField), idNo);
    });
}

bool Form1::positionRecordList(const QString& idNo, const QString& yearName,
                               const QString& gradeName, const QString& sectionName)
{
    const int idField = Data1->fieldIndex(QStringLiteral("IDNo"));
    const int yearField = Data1->fieldIndex(QStringLiteral("YearName"));
    const int gradeField = Data1->fieldIndex(QStringLiteral("GradeName"));
    const int sectionField = Data1->fieldIndex(QStringLiteral("SectionName"));
    return Data1->findFirst([&](const DataSource& rows, int row) {
        return fieldEquals(rows.value(row, idField), idNo) &&
               fieldEquals(rows.value(row, yearField), yearName) &&
               fieldEquals(rows.value(row, gradeField), gradeName) &&
               fieldEquals(rows.value(row, sectionField), sectionName);
    });
}
