#include "platform/qt_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include "platform/guarded_box.h"
#include "platform/paged_report.h"
#include "platform/print_pages.h"
#include "platform/print_preview.h"
#include "platform/sign_in_box.h"

namespace {

// A label breaks lines at the LF alone. Texts of several lines come joined by CR LF, and the
// record list's cells, which messages quote, break their lines with LF CR: each of these pairs
// is one line break, as is a CR or LF on its own.
QString forDisplay(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n')) {
            shown += ch;
            continue;
        }
        shown += QLatin1Char('\n');
        const QChar partner = ch == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
        if (i + 1 < text.size() && text.at(i + 1) == partner)
            ++i;
    }
    return shown;
}

QMessageBox::Icon boxIcon(Dialogs::Icon icon)
{
    switch (icon) {
        case Dialogs::Icon::Exclamation:
            return QMessageBox::Warning;
        case Dialogs::Icon::Question:
            return QMessageBox::Question;
        case Dialogs::Icon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The ending of the filter's first pattern: "pdf" for "PDF files (*.pdf)".
QString firstSuffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    return pattern.match(filter).captured(1);
}

}  // namespace

QString PrintJob::plainText() const
{
    return report ? report->plainText() : document ? document->toPlainText() : QString();
}

void PrintJob::choosePaper(QPrinter& printer) const
{
    if (paperMillimetres.isEmpty())
        return;
    // Both, and every time: a print dialog sets its printer's own paper and orientation.
    printer.setPageOrientation(paperMillimetres.width() > paperMillimetres.height()
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    printer.setPageSize(QPageSize(paperMillimetres, QPageSize::Millimeter));
}

namespace {

// A job with nothing to print.
class NoPages final : public PrintPages {
public:
    int count() const override { return 0; }
    void paint(QPainter&, int) const override {}
};

}  // namespace

std::unique_ptr<PrintPages> PrintJob::layOut(QPrinter& printer) const
{
    choosePaper(printer);
    if (report)
        return report->layOut(printer);
    if (document)
        return documentPages(*document, printer);
    return std::make_unique<NoPages>();
}

bool PrintJob::printOn(QPrinter& printer, const Progress& progress) const
{
    choosePaper(printer);
    // A report tells its progress row by row.
    if (report)
        return report->print(printer, progress);
    const std::unique_ptr<PrintPages> pages = layOut(printer);
    if (pages->count() == 0)
        return true;
    QPainter painter;
    if (!painter.begin(&printer))
        return true;  // nothing written, which the caller finds in the file
    for (int page = 0; page < pages->count(); ++page) {
        if (progress && !progress(page, pages->count())) {
            painter.end();
            return false;
        }
        if (page > 0)
            printer.newPage();
        pages->paint(painter, page);
    }
    painter.end();
    if (progress)
        progress(pages->count(), pages->count());
    return true;
}

QString printToPdf(const PrintJob& job, const QString& path, const PrintJob::Progress& progress)
{
    // The printer does not say when it cannot open its file, so the file is tried first and
    // the result read back.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("The file %1 could not be written: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    file.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(job.title);
    if (!job.printOn(printer, progress)) {
        QFile::remove(path);
        return QStringLiteral("The file %1 was not written: its printing was stopped.")
            .arg(QDir::toNativeSeparators(path));
    }
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF"))
        return QStringLiteral("The file %1 could not be written.")
            .arg(QDir::toNativeSeparators(path));
    return {};
}

Dialogs::Answer QtDialogs::message(const QString& text, Icon icon, Buttons buttons)
{
    const QMessageBox::StandardButtons standard =
        buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(boxIcon(icon), Title, forDisplay(text), standard, parent_);
    // Engine errors and names typed by the user are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::YesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    const int result = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDialogs::input(const QString& prompt, const QString& defaultAnswer)
{
    QInputDialog box(parent_);
    box.setWindowTitle(Title);
    box.setLabelText(forDisplay(prompt));
    box.setTextValue(defaultAnswer);
    // The answer is one line, however it was put in.
    if (auto* line = box.findChild<QLineEdit*>())
        guarded_box::guard(line);
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

std::optional<Dialogs::SignIn> QtDialogs::signIn(const QString& where, const QString& user,
                                                 const QString& refusal)
{
    SignInBox box(parent_, where, user, refusal);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return SignIn{box.user(), box.password()};
}

QString QtDialogs::chooseSaveFile(const QString& caption, const QString& suggestedName,
                                  const QString& filter)
{
    QFileDialog dialog(parent_, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QFileInfo suggested(suggestedName);
    // Of several file types, the one of the suggested name is chosen first; a name typed without
    // an ending gets that of the type chosen last.
    const QStringList types = filter.split(QStringLiteral(";;"));
    for (const QString& type : types)
        if (firstSuffix(type).compare(suggested.suffix(), Qt::CaseInsensitive) == 0)
            dialog.selectNameFilter(type);
    dialog.setDefaultSuffix(firstSuffix(dialog.selectedNameFilter()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& type) { dialog.setDefaultSuffix(firstSuffix(type)); });
    if (suggestedName.contains(QLatin1Char('/')) || suggestedName.contains(QLatin1Char('\\')))
        dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtDialogs::chooseOpenFile(const QString& caption, const QString& folder,
                                  const QString& filter)
{
    QFileDialog dialog(parent_, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool QtDialogs::print(const PrintJob& job)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.title);
    job.choosePaper(printer);
    PrintPreview preview(job, printer, parent_);
    return preview.exec() == QDialog::Accepted;
}
