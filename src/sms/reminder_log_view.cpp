/*
 * Shows a scope's reminder log in a dialog that reads in two layers. Each change of a date box
 * runs reload, which opens a work connection, reads the scope's rows for that range into read_ and
 * then calls refilter. Typing in the text box runs only refilter, which narrows read_ in memory,
 * with case folded, into rows_. The table's model points at rows_, and exportCsv writes rows_, so
 * a file holds exactly the rows shown.
 */
#include "sms/reminder_log_view.h"

#include <QAbstractTableModel>
#include <QAction>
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
#include "platform/dialogs.h"
#include "platform/entry_table_model.h"
#include "platform/formats.h"
#include "platform/reported_write.h"
#include "platform/sheet.h"

namespace {

// The text found in a row's message, reply or number, with the case of every letter folded (the
// names in messages are upper case, accents included: "maría" finds "MARÍA").
bool holds(const sms::LogEntry& e, const QString& foldedText)
{
    // Any one of the three fields holding the text is enough. foldedText must already be folded,
    // as refilter does.
    for (const QString* field : {&e.message, &e.reply, &e.contactNo})
        if (field->toCaseFolded().contains(foldedText))
            return true;
    return false;
}

}  // namespace

// One cell of a row as the table shows it.
static QString logCellText(const sms::LogEntry& e, int column)
{
    // The columns follow the headers of LogRowsModel. A column outside 0 to 7 shows empty.
    switch (column) {
        case 0:
            return formats::dateTime12(e.loggedAt);
        case 1:
            return e.dueDate.isValid() ? formats::mdy(e.dueDate) : QString();
        case 2:
            // Year, grade and section are shown as one Billing cell, separated by spaces.
            return e.yearName + QLatin1Char(' ') + e.gradeName + QLatin1Char(' ') + e.sectionName;
        case 3:
            return e.contactNo;
        case 4:
            return sms::sentText(e);
        case 5:
            // Line breaks in the reply become spaces so that it stays on one line of the unwrapped
            // table.
            return QString(e.reply).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        case 6:
            return e.sender;
        case 7:
            return e.message;
    }
    return {};
}

class LogRowsModel : public EntryTableModel<sms::LogEntry> {
public:
    explicit LogRowsModel(QObject* parent)
        : EntryTableModel({"Date and Time", "Due Date", "Billing", "Cell No.", "Sent", "Reply",
                           "By", "Message"},
                          &logCellText, parent)
    {
    }
};

ReminderLogView::ReminderLogView(QWidget* window, Dialogs& dialogs, Clock& clock,
                                 QString databasePath)
    : QDialog(window), dialogs_(dialogs), clock_(clock), databasePath_(std::move(databasePath))
{
    setObjectName(QStringLiteral("ReminderLogView"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 480);

    from_ = new QDateEdit(this);
    from_->setObjectName(QStringLiteral("LogFrom"));
    to_ = new QDateEdit(this);
    to_->setObjectName(QStringLiteral("LogTo"));
    for (QDateEdit* box : {from_, to_}) {
        // Dates show as month/day/year and can be picked from a calendar popup.
        box->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        box->setCalendarPopup(true);
    }
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("LogFilter"));
    text_->setPlaceholderText(QStringLiteral("Find in messages, replies and numbers"));
    text_->setClearButtonEnabled(true);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LogCount"));

    model_ = new LogRowsModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("LogTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    // Every column but the message is as wide as its widest text (the time of day and the
    // gateway's reply in full); the message takes the rest, and its whole text is its tooltip.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();

    auto* exportButton = new QPushButton(QStringLiteral("Export to CSV..."), this);
    exportButton->setObjectName(QStringLiteral("LogExport"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("LogClose"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("From"), this));
    filters->addWidget(from_);
    filters->addWidget(new QLabel(QStringLiteral("To"), this));
    filters->addWidget(to_);
    filters->addWidget(text_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count_, 1);
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    // A date change reads the database again because the range is part of the query. A text change
    // only refilters the rows already read.
    connect(from_, &QDateEdit::dateChanged, this, &ReminderLogView::reload);
    connect(to_, &QDateEdit::dateChanged, this, &ReminderLogView::reload);
    connect(text_, &QLineEdit::textChanged, this, &ReminderLogView::refilter);
    connect(exportButton, &QPushButton::clicked, this, &ReminderLogView::exportCsv);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

ReminderLogView::~ReminderLogView()
{
    // The rows go before the dialog and its table: the table, sized by its contents, must not
    // read them while it is hidden on the way out.
    model_->setRows(nullptr);
}

void ReminderLogView::open(const sms::LogScope& scope, const QString& title)
{
    scope_ = scope;
    setWindowTitle(QStringLiteral("Reminder Log - ") + title);
    const QDate today = clock_.now().date();
    {
        // The boxes are silenced while they are set, so the three changes cause no read of their
        // own, and a single reload follows with the whole new range. Without this, setting from_
        // would trigger a read that still used the old to date.
        const QSignalBlocker fromQuiet(from_);
        const QSignalBlocker toQuiet(to_);
        const QSignalBlocker textQuiet(text_);
        from_->setDate(today.addYears(-1));
        to_->setDate(today);
        text_->clear();
    }
    reload();
    show();
    raise();
    activateWindow();
}

void ReminderLogView::reload()
{
    sms::LogFilter filter;
    filter.scope = scope_;
    filter.from = from_->date();
    filter.to = to_->date();
    // read_ is emptied before the read, so a failed read shows no rows instead of the previous
    // scope's rows.
    read_.clear();
    try {
        database::WorkConnection work(databasePath_);
        if (!work.isOpen())
            throw DataError(work.errorText());
        read_ = sms::ReminderLog(work.db()).rows(filter);
    } catch (const DataError& error) {
        // The error is reported and the dialog stays open. refilter still runs, so the table and
        // the count show the empty result.
        reportDatabaseError(dialogs_, error.text());
    }
    refilter();
}

void ReminderLogView::refilter()
{
    // The text is trimmed and folded once, and every row is compared against that result.
    const QString text = text_->text().trimmed().toCaseFolded();
    QVector<sms::LogEntry> shown;
    if (text.isEmpty()) {
        shown = read_;
    } else {
        for (const sms::LogEntry& e : read_)
            if (holds(e, text))
                shown.append(e);
    }
    // The table lets go of the old rows before they change: its columns are measured on them.
    model_->setRows(nullptr);
    rows_ = std::move(shown);
    model_->setRows(&rows_);
    // The count reads as 1 reminder, or, for any other size including 0, a number followed by
    // reminders.
    count_->setText(
        QStringLiteral("%1 %2")
            .arg(formats::count(rows_.size()))
            .arg(rows_.size() == 1 ? QStringLiteral("reminder") : QStringLiteral("reminders")));
}

void ReminderLogView::exportCsv()
{
    // The suggested name carries the scope's student number and the clock's date as
    // year-month-day.
    const QString suggested =
        QStringLiteral("ReminderLog-%1-%2.csv")
            .arg(scope_.idNo, clock_.now().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path = dialogs_.chooseSaveFile(QStringLiteral("Export the Reminder Log"),
                                                 suggested, sheet::fileTypes());
    // Nothing is written when no path comes back.
    if (path.isEmpty())
        return;
    // Only the rows left after the text filter are written. save returns an empty text on success
    // and its message otherwise.
    const QString error = sheet::save(path, sms::logSheet(rows_));
    if (!error.isEmpty())
        dialogs_.warn(error);
}
