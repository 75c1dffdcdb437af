// The file choosers and printing: the real dialogs driven as a person would, the PDF that the
// printer path writes read back with the poppler tools, and the scripted double that stands
// in for both in the window's tests.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/paged_report.h"
#include "platform/print_preview.h"
#include "platform/qt_dialogs.h"
#include "scripted_dialogs.h"

namespace {

// Builds a job whose document is a heading with the title and then one paragraph per line; each
// piece is HTML-escaped, so a line holding "<" or "&" prints as text rather than as markup.
PrintJob receipt(const QString& title, const QStringList& lines)
{
    auto document = std::make_shared<QTextDocument>();
    QString html = QStringLiteral("<h2>%1</h2>").arg(title.toHtmlEscaped());
    for (const QString& line : lines)
        html += QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped());
    document->setHtml(html);
    // The fourth field is left empty here; the table tests leave the document null and pass a
    // PagedReport in that place instead.
    return PrintJob{title, document, {}, {}};
}

// Numbers the lines from 1 to count, so each line is distinct and a test can find the first and
// last after printing; 120 of them are expected to run past one page.
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Bill %1 of DELA CRUZ, JUAN: 1,500.00").arg(i);
    return lines;
}

// The output of one of the poppler tools on a PDF file.
QString poppler(const QString& tool, const QStringList& arguments)
{
    // A missing tool gives an empty string, the same as a failed run, so callers see no text
    // rather than an error; tests that need the tools check havePoppler first and skip.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return QString();
    QProcess process;
    process.start(tool, arguments);
    // Waits at most 30 seconds; a timeout or a nonzero exit code also gives an empty string, and
    // standard error is never read.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of a PDF file, its ligatures ("ffi" drawn as one glyph) spelt out.
QString pdfText(const QString& pdf)
{
    // "-layout" keeps each table row's cells on one line, and "-" sends the text to standard
    // output; form KC folds compatibility characters such as a single ligature glyph into plain
    // letters, so contains() can match ordinary words.
    return poppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC);
}

QString pdfInfo(const QString& pdf, const QString& field)
{
    // pdfinfo prints lines of the form "Field: value"; for field "Pages", a line "Pages:
    // 3" matches on "Pages:" and gives "3" once trimmed. A field name with a space, such as "Page
    // size", works the same way because the whole prefix is compared.
    for (const QString& line : poppler(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return QString();
}

// Both tools must be found; a test that needs either one skips when this is false.
bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// Once a modal dialog of type T is up, hands it to `act`, which works it as a person would
// and closes it. A dialog that does not come is noted in `seen`; a modal dialog that still
// stands ten seconds after the start is rejected, so that a test fails rather than hangs.
template <class T>
void whenShown(bool* seen, std::function<void(T*)> act)
{
    *seen = false;
    // Parented to qApp, so the timer outlives the calling test's stack frame. The lambda copies
    // `act` and the pointer `seen`, so whatever `act` captures by reference, and `seen` itself,
    // must stay alive until a dialog appears. Polling is needed because the caller is blocked in
    // exec() or in the dialog's own event loop, and this check runs inside that loop.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        // The active modal widget may be of another type, or not yet visible; only a visible T is
        // handed to `act`.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before `act` runs, so each call handles exactly one dialog. deleteLater is used
        // because the timer is still emitting the signal that is running this lambda.
        poll->stop();
        poll->deleteLater();
        *seen = true;
        act(dialog);
    });
    poll->start(10);
    // The watchdog holds a QPointer because the poll timer may already have deleted itself by the
    // time it fires. It runs even after the dialog was handled, and then rejects whatever QDialog
    // is modal at that moment, of any type.
    QTimer::singleShot(10000, qApp, [poll = QPointer<QTimer>(poll)] {
        if (poll) {
            poll->stop();
            poll->deleteLater();
        }
        if (auto* stuck = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            stuck->reject();
    });
}

// Depends on the widget-based Qt file dialog, whose name box has the object name "fileNameEdit";
// with a native dialog nothing is found. QVERIFY then returns only from this helper, but the
// failure is still recorded for the running test.
void typeFileName(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, name);
    // Return accepts the dialog with the typed name, as a person pressing Enter would.
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

// QtTest runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name, which reads them with QFETCH.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void printToPdfWritesTheDocument_data();
    void printToPdfWritesTheDocument();
    void printToPdfReportsAFileItCannotWrite();
    void theJobsPaperOutlastsThePrintDialog_data();
    void theJobsPaperOutlastsThePrintDialog();
    void paintedTablesRunOverPagesWithTheirHeaders();
    void aLongPrintTellsItsProgressAndCanBeStopped();
    void scriptedPrintsKeepTheJobAndItsPaper();
    void scriptedFileChoosersAnswerInOrder();
    void saveChooserGivesTheNameWithTheFiltersEnding();
    void saveChooserCancelledGivesNothing();
    void openChooserGivesAnExistingFile();
    void previewShowsTheJobsPages();
    void previewPaintsOnlyThePagesLookedAt();
    void inputBoxTakesAPastedAnswerOnOneLine();
};

void TestDialogs::printToPdfWritesTheDocument_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("severalPages");
    QTest::newRow("receipt") << QStringList{QStringLiteral("Received from ROSA REYES"),
                                            QStringLiteral("Amount: 1,500.00")}
                             << false;
    // Laid out on pages, not cut off at the first.
    QTest::newRow("statement over pages") << numberedLines(120) << true;
}

// Checks the PDF's text, its title metadata and its page count. An empty string from printToPdf
// stands for success; a failure string naming the path is checked in other tests.
void TestDialogs::printToPdfWritesTheDocument()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, severalPages);
    if (!havePoppler())
        QSKIP("pdftotext and pdfinfo (poppler-utils, installed by scripts/setup) are missing");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    const PrintJob job = receipt(QStringLiteral("Official Receipt 000123"), lines);

    QCOMPARE(printToPdf(job, pdf), QString());

    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Official Receipt 000123")));
    // On failure QVERIFY2 prints the whole extracted text, so a missing line can be seen in
    // context.
    QVERIFY2(text.contains(lines.first()), qPrintable(text));
    QVERIFY2(text.contains(lines.last()), qPrintable(text));
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Title")), job.title);
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
    QVERIFY(pages >= 1);
    // The two-line receipt must fit on one page, and the 120-line statement must run past it.
    QCOMPARE(pages > 1, severalPages);
}

void TestDialogs::theJobsPaperOutlastsThePrintDialog_data()
{
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<bool>("landscapeBefore");
    QTest::newRow("receipt roll") << QSizeF(80, 150) << false;
    QTest::newRow("receipt roll, printer left lying") << QSizeF(80, 150) << true;
    QTest::newRow("A5") << QSizeF(148, 210) << false;
    QTest::newRow("A5, printer left lying") << QSizeF(148, 210) << true;
}

// Whether or not the printer was turned to landscape before the dialog, the written page must
// carry the job's own paper size, in portrait.
void TestDialogs::theJobsPaperOutlastsThePrintDialog()
{
    QFETCH(QSizeF, paper);
    QFETCH(bool, landscapeBefore);
    if (!havePoppler())
        QSKIP("pdfinfo (poppler-utils, installed by scripts/setup) is missing");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    PrintJob job = receipt(QStringLiteral("Receipt 000001"), {QStringLiteral("Amount: 500.00")});
    job.paperMillimetres = paper;

    // The printer as the print dialog hands it back: its own paper (and the orientation a
    // cashier chose for something else), writing a PDF file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The printer starts on the job's paper; the landscape turn that follows stands for an
    // orientation chosen earlier for other printing.
    job.choosePaper(printer);
    if (landscapeBefore)
        printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer);
    bool seen = false;
    // Registered before exec(), which blocks until the dialog closes; the polling timer then
    // accepts the dialog from inside its event loop.
    whenShown<QPrintDialog>(&seen, [](QPrintDialog* shown) { shown->accept(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(seen);
    printer.setOutputFileName(pdf);

    // Printed as the preview prints it, once the dialog is closed.
    QVERIFY(job.printOn(printer));
    // pdfinfo reports a size such as "226.77 x 425.2 pts"; split on spaces, that puts the width at
    // index 0 and the height at index 2.
    const QStringList size = pdfInfo(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
    QVERIFY2(size.size() >= 3, qPrintable(size.join(' ')));
    // One point is 1/72 inch, or 25.4/72 ≈ 0.3528 mm; for the receipt roll, 226.77 × 0.3528 ≈ 80.0
    // mm and 425.2 × 0.3528 ≈ 150.0 mm. The 0.5 mm margin absorbs pdfinfo's rounding.
    const double toMm = 25.4 / 72;
    QVERIFY2(qAbs(size[0].toDouble() * toMm - paper.width()) < 0.5, qPrintable(size.join(' ')));
    QVERIFY2(qAbs(size[2].toDouble() * toMm - paper.height()) < 0.5, qPrintable(size.join(' ')));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Amount: 500.00")));
}

// Prints a report with a 151-row table to PDF and requires at least three pages, the table's
// header repeated on each page, and every row present exactly once and in order.
void TestDialogs::paintedTablesRunOverPagesWithTheirHeaders()
{
    if (!havePoppler())
        QSKIP("pdftotext and pdfinfo (poppler-utils, installed by scripts/setup) are missing");
    auto report = std::make_shared<PagedReport>();
    report->addCentred(QStringLiteral("SAN ISIDRO ACADEMY"), PagedReport::Style::Title);
    report->addLine(QStringLiteral("SECTION 1"), PagedReport::Style::Bold);
    QList<QStringList> rows;
    // The numbers are zero-padded to three digits, so 7 becomes "STUDENT 007", and no row label is
    // a substring of another ("STUDENT 1" would be found inside "STUDENT 10").
    for (int i = 1; i <= 150; ++i)
        rows << QStringList{QStringLiteral("STUDENT %1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("%1.00").arg(i)};
    // A name wider than its column goes on in the lines below, within the column.
    rows << QStringList{QStringLiteral("DELA CRUZ Y SANTOS DE LOS REYES, MARIA CONCEPCION "
                                       "ESPERANZA ÑIÑO"),
                        QStringLiteral("9.00")};
    report->addTable({QStringLiteral("Student"), QStringLiteral("Overdue")}, rows, {1, 1}, {1});
    report->addLine(QStringLiteral("Overall: 151 students"), PagedReport::Style::Bold);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printToPdf(PrintJob{QStringLiteral("Outstanding"), nullptr, {}, report}, pdf),
             QString());

    const QString text = pdfText(pdf);
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Every page's table starts with its header, and every row is there once, in order.
    QCOMPARE(text.count(QStringLiteral("Student")), pages);
    // Each row must be found after the previous one, which proves order; the first row also lies
    // after the title and header, so it exceeds the starting 0.
    qsizetype at = 0;
    for (int i = 1; i <= 150; ++i) {
        const QString row = QStringLiteral("STUDENT %1").arg(i, 3, 10, QLatin1Char('0'));
        QCOMPARE(text.count(row), 1);
        const qsizetype found = text.indexOf(row);
        QVERIFY2(found > at, qPrintable(row));
        at = found;
    }
    // simplified() turns line breaks and layout padding into single spaces, so a name wrapped onto
    // the lines below reads as consecutive words.
    const QString words = text.simplified();
    for (const QString& word : {QStringLiteral("CONCEPCION"), QStringLiteral("ESPERANZA ÑIÑO"),
                                QStringLiteral("Overall: 151 students")})
        QVERIFY2(words.contains(word), qPrintable(word));
    // The plain-text form of the report separates a row's cells with a tab.
    QVERIFY(PrintJob({QStringLiteral("Outstanding"), nullptr, {}, report})
                .plainText()
                .contains(QStringLiteral("STUDENT 150\t150.00")));
}

// Prints a 1000-row table twice: once with a progress callback that always returns true, then with
// one that stops the print part way.
void TestDialogs::aLongPrintTellsItsProgressAndCanBeStopped()
{
    auto report = std::make_shared<PagedReport>();
    QList<QStringList> rows;
    for (int i = 1; i <= 1000; ++i)
        rows << QStringList{QStringLiteral("STUDENT %1").arg(i), QStringLiteral("1.00")};
    report->addTable({QStringLiteral("Student"), QStringLiteral("Overdue")}, rows, {3, 1}, {1});
    const PrintJob job{QStringLiteral("Outstanding"), nullptr, {}, report};
    QTemporaryDir dir;

    // Heard from start to end, in order.
    QList<std::pair<int, int>> heard;
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    QCOMPARE(printToPdf(job, whole,
                        [&heard](int done, int total) {
                            heard.append({done, total});
                            return true;
                        }),
             QString());
    QVERIFY(QFileInfo(whole).size() > 0);
    QVERIFY(heard.size() >= 4);
    // The callback gets (done, total): the first report must be (0, 1000), the last (1000, 1000),
    // and done must rise strictly in between, with at least four reports overall.
    QCOMPARE(heard.first(), std::make_pair(0, 1000));
    QCOMPARE(heard.last(), std::make_pair(1000, 1000));
    for (qsizetype i = 1; i < heard.size(); ++i)
        QVERIFY(heard[i].first > heard[i - 1].first);

    // Stopped part of the way: no file, and the path in the answer.
    const QString stopped = dir.filePath(QStringLiteral("stopped.pdf"));
    int asked = 0;
    // Returning false stops the print. The count of 3 requires two reports below 300 (the first
    // being 0) and a third at 300 or above, after which no more calls come.
    const QString error = printToPdf(job, stopped, [&asked](int done, int) {
        ++asked;
        return done < 300;
    });
    // The error names the path with native separators, and no partial file may be left behind.
    QVERIFY2(error.contains(QDir::toNativeSeparators(stopped)), qPrintable(error));
    QVERIFY(!QFileInfo::exists(stopped));
    QCOMPARE(asked, 3);
}

// A path under a regular file can never become a folder, so creating the PDF there must fail
// whatever the user's rights.
void TestDialogs::printToPdfReportsAFileItCannotWrite()
{
    // A folder below a plain file can be made by nobody, root included.
    QTemporaryFile plain;
    // The file has to be opened so that it exists on disk and has a name.
    QVERIFY(plain.open());
    const QString pdf = plain.fileName() + QStringLiteral("/receipt.pdf");
    const QString error = printToPdf(receipt(QStringLiteral("Receipt"), {}), pdf);
    QVERIFY(error.contains(QDir::toNativeSeparators(pdf)));
    QVERIFY(!QFileInfo::exists(pdf));
}

// The double answers print calls from a queue, true meaning printed; a printed job goes to the
// folder as a numbered PDF, and a call made after the queue is empty is flagged as running dry.
void TestDialogs::scriptedPrintsKeepTheJobAndItsPaper()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.printToFolder(dir.path());
    dialogs.queuePrint(true);
    dialogs.queuePrint(false);
    {
        // The caller lets go of its job once printed; the double keeps the document.
        QVERIFY(dialogs.print(receipt(QStringLiteral("Receipt 1"), {QStringLiteral("PAID")})));
        QVERIFY(!dialogs.print(receipt(QStringLiteral("Receipt 2"), {QStringLiteral("VOID")})));
    }
    QVERIFY(!dialogs.ranDry());
    QVERIFY(!dialogs.print(receipt(QStringLiteral("Receipt 3"), {})));
    QVERIFY(dialogs.ranDry());

    const QList<ScriptedDialogs::Call> prints = dialogs.callsOf(ScriptedDialogs::Kind::Print);
    // All three calls are recorded, including the one that ran dry.
    QCOMPARE(prints.size(), 3);
    QCOMPARE(prints[0].text, QStringLiteral("Receipt 1"));
    QVERIFY(prints[0].printed);
    QVERIFY(prints[0].job.plainText().contains(QStringLiteral("PAID")));
    QVERIFY(prints[1].job.plainText().contains(QStringLiteral("VOID")));
    // Only paper that was printed exists as a PDF.
    QCOMPARE(prints[0].pdf, dir.filePath(QStringLiteral("1.pdf")));
    QVERIFY(QFileInfo(prints[0].pdf).size() > 0);
    QVERIFY(prints[1].pdf.isEmpty() && !prints[1].printed);
    QVERIFY(prints[2].ranDry && prints[2].pdf.isEmpty());
    // Only the printed job wrote a file; the refused call and the dry one left nothing in the
    // folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("1.pdf")});
    if (havePoppler())
        QVERIFY(pdfText(prints[0].pdf).contains(QStringLiteral("PAID")));
}

// Save and open choosers draw from one shared queue of answers, and an empty string stands for a
// cancelled chooser.
void TestDialogs::scriptedFileChoosersAnswerInOrder()
{
    ScriptedDialogs dialogs;
    dialogs.queueFile(QStringLiteral("/backups/MainData 2024-07-15.MDB"));
    dialogs.queueFile(QString());  // the cashier cancels
    QCOMPARE(dialogs.chooseSaveFile(QStringLiteral("Back Up"), QStringLiteral("MainData.MDB"),
                                    QStringLiteral("Databases (*.MDB)")),
             QStringLiteral("/backups/MainData 2024-07-15.MDB"));
    QCOMPARE(dialogs.chooseOpenFile(QStringLiteral("Restore"), QStringLiteral("/backups"),
                                    QStringLiteral("Databases (*.MDB)")),
             QString());
    // Two answers were queued and two were used, so the queue is empty but has not yet run dry.
    QVERIFY(!dialogs.ranDry());
    QCOMPARE(dialogs.chooseSaveFile(QStringLiteral("Export"), QStringLiteral("list.csv"),
                                    QStringLiteral("CSV files (*.csv)")),
             QString());
    // The third chooser had no answer left: it gets an empty string and sets the ran-dry flag.
    QVERIFY(dialogs.ranDry());

    // Each call records its kind, its caption as text, the suggested name or folder as
    // defaultAnswer, and its filter.
    QCOMPARE(dialogs.calls.size(), 3);
    const ScriptedDialogs::Call& save = dialogs.calls[0];
    QCOMPARE(save.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(save.text, QStringLiteral("Back Up"));
    QCOMPARE(save.defaultAnswer, QStringLiteral("MainData.MDB"));
    QCOMPARE(save.filter, QStringLiteral("Databases (*.MDB)"));
    QCOMPARE(dialogs.calls[1].kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(dialogs.calls[1].defaultAnswer, QStringLiteral("/backups"));
    QVERIFY(!dialogs.calls[1].ranDry);
    QVERIFY(dialogs.calls[2].ranDry);
    // File choosers are no message boxes.
    QVERIFY(dialogs.messages().isEmpty() && dialogs.prompts().isEmpty());
}

// Drives the real save chooser: the name typed without an ending comes back with the filter's
// ".pdf" added, in the folder of the suggested path.
void TestDialogs::saveChooserGivesTheNameWithTheFiltersEnding()
{
    QTemporaryDir dir;
    QtDialogs dialogs;
    bool seen = false;
    QString caption;
    whenShown<QFileDialog>(&seen, [&caption](QFileDialog* dialog) {
        caption = dialog->windowTitle();
        typeFileName(dialog, QStringLiteral("receipt 7"));
    });
    const QString chosen = dialogs.chooseSaveFile(
        QStringLiteral("Save the Receipt"), dir.filePath(QStringLiteral("receipt 000123.pdf")),
        QStringLiteral("PDF files (*.pdf)"));
    QVERIFY(seen);
    QCOMPARE(caption, QStringLiteral("Save the Receipt"));
    QCOMPARE(chosen, dir.filePath(QStringLiteral("receipt 7.pdf")));
}

void TestDialogs::saveChooserCancelledGivesNothing()
{
    QTemporaryDir dir;
    QtDialogs dialogs;
    bool seen = false;
    QString offered;
    // The suggested path must open as its folder with its bare file name in the name box; Escape
    // then cancels the chooser.
    whenShown<QFileDialog>(&seen, [&offered](QFileDialog* dialog) {
        // The suggested name stands ready in its folder.
        offered = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text() +
                  QLatin1Char('@') + dialog->directory().absolutePath();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    const QString chosen =
        dialogs.chooseSaveFile(QStringLiteral("Export"), dir.filePath(QStringLiteral("list.csv")),
                               QStringLiteral("CSV files (*.csv)"));
    QVERIFY(seen);
    // Both sides go through absolutePath, so the folder text is compared in a single form.
    QCOMPARE(offered, QStringLiteral("list.csv@") + QDir(dir.path()).absolutePath());
    QCOMPARE(chosen, QString());
}

void TestDialogs::openChooserGivesAnExistingFile()
{
    QTemporaryDir dir;
    // An empty file is created first, so a backup of that name exists for the open chooser to
    // take.
    QFile backup(dir.filePath(QStringLiteral("MainData 2024-07-15.MDB")));
    QVERIFY(backup.open(QIODevice::WriteOnly));
    backup.close();
    QtDialogs dialogs;
    bool seen = false;
    whenShown<QFileDialog>(&seen, [](QFileDialog* dialog) {
        typeFileName(dialog, QStringLiteral("MainData 2024-07-15.MDB"));
    });
    const QString chosen = dialogs.chooseOpenFile(QStringLiteral("Restore"), dir.path(),
                                                  QStringLiteral("Databases (*.MDB)"));
    QVERIFY(seen);
    // fileName() returns the full path QFile was given, which is the path the chooser must return.
    QCOMPARE(chosen, backup.fileName());
}

void TestDialogs::previewShowsTheJobsPages()
{
    if (!havePoppler())
        QSKIP("pdfinfo (poppler-utils, installed by scripts/setup) is missing");
    QTemporaryDir dir;
    const PrintJob job = receipt(QStringLiteral("Statement of Account"), numberedLines(120));
    const QString pdf = dir.filePath(QStringLiteral("statement.pdf"));
    // Printing the job to PDF first gives the page count that the preview must match.
    QCOMPARE(printToPdf(job, pdf), QString());

    QtDialogs dialogs;
    bool seen = false;
    int previewPages = -1;
    QString title;
    whenShown<PrintPreview>(&seen, [&](PrintPreview* preview) {
        title = preview->windowTitle();
        previewPages = preview->pageCount();
        preview->reject();  // closed without printing
    });
    // The preview is closed with reject, so print reports that nothing was printed.
    QVERIFY(!dialogs.print(job));
    QVERIFY(seen);
    QCOMPARE(title, job.title);
    // The preview lays the job out itself: as many pages as its PDF.
    QCOMPARE(previewPages, pdfInfo(pdf, QStringLiteral("Pages")).toInt());
    QVERIFY(previewPages > 1);
}

// A list of many pages: the preview counts as many as printing writes, paints the first and
// those gone to, not the ones between, and Esc closes it unprinted.
void TestDialogs::previewPaintsOnlyThePagesLookedAt()
{
    if (!havePoppler())
        QSKIP("pdfinfo (poppler-utils, installed by scripts/setup) is missing");
    auto report = std::make_shared<PagedReport>();
    report->addCentred(QStringLiteral("SAN ISIDRO ACADEMY"), PagedReport::Style::Title);
    for (int section = 1; section <= 4; ++section) {
        report->addLine(QStringLiteral("SECTION %1").arg(section), PagedReport::Style::Bold);
        QList<QStringList> rows;
        for (int i = 1; i <= 400; ++i)
            rows << QStringList{
                // Every fifth name runs over its column, onto a second line.
                i % 5 == 0 ? QStringLiteral("DELA CRUZ Y SANTOS DE LOS REYES, MARIA CONCEPCION "
                                            "%1")
                                 .arg(i)
                           : QStringLiteral("STUDENT %1-%2").arg(section).arg(i),
                QStringLiteral("%1.00").arg(i)};
        // 4 sections of 400 rows each, with every fifth name wrapped onto a second line, must
        // print to more than 30 pages.
        report->addTable({QStringLiteral("Student"), QStringLiteral("Overdue")}, rows, {3, 1},
                         {1}, {int(rows.size() - 1)});
        report->addSpace();
    }
    const PrintJob job{QStringLiteral("Outstanding"), nullptr, {}, report};
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printToPdf(job, pdf), QString());
    const int printed = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
    QVERIFY2(printed > 30, qPrintable(QString::number(printed)));

    QtDialogs dialogs;
    bool seen = false;
    int pages = -1, paintedFirst = -1, paintedLast = -1, shownLast = -1;
    whenShown<PrintPreview>(&seen, [&](PrintPreview* preview) {
        // grab() renders the widget into a pixmap, which makes it paint as the screen would
        // without needing to be seen.
        preview->grab();  // painted as the screen would paint it
        paintedFirst = preview->pagesPainted();
        // The page count is read only after countAll, and it is compared with the printed count;
        // the paint count before that covers only the opening view.
        preview->countAll();
        pages = preview->pageCount();
        preview->showPage(pages - 1);
        preview->grab();
        paintedLast = preview->pagesPainted();
        shownLast = preview->currentPage();
        // The key goes to the focused child when there is one, since key events are delivered to a
        // specific widget.
        QTest::keyClick(preview->focusWidget() ? preview->focusWidget() : preview, Qt::Key_Escape);
    });
    QVERIFY(!dialogs.print(job));
    QVERIFY(seen);
    QCOMPARE(pages, printed);
    // The first page, and the one below it when the view has room for a part of it.
    QVERIFY2(paintedFirst >= 1 && paintedFirst <= 2, qPrintable(QString::number(paintedFirst)));
    QCOMPARE(shownLast, printed - 1);
    // Going to the last page may paint one or two more pages, but never the dozens of pages in
    // between.
    QVERIFY2(paintedLast > paintedFirst && paintedLast <= paintedFirst + 2,
             qPrintable(QString::number(paintedLast)));
}

// The prompt's "\r\n" pairs must reach the label as "\n". The box opens showing the default
// "0.00"; the pasted text replaces it through the selection and must come back on one line.
void TestDialogs::inputBoxTakesAPastedAnswerOnOneLine()
{
    QtDialogs dialogs;
    bool seen = false;
    QString title, label, shown;
    whenShown<QInputDialog>(&seen, [&](QInputDialog* box) {
        title = box->windowTitle();
        label = box->labelText();
        auto* line = box->findChild<QLineEdit*>();
        QVERIFY(line);
        shown = line->text();
        line->selectAll();
        // The pasted text ends in a CR LF and a tab; those three characters must come back as the
        // two trailing spaces of the expected answer.
        QGuiApplication::clipboard()->setText(QStringLiteral("1,500.00\r\n\t"));
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Return);
    });
    const QString answer = dialogs.input(
        QStringLiteral("Enter NEW Payment Received:\r\n\r\nAmount"), QStringLiteral("0.00"));
    QVERIFY(seen);
    // The window title is a fixed caption, not taken from the prompt.
    QCOMPARE(title, QStringLiteral("Brenwick."));
    QCOMPARE(label, QStringLiteral("Enter NEW Payment Received:\n\nAmount"));
    QCOMPARE(shown, QStringLiteral("0.00"));
    QCOMPARE(answer, QStringLiteral("1,500.00  "));

    // Cancel gives no answer.
    whenShown<QInputDialog>(&seen, [](QInputDialog* box) { box->reject(); });
    QCOMPARE(dialogs.input(QStringLiteral("Enter NEW Scholastic Fee:"), QStringLiteral("1.00")),
             QString());
    QVERIFY(seen);
}

// QTEST_MAIN creates the QApplication that the dialogs need and runs every test slot; the moc
// output is included because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
