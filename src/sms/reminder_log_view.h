#pragma once

#include <QDialog>
#include <QList>
#include <QVector>

#include "sms/reminder_log.h"

class Clock;
class Dialogs;
class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class LogRowsModel;

// The reminder log of a student, a billing or a bill, newest first, narrowed by a date range
// and a text, and exported to a CSV file. It stays open beside the window (objectName
// "ReminderLogView"), so that the cashier reads it while talking to a parent.
class ReminderLogView : public QDialog {
    Q_OBJECT
public:
    ReminderLogView(QWidget* window, Dialogs& dialogs, Clock& clock, QString databasePath);
    ~ReminderLogView() override;

    // Shows the rows of the scope, from a year back to today.
    void open(const sms::LogScope& scope, const QString& title);
    // Reads the rows again with the range and text the boxes hold.
    void reload();
    // Shows the rows read that hold the text of the box, in any case of any letter.
    void refilter();
    // Asks for a file and writes the rows shown into it.
    void exportCsv();

    const QVector<sms::LogEntry>& rows() const { return rows_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* toBox() const { return to_; }
    QLineEdit* textBox() const { return text_; }
    QTableView* table() const { return table_; }

private:
    Dialogs& dialogs_;
    Clock& clock_;
    QString databasePath_;
    sms::LogScope scope_;
    QVector<sms::LogEntry> read_;  // the scope's rows of the date range
    QVector<sms::LogEntry> rows_;  // those of them shown
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* count_ = nullptr;
    QTableView* table_ = nullptr;
    LogRowsModel* model_ = nullptr;
};
