// The record list: building it, listing the rows of a filter, where it stands, the search,
// and the deletes of its cells' buttons.
#include "browse/record_list.h"

#include <QStringMatcher>

#include "billing/billing_service.h"
#include "browse/record_list_cells.h"
#include "data/data_error.h"
#include "data/no_case.h"
#include "data/server_link.h"
#include "data/server_rights.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/look.h"
#include "platform/reported_write.h"
#include "students/student_register.h"

namespace {

const QStringList ButtonCaption = {QStringLiteral("Click The"), QStringLiteral("Drop Down"),
                                   QStringLiteral("Button To")};

// The fields named here are the cells' names: refresh() has the grid make each cell from the
// row's fields, for the view it lists.
QVector<GridColumn> recordListColumns()
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto button = [](const char* field) {
        return GridColumn{
            ButtonCaption, QLatin1String(field), {}, Qt::AlignCenter, true, true, false, 1500};
    };
    return {
        {{QStringLiteral(" Last Name, First Name (Middle Name)"),
          QStringLiteral(" School Year (Gender)"), QStringLiteral(" Grade-Section")},
         QStringLiteral("DataField1"),
         {},
         left,
         true,
         false,
         true,
         1500},
        {{QStringLiteral(" Student Number"), QStringLiteral(" Name of Guardian"),
          QStringLiteral(" Contact Number")},
         QStringLiteral("DataField2"),
         {},
         left,
         true,
         false,
         true,
         1500},
        button("BillButton"),
        button("EditButton"),
        button("DeleteButton"),
    };
}

// A null field equals no text, as in SQL.
bool fieldEquals(const QVariant& value, const QString& text)
{
    return !value.isNull() && no_case::equal(value.toString(), text);
}

}  // namespace

RecordList::RecordList(QWidget* window, Dialogs& dialogs, Clock& clock, const QString& databasePath)
    : QObject(window), dialogs_(dialogs), clock_(clock), databasePath_(databasePath)
{
    setObjectName(QStringLiteral("RecordList"));
    rows_ = new DataSource(window);
    rows_->setObjectName(QStringLiteral("Data1"));
    rows_->bindDatabase(databasePath);
    grid_ = new DataGrid(window);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setDataSource(rows_);
    grid_->setHeaderFont(look::verdana(10, true));
    grid_->setCellFont(look::verdana(9, false));
    grid_->setHeaderLines(4);
    grid_->setCellBackground(window->palette().color(QPalette::Button));
    grid_->setColumns(recordListColumns());
    grid_->show();

    connect(grid_, &DataGrid::buttonClicked, this, [this](int column) {
        // The actions work on the current row; a list without rows offers none.
        if (column >= BillColumn && column <= DeleteColumn && !rows_->atEnd())
            emit actionRequested(column);
    });
}

void RecordList::refresh(const browse::ListFilter& filter)
{
    filter_ = filter;
    grid_->setColumnCaption(0, browse::columnCaption(filter.view, 0));
    grid_->setColumnCaption(1, browse::columnCaption(filter.view, 1));
    // The statement selects the fields; the list makes each row's texts from them when the
    // row is first shown or searched.
    for (int column = 0; column < browse::ListColumnCount; ++column) {
        grid_->setColumnComposer(column, browse::cellFieldNames(),
                                 [view = filter.view, column](const QVariantList& fields) {
                                     return QVariant(browse::recordListCell(view, column, fields));
                                 });
    }
    rows_->setRecordSource(browse::recordListStatement(filter, Dialect::of(rows_->database())));
    // A statement the file refuses leaves the list empty; the steps after it run all the same.
    const bool read = rows_->refresh();
    const ServerLink* link = ServerLink::of(databasePath_);
    grid_->setCaption(!read && link && link->isDown()
                          ? browse::unreachableMessage(searchBoxWidth_)
                          : browse::countMessage(searchBoxWidth_, rows_->rowCount()));
    grid_->setEnabled(true);
}

bool RecordList::isEmpty() const
{
    return rows_->isEmpty();
}

ListRow RecordList::currentRow() const
{
    ListRow row;
    if (rows_->atEnd())
        return row;
    const auto text = [this](const char* field) {
        return rows_->value(QLatin1String(field)).toString();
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
    row.DataField1 = grid_->cellValue(browse::DataField1Column).toString();
    row.DataField2 = grid_->cellValue(browse::DataField2Column).toString();
    return row;
}

bool RecordList::position(const QString& idNo)
{
    const int idField = rows_->fieldIndex(QStringLiteral("IDNo"));
    return rows_->findFirst([&](const DataSource& rows, int row) {
        return fieldEquals(rows.value(row, idField), idNo);
    });
}

bool RecordList::position(const QString& idNo, const QString& yearName, const QString& gradeName,
                          const QString& sectionName)
{
    const int idField = rows_->fieldIndex(QStringLiteral("IDNo"));
    const int yearField = rows_->fieldIndex(QStringLiteral("YearName"));
    const int gradeField = rows_->fieldIndex(QStringLiteral("GradeName"));
    const int sectionField = rows_->fieldIndex(QStringLiteral("SectionName"));
    return rows_->findFirst([&](const DataSource& rows, int row) {
        return fieldEquals(rows.value(row, idField), idNo) &&
               fieldEquals(rows.value(row, yearField), yearName) &&
               fieldEquals(rows.value(row, gradeField), gradeName) &&
               fieldEquals(rows.value(row, sectionField), sectionName);
    });
}

void RecordList::findText(const QString& wanted)
{
    if (rows_->isEmpty())
        return;
    // One matcher for the whole pass: a keystroke may look through every row of a list of a
    // hundred thousand, and a matcher sets up its skip table once instead of once a cell.
    const QStringMatcher matcher(wanted, Qt::CaseInsensitive);
    // The texts the list shows, each made once a row and kept until the list is rebuilt. A
    // text is empty only when a field it shows is null, and then no search finds it.
    const auto contains = [&matcher](const QVariant& cell) {
        const QString text = cell.toString();
        return !text.isEmpty() && matcher.indexIn(text) >= 0;
    };
    const auto matches = [&](const DataSource&, int row) {
        return contains(grid_->cellValue(row, browse::DataField1Column)) ||
               contains(grid_->cellValue(row, browse::DataField2Column));
    };
    // Right after the list was rebuilt most of it is still to load. The rows loaded lead the
    // list, so a row of theirs that matches is the first that does; and when no row of the
    // file can show the words, no row of the rest does either, and nothing need be loaded.
    if (rows_->isLoading()) {
        const int found = rows_->findFirstLoadedRow(matches);
        if (found >= 0) {
            rows_->setCurrentRow(found);
            return;
        }
        const Statement probe =
            browse::searchProbe(filter_.view, wanted, Dialect::of(rows_->database()));
        if (!probe.sql.isEmpty() && !rows_->anyRow(probe))
            return;
    }
    // No row contains the text: the current row stays where it was.
    rows_->findFirst(matches);
}

bool RecordList::mayDeleteCurrent()
{
    const ListRow row = currentRow();
    if (row.isEmpty())
        return true;
    const server_rights::Rights rights = server_rights::of(databasePath_);
    const bool billing = filter_.view == browse::ListView::Billing;
    const server_rights::Deletion what =
        billing ? server_rights::Deletion::Billing : server_rights::Deletion::Student;
    // Whether the row carries payments matters only to a sign-in that may not take them back.
    if (rights.takeBackPayments)
        return server_rights::mayDelete(rights, what, false);
    bool carries = false;
    try {
        BillingService bills(rows_->database());
        carries =
            billing
                ? bills.carriesPayments({row.IDNo, row.YearName, row.GradeName, row.SectionName})
                : bills.studentCarriesPayments(row.IDNo);
    } catch (const DataError&) {
        // Unread, the delete is let through to the server, which refuses what it must.
        return true;
    }
    return server_rights::mayDelete(rights, what, carries);
}

void RecordList::deleteStudent()
{
    if (!mayDeleteCurrent()) {
        dialogs_.warn(server_rights::SupervisorOnlyText);
        return;
    }
    const ListRow row = currentRow();
    if (!dialogs_.askYesNo(QStringLiteral("Do you really want to DELETE ALL\r\n"
                                          "Student Records (Including Billing) of:\r\n\r\n") +
                           row.DataField1 + QStringLiteral("?")))
        return;
    const QDateTime at = clock_.now();
    runReportedWrite(dialogs_, databasePath_, [&row, &at](const QSqlDatabase& db) {
        StudentRegister(db).remove(row.IDNo, at);
    });
    reload();
    grid_->setCurrentColumn(DeleteColumn);
}

void RecordList::deleteBillingPeriod()
{
    if (!mayDeleteCurrent()) {
        dialogs_.warn(server_rights::SupervisorOnlyText);
        return;
    }
    const ListRow row = currentRow();
    if (!dialogs_.askYesNo(QStringLiteral("Do you really want to DELETE\r\n"
                                          "this particular Billing Record of:\r\n\r\n") +
                           row.DataField1 + QStringLiteral("\r\n\r\n") + row.DataField2 +
                           QStringLiteral("?")))
        return;
    const QDateTime at = clock_.now();
    runReportedWrite(dialogs_, databasePath_, [&row, &at](const QSqlDatabase& db) {
        BillingService(db).deletePeriod({row.IDNo, row.YearName, row.GradeName, row.SectionName},
                                        at);
    });
    reload();
    position(row.IDNo);
    grid_->setCurrentColumn(DeleteColumn);
}
