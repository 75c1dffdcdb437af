/*
 * Shows the record of changes in a read-only table, narrowed by a day (or every day), a student
 * number and a cashier, and exports every row that matches. open() fills the cashier list from the
 * database and resets the boxes with their signals blocked, then calls reload() once; after that,
 * each filter box's change signal calls reload(). reload() and exportCsv() build the same filter
 * through filter(), and each opens a fresh connection for every read. The table shows at most
 * ShownRows rows, while the export reads with no limit. The model is handed a pointer to rows_, so
 * rows_ is replaced only while the model is detached.
 */
#include "paperwork/change_record_view.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/data_error.h"
#include "data/database.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "platform/dialogs.h"
#include "platform/entry_table_model.h"
#include "platform/formats.h"
#include "platform/reported_write.h"
#include "platform/sheet.h"

namespace {

// Always the cashier box's first entry; filter() treats index 0 as no cashier filter, so this text
// never reaches a query.
const QString Everybody = QStringLiteral("(everybody)");

}  // namespace

// One cell of a row as the table shows it.
static QString changeCellText(const paperwork::ChangeEntry& e, int column)
{
    // The cases follow the header order given in ChangeRowsModel's constructor.
    switch (column) {
        case 0:
            return formats::dateTime12(e.changedAt);
        case 1:
            return e.changedBy;
        case 2:
            return e.tableText();
        case 3:
            return e.idNo;
        case 4:
            return e.actionText();
        case 5:
            return e.changesText();
    }
    // A column outside 0 to 5 shows an empty cell.
    return {};
}

// Supplies only the six headers and the cell function; the rows arrive later through setRows().
class ChangeRowsModel : public EntryTableModel<paperwork::ChangeEntry> {
public:
    explicit ChangeRowsModel(QObject* parent)
        : EntryTableModel({"Date and Time", "By", "Of", "Student No.", "What", "Changes"},
                          &changeCellText, parent)
    {
    }
};

// Builds the widgets, layout and connections only; nothing is read until open() is called.
ChangeRecordView::ChangeRecordView(QWidget* window, Dialogs& dialogs, Clock& clock,
                                   QString databasePath)
    : QDialog(window), dialogs_(dialogs), clock_(clock), databasePath_(std::move(databasePath))
{
    setObjectName(QStringLiteral("ChangeRecordView"));
    setWindowTitle(QStringLiteral("Record of Changes"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(960, 480);

    day_ = new QDateEdit(this);
    day_->setObjectName(QStringLiteral("ChangeDay"));
    day_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    day_->setCalendarPopup(true);
    everyDay_ = new QCheckBox(QStringLiteral("Every day"), this);
    everyDay_->setObjectName(QStringLiteral("ChangeEveryDay"));
    student_ = new QLineEdit(this);
    student_->setObjectName(QStringLiteral("ChangeStudent"));
    student_->setPlaceholderText(QStringLiteral("Student No."));
    student_->setClearButtonEnabled(true);
    cashier_ = new QComboBox(this);
    cashier_->setObjectName(QStringLiteral("ChangeCashier"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("ChangeCount"));

    model_ = new ChangeRowsModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("ChangeTable"));
    table_->setModel(model_);
    // Selection covers whole rows, and no cell can be edited.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    // Columns can be dragged to a new width, and the last one (Changes) takes whatever width is
    // left.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();

    auto* exportButton = new QPushButton(QStringLiteral("Export to CSV..."), this);
    exportButton->setObjectName(QStringLiteral("ChangeExport"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("ChangeClose"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Day"), this));
    filters->addWidget(day_);
    filters->addWidget(everyDay_);
    filters->addWidget(new QLabel(QStringLiteral("Student"), this));
    filters->addWidget(student_);
    filters->addWidget(new QLabel(QStringLiteral("By"), this));
    filters->addWidget(cashier_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count_, 1);
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    connect(day_, &QDateEdit::dateChanged, this, &ChangeRecordView::reload);
    // Checking Every day disables the date box, because filter() then ignores its date; the rows
    // are reloaded either way.
    connect(everyDay_, &QCheckBox::toggled, this, [this](bool every) {
        day_->setEnabled(!every);
        reload();
    });
    // editingFinished fires on Enter or when focus leaves the box, so typing does not reload on
    // each keystroke.
    connect(student_, &QLineEdit::editingFinished, this, &ChangeRecordView::reload);
    // This signal also fires on clear() and addItems(), which is why open() blocks it while it
    // refills the list.
    connect(cashier_, &QComboBox::currentIndexChanged, this, &ChangeRecordView::reload);
    connect(exportButton, &QPushButton::clicked, this, &ChangeRecordView::exportCsv);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

// rows_ is destroyed before QDialog's destructor deletes the child model, so the model is detached
// first and never points at a destroyed vector.
ChangeRecordView::~ChangeRecordView()
{
    model_->setRows(nullptr);
}

// The cashier names are read first; if that read fails, the error is reported and the dialog is
// neither reset nor shown.
void ChangeRecordView::open(const QString& idNo)
{
    QStringList cashiers;
    try {
        database::WorkConnection work(databasePath_);
        // A connection that fails to open becomes a DataError, so it is reported the same way as a
        // failed read.
        if (!work.isOpen())
            throw DataError(work.errorText());
        cashiers = paperwork::ChangeRecord(work.db()).cashiers();
    } catch (const DataError& error) {
        reportDatabaseError(dialogs_, error.text());
        return;
    }
    {
        // The blockers stop each programmatic change from calling reload(); they are released at
        // the closing brace, just before the single reload() below.
        const QSignalBlocker dayQuiet(day_);
        const QSignalBlocker everyQuiet(everyDay_);
        const QSignalBlocker studentQuiet(student_);
        const QSignalBlocker cashierQuiet(cashier_);
        day_->setDate(clock_.today());
        day_->setEnabled(true);
        everyDay_->setChecked(false);
        student_->setText(idNo);
        cashier_->clear();
        // Everybody goes in at index 0 and the cashiers follow, which is the layout filter()
        // relies on.
        cashier_->addItem(Everybody);
        cashier_->addItems(cashiers);
    }
    // The rows are loaded before show(), so the dialog never appears empty. raise() and
    // activateWindow() bring an already-open view to the front.
    reload();
    show();
    raise();
    activateWindow();
}

// The day stays unset when Every day is checked, and the cashier stays empty when Everybody (index
// 0) is chosen.
paperwork::ChangeFilter ChangeRecordView::filter() const
{
    paperwork::ChangeFilter f;
    if (!everyDay_->isChecked())
        f.day = day_->date();
    f.idNo = student_->text().trimmed();
    if (cashier_->currentIndex() > 0)
        f.cashier = cashier_->currentText();
    return f;
}

void ChangeRecordView::reload()
{
    // The limit is set here only; exportCsv() uses filter() without it.
    paperwork::ChangeFilter f = filter();
    f.limit = ShownRows;
    QVector<paperwork::ChangeEntry> read;
    // A failed read is reported, but the function does not return, so `read` stays empty and the
    // table clears to 0 changes.
    try {
        database::WorkConnection work(databasePath_);
        if (!work.isOpen())
            throw DataError(work.errorText());
        read = paperwork::ChangeRecord(work.db()).rows(f);
    } catch (const DataError& error) {
        reportDatabaseError(dialogs_, error.text());
    }
    // The model is detached while rows_ is replaced, then attached to the new contents.
    model_->setRows(nullptr);
    rows_ = std::move(read);
    model_->setRows(&rows_);
    table_->resizeColumnsToContents();
    const qsizetype n = rows_.size();
    // For example, with ShownRows 10000, 10000 rows read give "The newest 10000 changes" (numbers
    // as formats::count writes them), 1 gives "1 change" and 3 give "3 changes". Because the read
    // is limited, n never exceeds ShownRows.
    count_->setText(n >= ShownRows ? QStringLiteral("The newest %1 changes").arg(formats::count(n))
                                   : QStringLiteral("%1 %2").arg(
                                         formats::count(n), n == 1 ? QStringLiteral("change")
                                                                   : QStringLiteral("changes")));
}

void ChangeRecordView::exportCsv()
{
    const paperwork::ChangeFilter f = filter();
    // The suggested name is built from "Changes", the day in ISO form (or "all" when every day is
    // chosen), the student number and the cashier.
    const QString path = dialogs_.chooseSaveFile(
        QStringLiteral("Export the Record of Changes"),
        csv::fileName({QStringLiteral("Changes"),
                       f.day.isValid() ? f.day.toString(Qt::ISODate) : QStringLiteral("all"),
                       f.idNo, f.cashier},
                      QStringLiteral("csv")),
        sheet::fileTypes());
    // An empty path means the file chooser was cancelled.
    if (path.isEmpty())
        return;
    // The rows are read again instead of copying rows_, so the export includes rows beyond
    // ShownRows.
    QVector<paperwork::ChangeEntry> every;
    try {
        database::WorkConnection work(databasePath_);
        if (!work.isOpen())
            throw DataError(work.errorText());
        every = paperwork::ChangeRecord(work.db()).rows(f);
    } catch (const DataError& error) {
        reportDatabaseError(dialogs_, error.text());
        return;
    }
    // sheet::save returns an error text, which is empty on success.
    const QString error = sheet::save(path, paperwork::changeSheet(every));
    if (!error.isEmpty())
        dialogs_.warn(error);
}
