#pragma once

#include <QList>
#include <QString>
#include <functional>

// Moves a school from its file to a database server: every row of the file's tables goes into
// an empty database on the server in one transaction, keeping each row's identity, and the
// counts and money totals of both sides are compared before that transaction commits. The
// file is only read.
namespace server_copy {

// Rows copied so far and rows to copy in all; answering false stops the copy, which then
// leaves the server's database as it was.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// One thing compared after the copy, as each side gives it.
struct Figure {
    QString what;  // "Students", "Bills: AmountFee total"
    QString inFile;
    QString onServer;
    bool equal() const { return inFile == onServer; }
};

struct Outcome {
    bool copied = false;
    QString error;          // why nothing was copied; empty when copied
    QList<Figure> figures;  // compared after the copy; empty when it did not get that far
};

// Copies the file at filePath into the server's database at serverAddress, which may lack the
// program's tables but must hold no students, bills, receipts nor logged reminders.
Outcome copy(const QString& filePath, const QString& serverAddress, const Progress& progress = {});

}  // namespace server_copy
