#pragma once

#include <QObject>
#include <QString>

#include "browse/list_row.h"
#include "browse/record_list_query.h"

class Clock;
class DataGrid;
class DataSource;
class Dialogs;
class QWidget;

// The record list (DBGrid1 on Data1): the students, or their billing periods, through the
// filters; its cells' buttons bill, edit and delete the row they are on.
class RecordList : public QObject {
    Q_OBJECT
public:
    enum Column { BillColumn = 2, EditColumn = 3, DeleteColumn = 4 };

    RecordList(QWidget* window, Dialogs& dialogs, Clock& clock, const QString& databasePath);

    // Lists the rows of the filter, the first one current, with the count in the caption.
    void refresh(const browse::ListFilter& filter);
    // The same filter again.
    void reload() { refresh(filter_); }
    const browse::ListFilter& filter() const { return filter_; }
    // The count message is indented by the search box that stands over the caption.
    void setSearchBoxWidth(double twips) { searchBoxWidth_ = twips; }

    // The current row's fields; empty when the list has no current row.
    ListRow currentRow() const;
    bool isEmpty() const;
    // Moves to the first row of the student; false (no move) when none.
    bool position(const QString& idNo);
    // ... of the student and billing period.
    bool position(const QString& idNo, const QString& yearName, const QString& gradeName,
                  const QString& sectionName);
    // Moves to the first row whose texts contain the words, without regard to case; no move
    // when none does.
    void findText(const QString& wanted);

    // Whether the sign-in may delete the current student (or, in the billing view, the
    // current billing): what carries payments is a supervisor's to delete. True with no row.
    bool mayDeleteCurrent();
    // Asks, then deletes the current student with every bill.
    void deleteStudent();
    // Asks, then deletes the current billing period's bills.
    void deleteBillingPeriod();

    DataGrid* grid() const { return grid_; }
    DataSource& rows() const { return *rows_; }

signals:
    // A cell's button of the current row (BillColumn, EditColumn, DeleteColumn).
    void actionRequested(int column);

private:
    Dialogs& dialogs_;
    // The time a delete takes a payment back out of the books.
    Clock& clock_;
    QString databasePath_;
    DataSource* rows_ = nullptr;
    DataGrid* grid_ = nullptr;
    browse::ListFilter filter_;
    double searchBoxWidth_ = 0;
};
