#pragma once

#include <QString>

#include "browse/list_row.h"
#include "browse/record_list_query.h"

namespace paperwork {
struct Receipt;
}

class Clock;
class Dialogs;
class QWidget;

// The cashier's paperwork as the window's commands run it: each asks what it needs, reads the
// file on a connection of its own, and hands a document to the print preview or a file to the
// disk. Errors of the file are shown, never thrown. The commands that save a list as CSV offer a
// spreadsheet file as the save dialog's second file type.
class PaperworkCommands {
public:
    PaperworkCommands(QWidget* window, Dialogs& dialogs, Clock& clock, QString dataFolder,
                      QString databasePath);

    // The newest receipt of the bill, right after its payment.
    void printReceipt(qint64 billId);
    // Any receipt of the bill, by its number.
    void reprintReceipt(qint64 billId);
    // The student's billing period; a row of the student view stands for the student's newest.
    void printStatement(const ListRow& row);
    void saveStatementPdf(const ListRow& row);
    // Asks for the day, today by default.
    void printCollections();
    void saveCollectionsCsv();
    // `shown` says what the filters are, in words.
    void printOutstanding(const browse::ListFilter& filter, const QString& shown);
    void saveOutstandingPdf(const browse::ListFilter& filter, const QString& shown);
    void saveOutstandingCsv(const browse::ListFilter& filter, const QString& shown);
    void saveListCsv(const browse::ListFilter& filter);
    void saveBillsCsv(const ListRow& billing);

private:
    // Prints the receipt and counts the print when it reached the printer.
    void printCounted(const paperwork::Receipt& receipt);

    QWidget* window_;
    Dialogs& dialogs_;
    Clock& clock_;
    QString dataFolder_;
    QString databasePath_;
};
