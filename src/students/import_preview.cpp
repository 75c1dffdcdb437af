/*
 * Reads a CSV file into a table and lets the user choose which column feeds each student field
 * before importing the rows that pass. openFile rejects unreadable files, workbooks and empty
 * files, and loads the register's name keys. It then calls headerChosen, which refills every
 * column box and calls recheck; recheck runs the import check into check_, updates the counts and
 * buttons, and calls fillTable to redraw the rows. Changing a column box reruns recheck, toggling
 * the header box reruns headerChosen, and toggling the refused-only box reruns fillTable.
 * importRows writes all accepted rows in one call, and saveRefused writes the refused ones to a
 * file beside the source.
 */
#include "students/import_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/data_error.h"
#include "data/database.h"
#include "platform/csv.h"
#include "platform/dialogs.h"
#include "platform/look.h"
#include "platform/reported_write.h"
#include "students/student_fields.h"

namespace {

const QString WorkbookAnswer = QStringLiteral(
    "This file is a spreadsheet workbook, which cannot be read here.\r\n\r\nOpen it in the "
    "spreadsheet program, choose Save As, and save it as CSV (comma or semicolon separated, "
    "UTF-8 if it is offered); then import the CSV file.");

// Judged by the suffix, in any case, or by the first bytes; openFile passes the first 8, and a
// shorter file simply matches no start.
bool isWorkbook(const QString& path, const QByteArray& start)
{
    const QString ending = QFileInfo(path).suffix().toLower();
    const QStringList workbooks = {"xlsx", "xlsm", "xls", "ods"};
    // A workbook renamed to .csv is still a zip or an old binary workbook inside.
    return workbooks.contains(ending) || start.startsWith("PK\x03\x04") ||
           start.startsWith("\xD0\xCF\x11\xE0");
}

// Any separator other than a semicolon is reported as commas.
QString separatorName(QChar separator)
{
    return separator == QLatin1Char(';') ? QStringLiteral("semicolons") : QStringLiteral("commas");
}

}  // namespace

// Box f in columns_ stands for import field f; every other method relies on that order.
ImportPreview::ImportPreview(QWidget* parent, Dialogs& dialogs, QString databasePath)
    : QDialog(parent), dialogs_(dialogs), databasePath_(std::move(databasePath))
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(QStringLiteral("Import Students"));
    setWindowModality(Qt::WindowModal);
    setFont(look::verdana(9, true));
    auto* layout = new QVBoxLayout(this);
    source_ = new QLabel(this);
    source_->setObjectName(QStringLiteral("ImportSource"));
    source_->setWordWrap(true);
    layout->addWidget(source_);
    header_ = new QCheckBox(QStringLiteral("The first row names the columns"), this);
    header_->setObjectName(QStringLiteral("ImportHeader"));
    layout->addWidget(header_);
    auto* choices = new QFormLayout;
    for (int f = 0; f < students::ImportFieldCount; ++f) {
        auto* column = new QComboBox(this);
        column->setObjectName(QStringLiteral("ImportColumn_%1").arg(f));
        choices->addRow(students::importFieldLabel(f), column);
        columns_ << column;
        connect(column, &QComboBox::currentIndexChanged, this, &ImportPreview::recheck);
    }
    layout->addLayout(choices);
    refusedOnly_ = new QCheckBox(QStringLiteral("Show the refused rows only"), this);
    refusedOnly_->setObjectName(QStringLiteral("ImportRefusedOnly"));
    layout->addWidget(refusedOnly_);
    rows_ = new QTableWidget(this);
    rows_->setObjectName(QStringLiteral("ImportRows"));
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->verticalHeader()->hide();
    layout->addWidget(rows_, 1);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("ImportCounts"));
    layout->addWidget(counts_);
    auto* buttons = new QHBoxLayout;
    import_ = new QPushButton(this);
    import_->setObjectName(QStringLiteral("ImportGo"));
    saveRefused_ = new QPushButton(QStringLiteral("SAVE THE REFUSED ROWS..."), this);
    saveRefused_->setObjectName(QStringLiteral("ImportSaveRefused"));
    cancel_ = new QPushButton(QStringLiteral("CANCEL = ESC"), this);
    cancel_->setObjectName(QStringLiteral("ImportCancel"));
    // Without auto-default none of the buttons becomes the dialog's default, so Return in the
    // dialog does not start an import.
    for (QPushButton* button : {import_, saveRefused_, cancel_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(900, 600);

    connect(header_, &QCheckBox::toggled, this, &ImportPreview::headerChosen);
    connect(refusedOnly_, &QCheckBox::toggled, this, &ImportPreview::fillTable);
    connect(import_, &QPushButton::clicked, this, &ImportPreview::importRows);
    connect(saveRefused_, &QPushButton::clicked, this, &ImportPreview::saveRefused);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

bool ImportPreview::openFile(const QString& path)
{
    QFile file(path);
    // The whole file is read into memory before anything is parsed.
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs_.warn(QStringLiteral("The file %1 could not be read: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Checked before parsing, so a workbook's binary content never reaches the CSV reader.
    if (isWorkbook(path, bytes.left(8))) {
        dialogs_.warn(WorkbookAnswer);
        return false;
    }
    table_ = csv::read(bytes);
    if (table_.rows.isEmpty()) {
        dialogs_.warn(
            QStringLiteral("The file %1 holds no rows.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The name keys are loaded before the preview opens, since every check compares rows against
    // them; if this read fails, the dialog is not shown and path_ keeps its old value.
    const bool read = runReportedWrite(dialogs_, databasePath_, [this](const QSqlDatabase& db) {
        // A copied QSqlDatabase refers to the same connection.
        QSqlDatabase connection = db;
        registerKeys_ = students::registerNameKeys(connection);
    });
    if (!read)
        return false;
    path_ = path;
    source_->setText(QStringLiteral("%1\r\nRead as %2, fields separated by %3.")
                         .arg(QDir::toNativeSeparators(path), csv::describe(table_.encoding),
                              separatorName(table_.separator)));
    {
        // Blocking keeps setChecked from running headerChosen itself; it is then called exactly
        // once below, whether or not the check state changed.
        const QSignalBlocker quiet(header_);
        header_->setChecked(students::looksLikeHeader(table_.rows.front()));
    }
    headerChosen();
    // open() shows the dialog and returns at once, so true means the preview is showing, not that
    // anything was imported.
    open();
    return true;
}

void ImportPreview::headerChosen()
{
    // Width is the widest row's cell count, so every column that any row has can be chosen, even
    // when the header row is shorter.
    int width = 0;
    for (const QStringList& row : std::as_const(table_.rows))
        width = std::max(width, static_cast<int>(row.size()));
    const QStringList header = header_->isChecked() ? table_.rows.front() : QStringList();
    const students::ColumnChoice chosen =
        header_->isChecked() ? students::guessColumns(header) : students::columnsInOrder(width);
    for (int f = 0; f < columns_.size(); ++f) {
        // Blocked so that clearing and refilling does not run recheck for every box; it runs once
        // at the end.
        const QSignalBlocker quiet(columns_[f]);
        columns_[f]->clear();
        // Item 0 is "(none)", so item i is file column i-1: a choice of 2 selects "Column 3", and
        // a choice of -1 lands on "(none)".
        columns_[f]->addItem(QStringLiteral("(none)"));
        for (int c = 0; c < width; ++c) {
            // A header cell that is missing or blank shows as just "Column n".
            const QString name = header.value(c).simplified();
            columns_[f]->addItem(name.isEmpty()
                                     ? QStringLiteral("Column %1").arg(c + 1)
                                     : QStringLiteral("Column %1: %2").arg(c + 1).arg(name));
        }
        columns_[f]->setCurrentIndex(chosen[f] + 1);
    }
    recheck();
}

void ImportPreview::recheck()
{
    students::ColumnChoice columns;
    // The reverse of the mapping in headerChosen: "(none)" gives -1.
    for (int f = 0; f < columns_.size(); ++f)
        columns[f] = columns_[f]->currentIndex() - 1;
    const bool header = header_->isChecked();
    // With a header, the first row is left out and numbering starts at 2, so table_.rows[1] is
    // reported as file row 2.
    check_ = students::checkImport(header ? table_.rows.mid(1) : table_.rows, columns,
                                   registerKeys_, header ? 2 : 1);
    const int accepted = check_.accepted();
    // Everything the check does not accept counts as refused.
    const int refused = static_cast<int>(check_.rows.size()) - accepted;
    counts_->setText(QStringLiteral("%1 of %2 rows can be imported; %3 refused.")
                         .arg(accepted)
                         .arg(check_.rows.size())
                         .arg(refused));
    import_->setText(accepted == 1 ? QStringLiteral("IMPORT 1 STUDENT")
                                   : QStringLiteral("IMPORT %1 STUDENTS").arg(accepted));
    // Each button is usable only when it has rows to act on.
    import_->setEnabled(accepted > 0);
    saveRefused_->setEnabled(refused > 0);
    fillTable();
}

void ImportPreview::fillTable()
{
    QStringList captions = {QStringLiteral("Row")};
    for (int f = 0; f < students::ImportFieldCount; ++f)
        captions << students::importFieldLabel(f);
    captions << QStringLiteral("Refused because");
    // Clears items and header labels alike, so the table is rebuilt from scratch each time.
    rows_->clear();
    rows_->setColumnCount(static_cast<int>(captions.size()));
    rows_->setHorizontalHeaderLabels(captions);
    // Pointers into check_.rows; they are used only within this call, before check_ can change.
    QVector<const students::ImportRow*> shown;
    for (const students::ImportRow& row : std::as_const(check_.rows)) {
        // The limit counts rows after the filter, so with refused-only on, the first 200 refused
        // rows are shown even when they lie far down the file.
        if (shown.size() >= ShownRows)
            break;
        if (!refusedOnly_->isChecked() || !row.refusal.isEmpty())
            shown << &row;
    }
    rows_->setRowCount(static_cast<int>(shown.size()));
    for (int r = 0; r < shown.size(); ++r) {
        const students::ImportRow& row = *shown[r];
        const StudentFields& s = row.fields;
        const QStringList texts = {QString::number(row.fileRow),
                                   s.lastName,
                                   s.firstName,
                                   s.middleName,
                                   s.parentName,
                                   s.contactNo,
                                   s.gender,
                                   row.refusal};
        for (int c = 0; c < texts.size(); ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            // Every cell of a refused row is tinted, not just its reason.
            if (!row.refusal.isEmpty())
                cell->setBackground(QColor(0xFF, 0xD0, 0xD0));
            rows_->setItem(r, c, cell);
        }
    }
    rows_->resizeColumnsToContents();
}

void ImportPreview::importRows()
{
    // Only the rows that passed, in the file's order.
    const QVector<StudentFields> accepted = check_.acceptedFields();
    if (accepted.isEmpty())
        return;
    StudentRegister::ManyResult result;
    // All accepted rows go to addMany in one call; result is filled only when the write runs.
    const bool written = runReportedWrite(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
        result = StudentRegister(db).addMany(accepted);
    });
    // A failed write leaves the dialog open and unchanged.
    if (!written)
        return;
    switch (result.outcome) {
        case StudentRegister::Outcome::Saved:
            // The dialog is closed before imported is emitted.
            accept();
            emit imported(result.idNos, accepted);
            return;
        case StudentRegister::Outcome::DuplicateName: {
            // firstDuplicate indexes the accepted rows, not the file's rows.
            const StudentFields& s = accepted[result.firstDuplicate];
            dialogs_.warn(students::duplicateNameMessage(s.lastName, s.firstName, s.middleName) +
                          QStringLiteral("\r\n\r\nNothing was imported. The rows are checked "
                                         "again against the students recorded meanwhile."));
            // Reloaded so that the recheck below refuses rows whose names clash with students
            // recorded since the preview opened.
            runReportedWrite(dialogs_, databasePath_, [this](const QSqlDatabase& db) {
                QSqlDatabase connection = db;
                registerKeys_ = students::registerNameKeys(connection);
            });
            recheck();
            return;
        }
        case StudentRegister::Outcome::RegisterFull:
            dialogs_.warn(
                QStringLiteral("Error: The limit of 999,999 student records is "
                               "reached.\r\n\r\nNothing was imported."));
            return;
    }
}

void ImportPreview::saveRefused()
{
    const QFileInfo source(path_);
    // Suggests a name beside the source: for "class.csv" it is "class refused.csv" in the same
    // folder.
    const QString suggested =
        source.dir().filePath(source.completeBaseName() + QStringLiteral(" refused.csv"));
    const QString target = dialogs_.chooseSaveFile(QStringLiteral("Save the Refused Rows"),
                                                   suggested, QStringLiteral("CSV files (*.csv)"));
    // An empty target means the choice was cancelled.
    if (target.isEmpty())
        return;
    const bool header = header_->isChecked();
    // The header row, when there is one, is passed apart from the data rows, which line up with
    // check_.rows.
    const QByteArray report =
        students::refusedRowsReport(header ? table_.rows.front() : QStringList(),
                                    header ? table_.rows.mid(1) : table_.rows, check_);
    // csv::save gives an error text, which is empty on success.
    const QString error = csv::save(target, report);
    if (!error.isEmpty()) {
        dialogs_.warn(error);
        return;
    }
    // The same refused count that recheck showed.
    const int refused = static_cast<int>(check_.rows.size()) - check_.accepted();
    dialogs_.inform(QStringLiteral("%1 refused rows saved to %2.")
                        .arg(refused)
                        .arg(QDir::toNativeSeparators(target)));
}
