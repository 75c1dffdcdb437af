/*
 * Builds and fills the F1 dialog: an about label above a two-column tree of keys and commands.
 * fillKeys reads the command rows from the window's CommandRegistry on every call. It lists the
 * keys of commands available in all four panel modes first, then each panel's ESC command and its
 * remaining keys, then the fixed keys the controls answer themselves. showWith sets the about text
 * and refills the list. It sizes the dialog only when the dialog is not visible, then brings it
 * forward.
 */
#include "app/help_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/command_registry.h"

namespace {

using commands::Mode;
using commands::Row;

struct Panel {
    Mode mode;
    const char* name;
};

const Panel Panels[] = {
    {Mode::Browsing, "The record list (browsing)"},
    {Mode::StudentPanel, "The student entry panel"},
    {Mode::BillingCreator, "The billing creator"},
    {Mode::BillingGrid, "The billing grid"},
};

// Keys the controls answer themselves rather than commands of the window.
const char* const MovingKeys[][2] = {
    {"Tab, Shift+Tab", "Next and previous control of the open panel"},
    {"Enter, Up, Down", "Next and previous field in the entry panel and the billing creator"},
    {"Enter", "Press the focused button"},
    {"F4, Alt+Down", "The cell button of the current cell in either grid"},
};

QString keyText(const QKeySequence& key)
{
    return key.toString(QKeySequence::NativeText);
}

// The command's text as a menu shows it.
QString commandText(const Row& row)
{
    // This strips the mnemonic ampersands, so "&Quit" would show as "Quit".
    QString text = row.text;
    text.remove(QLatin1Char('&'));
    return text;
}

// True only when the row is available in every mode listed in Panels. Such a row is listed once
// under "Everywhere in the window" and left out of each panel's own section.
bool availableEverywhere(const Row& row)
{
    for (const Panel& panel : Panels)
        if (!CommandRegistry::availableIn(row, panel.mode))
            return false;
    return true;
}

// Makes a bold top-level row whose name spans both columns; the keys are then added as its
// children.
QTreeWidgetItem* section(QTreeWidget* tree, const QString& name)
{
    auto* item = new QTreeWidgetItem(tree, {name});
    item->setFirstColumnSpanned(true);
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

void addKey(QTreeWidgetItem* parent, const QString& key, const QString& what)
{
    new QTreeWidgetItem(parent, {key, what});
}

}  // namespace

HelpWindow::HelpWindow(QWidget& window, QWidget* parent) : QDialog(parent), window_(window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Duepost Help: Keys and About"));
    about_ = new QLabel(this);
    about_->setObjectName(QStringLiteral("AboutText"));
    about_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    about_->setAccessibleName(QStringLiteral("About Duepost"));
    keys_ = new QTreeWidget(this);
    keys_->setObjectName(QStringLiteral("KeyList"));
    keys_->setAccessibleName(QStringLiteral("Keys of the window"));
    keys_->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Command")});
    keys_->setRootIsDecorated(false);
    keys_->setItemsExpandable(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("HelpClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about_);
    layout->addWidget(keys_, 1);
    layout->addWidget(buttons);
}

void HelpWindow::fillKeys()
{
    keys_->clear();
    // Read from the registered commands as they are now, so that the list never goes stale.
    const auto* registry = window_.findChild<CommandRegistry*>(QStringLiteral("Commands"));
    const std::vector<Row> none;
    const std::vector<Row>& rows = registry ? registry->rows() : none;
    QTreeWidgetItem* everywhere = section(keys_, QStringLiteral("Everywhere in the window"));
    addKey(everywhere, keyText(QKeySequence(Qt::Key_F1)), QStringLiteral("This help"));
    for (const Row& row : rows)
        if (!row.key.isEmpty() && availableEverywhere(row))
            addKey(everywhere, keyText(row.key), commandText(row));
    for (const Panel& panel : Panels) {
        QTreeWidgetItem* item = section(keys_, QString::fromLatin1(panel.name));
        // A panel's ESC row comes first in its section; a mode without an escape command adds no
        // ESC row.
        if (const Row* escape = registry ? registry->escapeCommand(panel.mode) : nullptr)
            addKey(item, keyText(QKeySequence(Qt::Key_Escape)), commandText(*escape));
        for (const Row& row : rows)
            if (!row.key.isEmpty() && CommandRegistry::availableIn(row, panel.mode) &&
                !availableEverywhere(row))
                addKey(item, keyText(row.key), commandText(row));
    }
    QTreeWidgetItem* moving = section(keys_, QStringLiteral("Moving about"));
    for (const auto& [key, what] : MovingKeys)
        addKey(moving, QString::fromLatin1(key), QString::fromLatin1(what));
    // Root decoration and expanding by the user are both off, so expanding here leaves every
    // section open with no way to collapse it.
    keys_->expandAll();
}

void HelpWindow::showWith(const QString& aboutText)
{
    about_->setText(aboutText);
    fillKeys();
    if (!isVisible()) {
        // As tall as the list wants, within the screen the main window is on.
        const QRect screen =
            window_.screen() ? window_.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // As wide as the longest key and command, so that none is cut short.
        keys_->resizeColumnToContents(0);
        keys_->resizeColumnToContents(1);
        // The layout's side margins enter the width, so the two key columns fit without being cut.
        const QMargins margins = layout()->contentsMargins();
        // The width is both columns as just resized, plus a vertical scroll bar's width, the frame
        // on both sides and the layout margins. The height is the about text plus room for 30
        // lines of the dialog's font.
        const QSize wanted(keys_->columnWidth(0) + keys_->columnWidth(1) +
                               keys_->verticalScrollBar()->sizeHint().width() +
                               2 * keys_->frameWidth() + margins.left() + margins.right(),
                           about_->sizeHint().height() + 30 * fontMetrics().height());
        // The size is capped at 90% of the available screen area in each direction. For example, a
        // 1920 by 1040 area caps the dialog at 1728 by 936.
        resize(wanted.boundedTo(screen.size() * 0.9));
    }
    // Calling show, raise and activateWindow together both opens a hidden dialog and brings an
    // already open one to the front.
    show();
    raise();
    activateWindow();
}
