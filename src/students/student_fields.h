#pragma once

#include <QString>
#include <QStringList>

// What the student entry panel demands of its five fields before a save.
namespace students {

// The fields in their order on the panel, by their labels.
inline const QStringList FieldLabels = {
    QStringLiteral("Last Name"),        QStringLiteral("First Name"),
    QStringLiteral("Middle Name"),      QStringLiteral("Guardian Name"),
    QStringLiteral("Cellphone Number"),
};
inline constexpr int CellphoneField = 4;
inline constexpr int CellphoneLength = 11;

struct FieldProblem {
    int field = -1;   // index of the field to put the focus in; -1 when all is well
    QString message;  // what the cashier is told
    bool ok() const { return field < 0; }
};

// The first empty field in panel order, else a cellphone number of other than 11
// characters. The texts are taken as they stand (already normalised by the panel).
FieldProblem validateStudentFields(const QStringList& fields);

// A character the cellphone field takes: a digit, a comma or a full stop. Control keys such
// as backspace are not characters and always pass.
bool cellphoneAccepts(QChar ch);
// A cellphone number given with the country's code (+63 917 123 4567) in its national form
// (0917 123 4567), the form the field keeps; any other text as it is.
QString nationalCellphone(const QString& text);

// The refusal of a name key recorded for another student.
QString duplicateNameMessage(const QString& last, const QString& first, const QString& middle);

}  // namespace students
