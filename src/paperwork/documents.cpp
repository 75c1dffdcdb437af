/*
 * Lays out paperwork for printing. Receipts and statements of account are written as HTML into a
 * QTextDocument; collections and outstanding balances are painted row by row into a PagedReport
 * opened by headedReport. The private helpers escape text, join period names, and build the
 * centred heading and bordered tables, while job() wraps the HTML in a document with a fixed font
 * and title. Each public function returns a PrintJob carrying either the document or the report.
 * receiptJob also fixes the paper size and sets the document's page size to match.
 */
#include "paperwork/documents.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTextDocument>

#include "platform/amount_words.h"
#include "platform/formats.h"
#include "platform/paged_report.h"

namespace paperwork {

namespace {

// Every text placed in the HTML passes through this; newlines become line breaks, so a multi-line
// address keeps its lines.
QString esc(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// An invalid due date gives empty text; otherwise the result is the month name followed by the
// year.
QString monthOf(const QDateTime& due)
{
    return due.isValid() ? formats::monthName(due.date().month()) + QLatin1Char(' ') +
                               QString::number(due.date().year())
                         : QString();
}

// Blank parts are dropped and the rest are trimmed, so ("", " Grade 1", "A") gives "Grade 1 / A"
// with no leading separator.
QString period(const QString& year, const QString& grade, const QString& section)
{
    QStringList parts;
    for (const QString& p : {year, grade, section})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    return parts.join(QStringLiteral(" / "));
}

// The school name is large and bold, the address is added only when set, and the title goes in its
// own bold paragraph.
QString heading(const SchoolSettings& school, const QString& title)
{
    QString html = QStringLiteral(
                       "<p align=\"center\"><b><span style=\"font-size:large\">%1"
                       "</span></b>")
                       .arg(esc(school.name));
    if (!school.address.isEmpty())
        html += QStringLiteral("<br>") + esc(school.address);
    html += QStringLiteral("</p><p align=\"center\"><b>%1</b></p>").arg(esc(title));
    return html;
}

// A table with a header row; columns whose index is in `right` are right-aligned.
QString table(const QStringList& header, const QList<QStringList>& rows, const QList<int>& right,
              const QList<int>& boldRows = {})
{
    // Rows are bordered, collapsed tables that span the full width.
    QString html = QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
        "style=\"border-collapse:collapse\"><tr>");
    // Header cells use the same right-aligned columns as the body, so each heading sits over its
    // numbers.
    for (int c = 0; c < header.size(); ++c)
        html += QStringLiteral("<th align=\"%1\">%2</th>")
                    .arg(right.contains(c) ? QStringLiteral("right") : QStringLiteral("left"),
                         esc(header[c]));
    html += QStringLiteral("</tr>");
    for (int r = 0; r < rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        // The cell count comes from each row, so a row shorter than the header simply ends early.
        for (int c = 0; c < rows[r].size(); ++c) {
            QString cell = esc(rows[r][c]);
            // boldRows counts body rows only, not the header; callers pass the last index to bold
            // their total row.
            if (boldRows.contains(r))
                cell = QStringLiteral("<b>") + cell + QStringLiteral("</b>");
            html += QStringLiteral("<td align=\"%1\">%2</td>")
                        .arg(right.contains(c) ? QStringLiteral("right") : QStringLiteral("left"),
                             cell);
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// The document is shared, so the preview, the printer and the PDF output all use it; the paper
// size and the report are left empty.
PrintJob job(const QString& title, const QString& html, double pointSize = 9)
{
    auto document = std::make_shared<QTextDocument>();
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(pointSize);
    document->setDefaultFont(font);
    document->setHtml(html);
    document->setMetaInformation(QTextDocument::DocumentTitle, title);
    return PrintJob{title, document, {}, {}};
}

QString dateTimeText(const QDateTime& at)
{
    return formats::mdy(at.date()) + QLatin1Char(' ') + formats::hms24(at.time());
}

}  // namespace

// Each line of the address becomes its own centred line, and a space is left before and after the
// title.
std::shared_ptr<PagedReport> headedReport(const SchoolSettings& school, const QString& title)
{
    auto report = std::make_shared<PagedReport>();
    report->addCentred(school.name, PagedReport::Style::Title);
    if (!school.address.isEmpty())
        for (const QString& line : school.address.split(QLatin1Char('\n')))
            report->addCentred(line);
    report->addSpace();
    report->addCentred(title, PagedReport::Style::Bold);
    report->addSpace();
    return report;
}

PrintJob receiptJob(const Receipt& receipt, const SchoolSettings& school)
{
    const JournalEntry& e = receipt.entry;
    // Roll paper takes a 7.5-point font on 80 by 150 mm; otherwise the font is 10 points on 148 by
    // 210 mm.
    const bool roll = school.receiptPaper == SchoolSettings::ReceiptPaper::Roll80mm;
    const QString title = QStringLiteral("Receipt %1").arg(receiptNumber(e.receiptNo));
    QList<std::pair<QString, QString>> lines = {
        {QStringLiteral("Receipt No."), receiptNumber(e.receiptNo)},
        {QStringLiteral("Date and time"), dateTimeText(e.receivedAt)},
        {QStringLiteral("Student"), receipt.student.fullName()},
        {QStringLiteral("Student No."), e.idNo},
        {QStringLiteral("Guardian"), receipt.student.guardian},
        {QStringLiteral("Year period"), e.yearName},
        {QStringLiteral("Grade and section"), period(QString(), e.gradeName, e.sectionName)},
        {QStringLiteral("Bill of"), monthOf(e.dueDate)},
        {e.isCorrection() ? QStringLiteral("Correction") : QStringLiteral("Amount received"),
         e.received.format()},
    };
    // The optional lines are added only when they apply; a corrects value above 0 names the
    // receipt being corrected.
    if (e.corrects > 0)
        lines << std::pair{QStringLiteral("Corrects receipt No."), receiptNumber(e.corrects)};
    if (!e.way.method.isEmpty())
        lines << std::pair{QStringLiteral("Paid by"), e.way.method};
    if (!e.way.reference.isEmpty())
        lines << std::pair{QStringLiteral("Reference"), e.way.reference};
    lines << std::pair{QStringLiteral("Balance on this bill"), e.billBalance.format()}
          << std::pair{QStringLiteral("Balance on the period"), e.periodBalance.format()};
    QString caption = e.isCorrection() ? QStringLiteral("RECEIPT (CORRECTION)")
                                       : QStringLiteral("RECEIPT");
    if (receipt.reprint)
        caption += QStringLiteral(" - REPRINT");
    QString html = heading(school, caption);
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (const auto& [label, value] : lines)
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\"><b>%2</b></td></tr>")
                    .arg(esc(label), esc(value));
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p>%1</p>").arg(esc(amountInWords(e.received)));
    // A correction also shows what had been paid on the bill before it and after it.
    if (e.isCorrection())
        html += QStringLiteral("<p>Paid on this bill before: %1; now: %2.</p>")
                    .arg(e.paidBefore.format(), e.paidAfter.format());
    html += QStringLiteral("<p>Received by: <b>%1</b></p>").arg(esc(e.cashier));

    PrintJob printed = job(title, html, roll ? 7.5 : 10);
    printed.paperMillimetres = roll ? QSizeF(80, 150) : QSizeF(148, 210);
    // The receipt is laid out on its own paper, less a printer's usual margins, instead of
    // the 2 cm margins a document gets on a page it does not know.
    const double dpi = QGuiApplication::primaryScreen()
                           ? std::round(QGuiApplication::primaryScreen()->logicalDotsPerInchX())
                           : 96.0;
    // The usable area is the paper less its margins: 72 by 138 mm on roll paper, 123 by 185 mm
    // otherwise.
    const QSizeF usable = printed.paperMillimetres - QSizeF(roll ? 8 : 25, roll ? 12 : 25);
    // This is the same document job() created above; casting away const lets its page size be set.
    auto document = std::const_pointer_cast<QTextDocument>(printed.document);
    // Millimetres are converted to pixels: 72 mm at 96 DPI gives 72 × 96 / 25.4, about 272.
    document->setPageSize(usable * dpi / 25.4);
    return printed;
}

PrintJob collectionsJob(const Collections& c, const SchoolSettings& school)
{
    QList<QStringList> rows;
    for (const Receipt& r : c.receipts) {
        const JournalEntry& e = r.entry;
        QString method = e.way.method;
        // The payment reference follows the method in the same cell.
        if (!e.way.reference.isEmpty())
            method += QStringLiteral(" ") + e.way.reference;
        QString note = e.note();
        // A correcting receipt's note names the receipt it corrects.
        if (e.corrects > 0)
            note += QStringLiteral(" of ") + receiptNumber(e.corrects);
        rows << QStringList{receiptNumber(e.receiptNo),
                            formats::hms24(e.receivedAt.time()),
                            r.student.fullName() + QStringLiteral(" (") + e.idNo + QLatin1Char(')'),
                            period(e.yearName, e.gradeName, e.sectionName) + QStringLiteral(", ") +
                                monthOf(e.dueDate),
                            e.received.format(),
                            method,
                            e.cashier,
                            note};
    }
    // The day's total is always the last row, with its amount in column 4; its index is passed
    // below so that row is bold.
    rows << QStringList{QString(),        QString(), QString(), QStringLiteral("Total of the day"),
                        c.total.format(), QString(), QString(), QString()};
    const QString title = QStringLiteral("Collections of %1").arg(formats::longDate(c.day));
    const auto report = headedReport(school, title);
    // A day with no receipts still prints the table, holding only the total row, after this
    // message.
    if (c.receipts.isEmpty()) {
        report->addLine(QStringLiteral("No payment was received on this day."));
        report->addSpace();
    }
    report->addTable({QStringLiteral("Receipt"), QStringLiteral("Time"), QStringLiteral("Student"),
                      QStringLiteral("Bill"), QStringLiteral("Amount"), QStringLiteral("Paid by"),
                      QStringLiteral("Received by"), QStringLiteral("Note")},
                     rows, {8, 7, 19, 19, 10, 12, 11, 14}, {4}, {static_cast<int>(rows.size() - 1)});
    // What each way of paying and each cashier's drawer should hold.
    const std::pair<QString, const QVector<Subtotal>*> groups[] = {
        {QStringLiteral("By way of paying"), &c.byMethod},
        {QStringLiteral("By cashier"), &c.byCashier}};
    // A group with no subtotals is skipped entirely.
    for (const auto& [caption, subtotals] : groups) {
        if (subtotals->isEmpty())
            continue;
        report->addSpace();
        QList<QStringList> lines;
        for (const Subtotal& t : *subtotals)
            lines << QStringList{t.name, formats::count(t.receipts), t.total.format()};
        report->addTable({caption, QStringLiteral("Receipts"), QStringLiteral("Amount")}, lines,
                         {40, 20, 20}, {1, 2});
    }
    return PrintJob{title, nullptr, {}, report};
}

PrintJob statementJob(const Statement& s, const SchoolSettings& school)
{
    const QString title = QStringLiteral("Statement of Account of %1").arg(s.student.fullName());
    QString html = heading(school, QStringLiteral("STATEMENT OF ACCOUNT"));
    html += QStringLiteral("<p>Student: <b>%1</b> (%2)<br>Guardian: %3<br>%4<br>As of %5</p>")
                .arg(esc(s.student.fullName()), esc(s.student.idNo), esc(s.student.guardian),
                     esc(period(s.yearName, s.gradeName, s.sectionName)),
                     esc(formats::longDate(s.asOf)));
    QList<QStringList> bills;
    // The previous balance uses the signed format, so a credit keeps its sign.
    for (const StatementBill& b : s.bills)
        bills << QStringList{
            formats::mmmDdYyyy(b.due.date()), b.fee.format(),  b.previousBalance.formatSigned(),
            b.currentBill.format(),           b.paid.format(), b.balance.format()};
    // The total row leaves the Previous Balance and Current Bill columns blank; only the fees,
    // payments and balance are summed.
    bills << QStringList{QStringLiteral("Total"), s.totalFees.format(), QString(), QString(),
                         s.totalPaid.format(),    s.balance.format()};
    // Columns 1 to 5 are right-aligned, and the total row is bold.
    html += table(
        {QStringLiteral("Due Date"), QStringLiteral("Fee"), QStringLiteral("Previous Balance"),
         QStringLiteral("Current Bill"), QStringLiteral("Paid"), QStringLiteral("Balance")},
        bills, {1, 2, 3, 4, 5}, {static_cast<int>(bills.size() - 1)});
    html += QStringLiteral("<p><b>Payments received</b></p>");
    // With no payments, a short line replaces the payments table.
    if (s.payments.isEmpty()) {
        html += QStringLiteral("<p>None recorded.</p>");
    } else {
        QList<QStringList> payments;
        for (const JournalEntry& e : s.payments)
            payments << QStringList{receiptNumber(e.receiptNo), dateTimeText(e.receivedAt),
                                    monthOf(e.dueDate), e.received.format(), e.note()};
        // Reversals and corrections included, the payments come to the bills' "Paid" total.
        payments << QStringList{QStringLiteral("Total"), QString(), QString(),
                                s.totalReceived.format(), QString()};
        html += table({QStringLiteral("Receipt"), QStringLiteral("Received"),
                       QStringLiteral("Bill of"), QStringLiteral("Amount"), QStringLiteral("Note")},
                      payments, {3}, {static_cast<int>(payments.size() - 1)});
    }
    // A blank line sets the amount due apart from the payments table; the rich text keeps no
    // margin given to that paragraph.
    html += QStringLiteral("<p>&nbsp;</p><p><b>Amount due as of %1: %2</b></p>")
                .arg(esc(formats::longDate(s.asOf)), esc(s.amountDue.format()));
    return job(title, html);
}

PrintJob outstandingJob(const Outstanding& o, const SchoolSettings& school, const QString& shown)
{
    const QString title =
        QStringLiteral("Outstanding Balances as of %1").arg(formats::longDate(o.asOf));
    // Painted row by row: a whole school's list runs to tens of thousands of rows.
    const auto report = headedReport(school, title);
    // The line saying which filters the list was made for appears only when one is given.
    if (!shown.isEmpty()) {
        report->addLine(shown);
        report->addSpace();
    }
    const QStringList header = {QStringLiteral("Student"),  QStringLiteral("No."),
                                QStringLiteral("Guardian"), QStringLiteral("Cell No."),
                                QStringLiteral("Overdue"),  QStringLiteral("Oldest Unpaid")};
    // A student owes on several periods, and many owe since the same month: each name and
    // month is written once and shared by the rows that show it.
    QVector<QString> fullNames(o.names.size());
    QHash<int, QString> months;
    const auto monthOfDate = [&months](const QDate& date) {
        // year × 12 + month gives each month its own key, since months run from 1 to 12.
        const int key = date.year() * 12 + date.month();
        auto found = months.constFind(key);
        if (found == months.cend())
            found = months.insert(key, formats::monthName(date.month()) + QLatin1Char(' ') +
                                           QString::number(date.year()));
        return *found;
    };
    // Each group gets a bold period line, a table of its students and a bold section total.
    for (const OutstandingGroup& g : o.groups) {
        report->addLine(period(g.yearName, g.gradeName, g.sectionName), PagedReport::Style::Bold);
        QList<QStringList> rows;
        rows.reserve(g.lines.size() + 1);
        for (const OutstandingLine& l : g.lines) {
            QString& name = fullNames[l.student];
            // A null entry means the name has not been built yet; once built, it is reused for
            // that student's other periods.
            if (name.isNull())
                name = o.student(l).fullName();
            rows << QStringList{name,
                                o.student(l).idNo,
                                o.student(l).guardian,
                                o.student(l).contactNo,
                                l.overdue.format(),
                                monthOfDate(l.oldestUnpaid)};
        }
        rows << QStringList{QStringLiteral("Total of the section"),
                            QString(),
                            QString(),
                            QString(),
                            g.total.format(),
                            QString()};
        report->addTable(header, rows, {25, 8, 18, 15, 16, 18}, {4},
                         {static_cast<int>(rows.size() - 1)});
        report->addSpace();
    }
    // When no group is left, a message is printed in place of the tables.
    if (o.groups.isEmpty()) {
        report->addLine(QStringLiteral("No student owes on a bill already due."));
        report->addSpace();
    }
    // o.students counts each student once, so "Overall: 1 student" can cover several rows.
    report->addLine(
        QStringLiteral("Overall: %1 %2, %3")
            .arg(formats::count(o.students),
                 o.students == 1 ? QStringLiteral("student") : QStringLiteral("students"),
                 o.total.format()),
        PagedReport::Style::Bold);
    return PrintJob{title, nullptr, {}, report};
}

}  // namespace paperwork
