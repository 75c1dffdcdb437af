/*
 * Builds and prints the list of students billed in one year period, grade and section.
 * readClassList runs the billing view's record-list query for that class and keeps each student
 * number once. classListJob lays the result out as a paged report: a numbered table followed by a
 * count of male and female students. printClassList checks that a class is chosen, reads it
 * through runReportedRead, and passes the job to the print dialog.
 */
#include "paperwork/class_list.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/sql.h"
#include "paperwork/documents.h"
#include "platform/formats.h"
#include "platform/paged_report.h"
#include "platform/reported_write.h"

namespace paperwork {

ClassList readClassList(const QSqlDatabase& db, const browse::ListFilter& filter)
{
    ClassList list{filter.yearName, filter.gradeName, filter.sectionName, {}};
    // The copy is forced to the billing view with both genders, so the list holds the whole class
    // whatever gender filter the caller shows.
    browse::ListFilter wholeClass = filter;
    wholeClass.view = browse::ListView::Billing;
    wholeClass.gender = browse::GenderFilter::Both;
    const ::Statement statement = browse::recordListStatement(wholeClass, Dialect::of(db));
    QSqlQuery q = sql::run(db, statement.sql, statement.params);
    // Columns are located by name in the result, so the query's column order does not matter.
    const QSqlRecord fields = q.record();
    const auto column = [&fields](const char* name) { return fields.indexOf(QLatin1String(name)); };
    const int id = column("IDNo"), last = column("LastName"), first = column("FirstName"),
              middle = column("MiddleName"), parent = column("ParentName"),
              contact = column("ContactNo"), gender = column("Gender");
    // A period the bills spell in two ways is one class: its students are listed once.
    QSet<QString> listed;
    while (q.next()) {
        const QString idNo = q.value(id).toString();
        // Only a repeated non-empty number is skipped, and only its first row is kept; rows with a
        // blank student number are always listed.
        if (!idNo.isEmpty() && listed.contains(idNo))
            continue;
        listed.insert(idNo);
        list.students.append(
            {{idNo, q.value(last).toString(), q.value(first).toString(), q.value(middle).toString(),
              q.value(parent).toString(), q.value(contact).toString()},
             q.value(gender).toString()});
    }
    return list;
}

PrintJob classListJob(const ClassList& list, const SchoolSettings& school)
{
    const QString title = QStringLiteral("Class List of %1, %2, %3")
                              .arg(list.gradeName, list.sectionName, list.yearName);
    const auto report = headedReport(school, QStringLiteral("CLASS LIST"));
    report->addLine(
        QStringLiteral("%1 / %2 / %3").arg(list.yearName, list.gradeName, list.sectionName),
        PagedReport::Style::Bold);
    report->addSpace();
    // An empty class still yields a printable page carrying this message.
    if (list.students.isEmpty()) {
        report->addLine(QStringLiteral("No student is billed in this class."));
        return PrintJob{title, nullptr, {}, report};
    }
    QList<QStringList> rows;
    int male = 0;
    int female = 0;
    for (const ClassMember& s : list.students) {
        // The row number is taken before the append, so the rows are numbered 1, 2, 3 and so on.
        rows << QStringList{QString::number(rows.size() + 1),
                            s.names.fullName(),
                            s.names.idNo,
                            s.gender,
                            s.names.guardian,
                            s.names.contactNo};
        // Trimming and upper-casing make " male" count as MALE. Other values, blank included,
        // count as neither, so the two counts can add up to less than the total. For example, 30
        // students with 14 MALE, 15 FEMALE and 1 blank give "30 students: 14 male, 15 female".
        const QString gender = s.gender.trimmed().toUpper();
        male += gender == QStringLiteral("MALE") ? 1 : 0;
        female += gender == QStringLiteral("FEMALE") ? 1 : 0;
    }
    report->addTable(
        {QStringLiteral("No."), QStringLiteral("Student"), QStringLiteral("Student No."),
         QStringLiteral("Gender"), QStringLiteral("Guardian"), QStringLiteral("Cell No.")},
        rows, {6, 30, 12, 10, 24, 18}, {0});
    report->addSpace();
    report->addLine(
        QStringLiteral("%1 %2: %3 male, %4 female")
            .arg(formats::count(list.students.size()),
                 list.students.size() == 1 ? QStringLiteral("student") : QStringLiteral("students"))
            .arg(male)
            .arg(female),
        PagedReport::Style::Bold);
    return PrintJob{title, nullptr, {}, report};
}

void printClassList(Dialogs& dialogs, const QString& databasePath, const QString& dataFolder,
                    const browse::ListFilter& filter)
{
    // A class needs the billing view and a chosen section; otherwise the cashier is warned and
    // nothing is read.
    if (filter.view != browse::ListView::Billing || filter.sectionName.isEmpty()) {
        dialogs.warn(QStringLiteral(
            "Choose the class first: its year period, grade and section in the lists of the "
            "billing view."));
        return;
    }
    ClassList list;
    // When the read fails, nothing is printed.
    if (!runReportedRead(dialogs, databasePath,
                         [&](const QSqlDatabase& db) { list = readClassList(db, filter); }))
        return;
    // The school settings are loaded from the data folder on each print.
    dialogs.print(classListJob(list, SchoolSettings::load(dataFolder)));
}

}  // namespace paperwork
