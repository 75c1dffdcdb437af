#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

#include "students/student_register.h"

// Students read from a spreadsheet's rows, each row held to the rules of the student entry
// panel before anything is written.
namespace students {

// The fields a row gives, in the panel's order, and the gender.
enum ImportField {
    LastField,
    FirstField,
    MiddleField,
    GuardianField,
    CellphoneFieldOfRow,
    GenderField,
    ImportFieldCount
};
// Their names, as the preview's column choices and the refusals say them.
QString importFieldLabel(int field);

// For each field, the file's column it is read from; -1 when none is.
using ColumnChoice = std::array<int, ImportFieldCount>;

// The columns a header row names (Last Name, Surname, First Name, Given Name, Middle Name,
// Guardian, Parent, Cellphone, Mobile, Contact, Gender, Sex, in any case and spelling of
// blanks); a column is given to one field at most.
ColumnChoice guessColumns(const QStringList& header);
// The file's own order, for a file without a header row.
ColumnChoice columnsInOrder(int columns);
// Whether a first row names columns rather than giving a student.
bool looksLikeHeader(const QStringList& row);

// "MALE" or "FEMALE" from MALE, FEMALE, M or F in any case; none for anything else.
std::optional<QString> readGender(const QString& text);

// A student's name keys as the register compares them (without regard to case).
QByteArray foldedNameKey(const StudentFields& fields);
// The keys of every student on record.
QSet<QByteArray> registerNameKeys(QSqlDatabase& db);

struct ImportRow {
    int fileRow = 0;       // the row's number in the file, the header being row 1
    StudentFields fields;  // as they would be stored
    QString refusal;       // empty when the row can be imported
};

struct ImportCheck {
    QVector<ImportRow> rows;
    int accepted() const;
    QVector<StudentFields> acceptedFields() const;
};

// Every row checked as the panel checks a save: the free-text rule, no field empty, the
// cellphone number of 11 digits, commas and full stops, a gender, and a name key recorded
// neither in the register nor on an earlier row of the file. firstFileRow is the file's row
// number of rows[0].
ImportCheck checkImport(const QList<QStringList>& rows, const ColumnChoice& columns,
                        const QSet<QByteArray>& registerKeys, int firstFileRow);

// The refused rows as a CSV file to mend and import again: the file's header (or the fields'
// names) and a last column with the reason.
QByteArray refusedRowsReport(const QStringList& header, const QList<QStringList>& rows,
                             const ImportCheck& check);

}  // namespace students
