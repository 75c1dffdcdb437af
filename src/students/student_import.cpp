/*
 * Turns spreadsheet rows into checked student records. guessColumns or columnsInOrder maps each
 * field to a file column, and checkImport runs every row through refusalOf and then through the
 * name-key checks against registerNameKeys' set and the rows it has already accepted. Name keys
 * are the joined names as UTF-8, folded by no_case::key, so the comparison ignores case.
 * refusedRowsReport writes the refused rows back out as CSV with their reasons, and acceptedFields
 * gives the rows that passed. The only database access is the read in registerNameKeys.
 */
#include "students/student_import.h"

#include <QHash>
#include <QSqlQuery>

#include "data/no_case.h"
#include "data/sql.h"
#include "platform/csv.h"
#include "platform/formats.h"
#include "platform/sheet.h"
#include "students/number_allocation.h"
#include "students/student_fields.h"

namespace students {

namespace {

// The same 25-character limit the panel's name and guardian boxes set as their maximum length.
constexpr int NameLength = 25;

// Words of a header that name a field, tried in this order: "Guardian Cellphone" is a
// cellphone number, "Guardian First Name" hardly exists.
const std::pair<ImportField, QStringList> HeaderWords[] = {
    {CellphoneFieldOfRow, {"cell", "phone", "mobile", "contact"}},
    {GenderField, {"gender", "sex"}},
    {MiddleField, {"middle"}},
    {GuardianField, {"guardian", "parent"}},
    {FirstField, {"first", "given"}},
    {LastField, {"last", "surname", "family"}},
};

// Keeps letters only, lower-cased, so "Last_Name " and "LAST NAME" both become "lastname" and
// contain "last".
QString headerWord(const QString& text)
{
    QString letters;
    for (const QChar c : text)
        if (c.isLetter())
            letters += c.toLower();
    return letters;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QLatin1Char('\t'));
}

// Empty text passes here, because an empty cellphone number is refused earlier as an empty field.
bool cellphoneCharacters(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || c == u',' || c == u'.'))
            return false;
    return true;
}

// The first reason the row cannot be a student, or nothing; fields are filled as stored.
QString refusalOf(const QStringList& raw, const ColumnChoice& columns, StudentFields& fields)
{
    // Each field's cell as read, empty when its column is -1 or the row is shorter than that
    // column.
    QStringList original;
    for (int f = 0; f < ImportFieldCount; ++f)
        original << (columns[f] >= 0 ? raw.value(columns[f]) : QString());
    QStringList texts;
    // Only the five panel fields go to validateStudentFields; gender is read apart because the
    // panel's list has no gender.
    for (int f = 0; f < GenderField; ++f)
        texts << formats::freeText(original[f]);
    const QString genderText = formats::freeText(original[GenderField]);
    fields = {texts[0], texts[1], texts[2],
              texts[3], texts[4], readGender(genderText).value_or(QString())};

    const FieldProblem problem = validateStudentFields(texts);
    // The order of refusals is: an empty field, an empty gender, a line break, an over-long name,
    // a bad cellphone character, then the cellphone length, then an unreadable gender. The length
    // problem is held back until the character checks have run.
    if (!problem.ok() && texts[problem.field].isEmpty())
        return problem.message;
    if (genderText.isEmpty())
        return QStringLiteral("Gender Field should not be empty.");
    for (int f = 0; f < ImportFieldCount; ++f)
        if (holdsLineBreak(original[f]))
            return importFieldLabel(f) + QStringLiteral(" holds a line break or a tab.");
    // Last, First, Middle and Guardian (indices 0 to 3); the cellphone number is limited by its
    // own length check.
    for (int f = 0; f < CellphoneFieldOfRow; ++f)
        if (texts[f].size() > NameLength)
            return importFieldLabel(f) +
                   QStringLiteral(" is longer than %1 characters.").arg(NameLength);
    if (!cellphoneCharacters(texts[CellphoneFieldOfRow]))
        return QStringLiteral("Cellphone Number takes only digits, commas and full stops.");
    if (!problem.ok())
        return problem.message;
    // Empty here only when readGender refused a text that was not empty, such as "Boy".
    if (fields.gender.isEmpty())
        return QStringLiteral("Gender should be MALE or FEMALE (or M or F).");
    return {};
}

}  // namespace

QString importFieldLabel(int field)
{
    // GenderField is 5, past FieldLabels' five entries; any other out-of-range index gets an empty
    // label from value().
    return field == GenderField ? QStringLiteral("Gender") : FieldLabels.value(field);
}

ColumnChoice guessColumns(const QStringList& header)
{
    ColumnChoice columns;
    columns.fill(-1);
    QVector<bool> taken(header.size(), false);
    // Fields are tried in HeaderWords order, and each takes the first free column whose letters
    // contain one of its words. Taking a column stops later fields from claiming it, so "Guardian
    // Cellphone" goes to the cellphone number and a "Guardian Name" column is still left for
    // GuardianField.
    for (const auto& [field, words] : HeaderWords) {
        for (int c = 0; c < header.size() && columns[field] < 0; ++c) {
            if (taken[c])
                continue;
            const QString word = headerWord(header[c]);
            for (const QString& w : words)
                if (word.contains(w)) {
                    columns[field] = c;
                    taken[c] = true;
                    break;
                }
        }
    }
    return columns;
}

ColumnChoice columnsInOrder(int columns)
{
    ColumnChoice choice;
    // With three columns, Last, First and Middle read columns 0 to 2; the other fields get -1,
    // which makes them empty, so the rows are refused.
    for (int f = 0; f < ImportFieldCount; ++f)
        choice[f] = f < columns ? f : -1;
    return choice;
}

bool looksLikeHeader(const QStringList& row)
{
    const ColumnChoice guessed = guessColumns(row);
    // Two recognised columns are required, so a student row whose one cell happens to contain
    // "last" is not taken for a header.
    return std::count_if(guessed.begin(), guessed.end(), [](int c) { return c >= 0; }) >= 2;
}

std::optional<QString> readGender(const QString& text)
{
    // Trimmed and upper-cased, so " f " gives FEMALE and "Fem" gives nothing.
    const QString t = text.trimmed().toUpper();
    if (t == QStringLiteral("MALE") || t == QStringLiteral("M"))
        return QStringLiteral("MALE");
    if (t == QStringLiteral("FEMALE") || t == QStringLiteral("F"))
        return QStringLiteral("FEMALE");
    return std::nullopt;
}

QByteArray foldedNameKey(const StudentFields& fields)
{
    return no_case::key(nameKey(fields.lastName, fields.firstName, fields.middleName).toUtf8());
}

QSet<QByteArray> registerNameKeys(QSqlDatabase& db)
{
    QSet<QByteArray> keys;
    // Rows with a null name part are left out, so they never block an import.
    QSqlQuery query = sql::run(
        db, QStringLiteral("SELECT LastName, FirstName, MiddleName FROM StudentRecord WHERE "
                           "LastName IS NOT NULL AND FirstName IS NOT NULL AND MiddleName IS "
                           "NOT NULL"));
    while (query.next())
        keys.insert(no_case::key(
            (query.value(0).toString() + query.value(1).toString() + query.value(2).toString())
                .toUtf8()));
    return keys;
}

int ImportCheck::accepted() const
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const ImportRow& r) { return r.refusal.isEmpty(); }));
}

QVector<StudentFields> ImportCheck::acceptedFields() const
{
    QVector<StudentFields> fields;
    for (const ImportRow& row : rows)
        if (row.refusal.isEmpty())
            fields << row.fields;
    return fields;
}

ImportCheck checkImport(const QList<QStringList>& rows, const ColumnChoice& columns,
                        const QSet<QByteArray>& registerKeys, int firstFileRow)
{
    ImportCheck check;
    check.rows.reserve(rows.size());
    // A name is refused only for a row that is imported: a refused row holds no name back.
    QHash<QByteArray, int> importedKeys;
    for (int i = 0; i < rows.size(); ++i) {
        ImportRow row;
        // With firstFileRow 2 (a header on row 1), rows[0] is reported as row 2.
        row.fileRow = firstFileRow + i;
        row.refusal = refusalOf(rows[i], columns, row.fields);
        if (row.refusal.isEmpty()) {
            const QByteArray key = foldedNameKey(row.fields);
            // The register is checked before the file, so a name that is both on record and
            // repeated in the file gets the register message on every row.
            if (registerKeys.contains(key))
                row.refusal =
                    QStringLiteral("This Student Name is already recorded in the database.");
            else if (const auto earlier = importedKeys.constFind(key);
                     earlier != importedKeys.cend())
                row.refusal = QStringLiteral("The same name as row %1 of this file.").arg(*earlier);
            else
                importedKeys.insert(key, row.fileRow);
        }
        check.rows << row;
    }
    return check;
}

QByteArray refusedRowsReport(const QStringList& header, const QList<QStringList>& rows,
                             const ImportCheck& check)
{
    // The reason stands in a column of its own after the widest row, so that no row's own
    // fields are taken for it.
    qsizetype width = header.isEmpty() ? ImportFieldCount : header.size();
    // Only refused rows widen the sheet: with a six-column header and a refused row of 8 cells,
    // the reason lands in column 9.
    for (int i = 0; i < check.rows.size() && i < rows.size(); ++i)
        if (!check.rows[i].refusal.isEmpty())
            width = std::max(width, rows[i].size());
    QStringList head = header;
    // Without a header, the six field labels head the columns.
    for (int f = 0; header.isEmpty() && f < ImportFieldCount; ++f)
        head << importFieldLabel(f);
    while (head.size() < width)
        head << QString();
    head << QStringLiteral("Refused because");
    // Texts only: the file is mended and imported again as it was read.
    Sheet refused{QStringLiteral("Refused"), head, {}};
    for (int i = 0; i < check.rows.size() && i < rows.size(); ++i) {
        if (check.rows[i].refusal.isEmpty())
            continue;
        // The cells as the file gave them, not the normalised fields, so the mended file reads the
        // same way again.
        QList<Sheet::Cell> line(rows[i].cbegin(), rows[i].cend());
        while (line.size() < width)
            line << QString();
        line << check.rows[i].refusal;
        refused.rows << line;
    }
    return csv::document(refused);
}

}  // namespace students
