#pragma once

#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PagedReport;
class PrintPages;
class QPrinter;
class QTextDocument;

// A document for paper: receipts, statements, lists. Its text is laid out on the pages of
// whatever printer it goes to, PDF files included.
struct PrintJob {
    // The document's name: in the print queue, as the PDF's title, in the preview's title.
    QString title;
    // Shared, since a preview repaints it and a test keeps it; it must have no parent object.
    std::shared_ptr<const QTextDocument> document;
    // The paper in millimetres, as wide and as high as the page is read (a receipt printer's
    // roll, A5 upright); empty for the printer's own paper and orientation.
    QSizeF paperMillimetres;
    // In place of the document, for a list that may run to thousands of rows: pages painted
    // row by row.
    std::shared_ptr<const PagedReport> report;

    // Hears now and then how much of a long job is printed, of how much; false stops it.
    using Progress = std::function<bool(int done, int total)>;

    QString plainText() const;
    // Puts the job's own paper, when it has one, on the printer.
    void choosePaper(QPrinter& printer) const;
    // The document (or the report) laid out on the job's paper (or, when it has none, on the
    // printer's), whatever a print dialog chose: the pages counted, none painted yet. The job's
    // document or report must outlast the pages.
    std::unique_ptr<PrintPages> layOut(QPrinter& printer) const;
    // Lays the job out as above and prints every page; false when the progress stopped it.
    bool printOn(QPrinter& printer, const Progress& progress = {}) const;
};

// Writes the job to a PDF file through the printer's own PDF output. Gives an empty text, or
// what kept the file from being written; a job the progress stopped leaves no file.
QString printToPdf(const PrintJob& job, const QString& path,
                   const PrintJob::Progress& progress = {});

// Message boxes and input boxes. Every one carries the title "Brenwick.". The file choosers
// and the print preview carry the caption or title they are given.
class Dialogs {
public:
    enum class Icon { Exclamation, Question, Information };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    static inline const QString Title = QStringLiteral("Brenwick.");

    virtual ~Dialogs() = default;
    virtual Answer message(const QString& text, Icon icon, Buttons buttons) = 0;
    // The answer typed; an empty text stands for Cancel as well as for a cleared box.
    virtual QString input(const QString& prompt, const QString& defaultAnswer) = 0;

    // The file chosen to be written, or an empty text when the choice was cancelled.
    // suggestedName may carry the folder to start in; filter is as "PDF files (*.pdf)", or
    // several file types apart by ";;", of which the suggested name's is chosen first; a name
    // chosen without an ending gets the chosen type's.
    virtual QString chooseSaveFile(const QString& caption, const QString& suggestedName,
                                   const QString& filter) = 0;
    // The existing file chosen to be read, or an empty text when the choice was cancelled.
    virtual QString chooseOpenFile(const QString& caption, const QString& folder,
                                   const QString& filter) = 0;
    // Shows the job as it will come out, from where the cashier may print it; true when it
    // was printed.
    virtual bool print(const PrintJob& job) = 0;

    // Who signs in to a database server.
    struct SignIn {
        QString user;
        QString password;
    };
    // Asks for the user name (filled in with `user`) and the password, typed unseen, of the
    // database server `where`; `refusal`, when not empty, says why the last try was turned
    // away. Nothing when cancelled. The answer is kept by no one but the caller.
    virtual std::optional<SignIn> signIn(const QString& where, const QString& user,
                                         const QString& refusal) = 0;

    void warn(const QString& text) { message(text, Icon::Exclamation, Buttons::Ok); }
    bool askYesNo(const QString& text)
    {
        return message(text, Icon::Question, Buttons::YesNo) == Answer::Yes;
    }
    void inform(const QString& text) { message(text, Icon::Information, Buttons::Ok); }
};
