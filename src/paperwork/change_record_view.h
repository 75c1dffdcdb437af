#pragma once

#include <QDialog>
#include <QVector>

#include "paperwork/change_record.h"

class Clock;
class Dialogs;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class ChangeRowsModel;

// The record of changes, newest first, narrowed to a day, a student and a cashier, and
// exported to a CSV file. It stays open beside the window (objectName "ChangeRecordView").
class ChangeRecordView : public QDialog {
    Q_OBJECT
public:
    // At most this many rows are shown; the export writes every row of the filter.
    static constexpr int ShownRows = 10000;

    ChangeRecordView(QWidget* window, Dialogs& dialogs, Clock& clock, QString databasePath);
    ~ChangeRecordView() override;

    // Shows today's changes of the student (of everybody's students when empty).
    void open(const QString& idNo);
    // Reads the rows again with what the boxes hold.
    void reload();
    // Asks for a file and writes every row of the filter into it.
    void exportCsv();

    const QVector<paperwork::ChangeEntry>& rows() const { return rows_; }
    QDateEdit* dayBox() const { return day_; }
    QCheckBox* everyDayBox() const { return everyDay_; }
    QLineEdit* studentBox() const { return student_; }
    QComboBox* cashierBox() const { return cashier_; }
    QTableView* table() const { return table_; }

private:
    paperwork::ChangeFilter filter() const;

    Dialogs& dialogs_;
    Clock& clock_;
    QString databasePath_;
    QVector<paperwork::ChangeEntry> rows_;
    QDateEdit* day_ = nullptr;
    QCheckBox* everyDay_ = nullptr;
    QLineEdit* student_ = nullptr;
    QComboBox* cashier_ = nullptr;
    QLabel* count_ = nullptr;
    QTableView* table_ = nullptr;
    ChangeRowsModel* model_ = nullptr;
};
