/*
 * Checks and texts for the student entry panel, with no database work: the five fields are checked
 * in panel order, the cellphone box filters its keystrokes and rewrites a +63 prefix, and a
 * duplicate name gets its refusal text.
 */
#include "students/student_fields.h"

namespace students {

FieldProblem validateStudentFields(const QStringList& fields)
{
    // FieldLabels has five entries, so extra fields are ignored, and a missing entry reads as
    // empty through value(): a four-item list fails on Cellphone Number.
    for (int i = 0; i < FieldLabels.size(); ++i) {
        if (fields.value(i).isEmpty())
            return {i, FieldLabels.at(i) + QStringLiteral(" Field should not be empty.")};
    }
    // Only reached once every field is filled; "0917123456" has 10 characters and is refused.
    if (fields.value(CellphoneField).size() != CellphoneLength)
        return {CellphoneField, QStringLiteral("Please Enter a Valid Cellphone Number.")};
    return {};
}

bool cellphoneAccepts(QChar ch)
{
    // Codes below 0x20 and DEL pass, so backspace, tab and return reach the box.
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
        return true;
    return (ch >= u'0' && ch <= u'9') || ch == u',' || ch == u'.';
}

QString nationalCellphone(const QString& text)
{
    const QString number = text.trimmed();
    // Only the match uses the trimmed copy, so other text comes back with its blanks;
    // "+639171234567" becomes "09171234567", 11 characters.
    if (number.startsWith(QLatin1String("+63")))
        return QLatin1Char('0') + number.mid(3);
    return text;
}

QString duplicateNameMessage(const QString& last, const QString& first, const QString& middle)
{
    return QStringLiteral("System can't save ") + last + QStringLiteral(", ") + first +
           QStringLiteral(" (") + middle + QStringLiteral(").\r\n") +
           QStringLiteral("This Student Name is already recorded in the database.");
}

}  // namespace students
