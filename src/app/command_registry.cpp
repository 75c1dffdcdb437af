/*
 * Keeps the window's commands as two parallel lists, rows_ and actions_, where index i of one
 * belongs to index i of the other. add() appends to both and wires the action's trigger back to
 * its row by index. follow() turns the current mode into each action's enabled state, greyed flag
 * and shortcuts. runKey() and fillMenu() then read only that derived state. follow() has to run
 * again whenever the mode or a row's conditions change; add() already runs it once for each new
 * row.
 */
#include "app/command_registry.h"

#include <QAction>
#include <QWidget>

#include "platform/data_grid.h"

using commands::Mode;
using commands::Row;

CommandRegistry::CommandRegistry(QWidget* window, std::function<Mode()> mode)
    : QObject(window), window_(window), mode_(std::move(mode))
{
    setObjectName(QStringLiteral("Commands"));
}

QAction* CommandRegistry::add(Row row)
{
    // Names must be unique; Q_ASSERT vanishes in release builds, where a duplicate would still be
    // added but every lookup by name would find only the first.
    Q_ASSERT(!this->row(row.name));
    auto* action = new QAction(row.text, window_);
    action->setObjectName(row.name);
    action->setShortcutContext(Qt::WindowShortcut);
    // An index is captured rather than a reference, since push_back may move the rows; rows_ only
    // grows, so the index stays valid.
    const qsizetype at = static_cast<qsizetype>(rows_.size());
    connect(action, &QAction::triggered, this, [this, at] {
        // A key or a button may reach a command the mode has just taken away.
        const Row& r = rows_[static_cast<size_t>(at)];
        // Triggers also arrive from buttons, so mode and readiness are checked again here; the
        // rights check is left to follow(), which disables the action.
        if (availableIn(r, mode()) && (!r.ready || r.ready()))
            r.run();
    });
    window_->addAction(action);
    // Appended after the connect, so the captured `at` (the old size) is this row's index.
    rows_.push_back(std::move(row));
    actions_ << action;
    // The new action starts with the enabled state and keys of the current mode.
    follow();
    return action;
}

QAction* CommandRegistry::action(const QString& name) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].name == name)
            return actions_[static_cast<qsizetype>(i)];
    return nullptr;
}

const Row* CommandRegistry::row(const QString& name) const
{
    for (const Row& r : rows_)
        if (r.name == name)
            return &r;
    return nullptr;
}

// When several rows take ESC in one mode, the first registered wins.
const Row* CommandRegistry::escapeCommand(Mode mode) const
{
    for (const Row& r : rows_)
        if (r.escapeIn.contains(mode))
            return &r;
    return nullptr;
}

bool CommandRegistry::availableIn(const Row& row, Mode mode)
{
    return row.modes.contains(mode);
}

void CommandRegistry::follow()
{
    const Mode now = mode();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        QAction* action = actions_[static_cast<qsizetype>(i)];
        // Rights are asked only for a ready command: an unavailable row gets enabled false and
        // greyed false, while a ready but forbidden one gets enabled false and greyed true.
        const bool ready = availableIn(r, now) && (!r.ready || r.ready());
        const bool allowed = !ready || !r.allowed || r.allowed();
        action->setEnabled(ready && allowed);
        action->setProperty(DataGrid::GreyedOnMenu, ready && !allowed);
        QList<QKeySequence> keys;
        // Escape goes first, so in a mode where it applies it is the action's primary shortcut.
        if (r.escapeIn.contains(now))
            keys << QKeySequence(Qt::Key_Escape);
        if (!r.key.isEmpty())
            keys << r.key;
        // Only a changed list is set, so calling follow() on every mode change does not
        // re-register unchanged shortcuts.
        if (action->shortcuts() != keys)
            action->setShortcuts(keys);
    }
}

bool CommandRegistry::runKey(QKeyCombination key)
{
    // A key of the number pad is the same key.
    const QKeyCombination plain(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (size_t i = 0; i < rows_.size(); ++i) {
        QAction* action = actions_[static_cast<qsizetype>(i)];
        // A command the sign-in may not run is run all the same by its key, so that the
        // cashier hears why it is refused rather than nothing.
        const bool refusedByRights = action->property(DataGrid::GreyedOnMenu).toBool();
        // Disabled actions are skipped unless they are greyed for rights.
        if (!action->isEnabled() && !refusedByRights)
            continue;
        // Only one-chord sequences can match a single key press.
        for (const QKeySequence& sequence : action->shortcuts())
            if (sequence.count() == 1 && sequence[0] == plain) {
                // A disabled action ignores trigger(), so a greyed one runs its row directly,
                // bypassing the triggered handler's checks.
                if (action->isEnabled())
                    action->trigger();
                else
                    rows_[i].run();
                // The first matching row wins; keys shared between rows work because no mode
                // enables both.
                return true;
            }
    }
    return false;
}

void CommandRegistry::fillMenu(commands::Menu menu, DataGrid* grid) const
{
    QStringList groups;
    QList<QList<QAction*>> actions;
    for (size_t i = 0; i < rows_.size(); ++i)
        for (const commands::MenuPlace& place : rows_[i].menus) {
            if (place.menu != menu)
                continue;
            // Groups keep the order in which they were first seen: rows in groups "a", "b", "a"
            // give two groups, [row0, row2] and [row1].
            qsizetype group = groups.indexOf(place.group);
            if (group < 0) {
                groups << place.group;
                actions.append(QList<QAction*>{});
                group = groups.size() - 1;
            }
            actions[group] << actions_[static_cast<qsizetype>(i)];
        }
    for (const QList<QAction*>& group : std::as_const(actions))
        grid->addContextActions(group);
}
