#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class DataGrid;
class QAction;
class QWidget;

namespace commands {

// What the window shows: the record list to browse, or one of the overlays that work on its
// current student, in the order in which ESC closes them.
enum class Mode { Browsing, StudentPanel, BillingCreator, BillingGrid };
inline const QList<Mode> AllModes = {Mode::Browsing, Mode::StudentPanel, Mode::BillingCreator,
                                     Mode::BillingGrid};

// The grids' right-mouse menus.
enum class Menu { RecordList, BillingGrid };

// Where a command stands on a menu: the commands of one group stand together, between
// separators, the groups in the order their first command was registered.
struct MenuPlace {
    Menu menu;
    QString group;
};

// One command of the window, as the file that owns it registers it. Everything the window
// shows of a command (its action, key, menus, enabled state, its line in the help) is read
// from here.
struct Row {
    // The command's id: its action's objectName ("actionPrintReceipt"), by which the buttons,
    // the tests and the accessibility tools find it.
    QString name{};
    QString text{};
    // Its own key, none for those only a button or ESC runs. A key may serve two commands when
    // no mode offers both.
    QKeySequence key{};
    // Where it can run, and where ESC runs it.
    QList<Mode> modes{};
    QList<Mode> escapeIn{};
    QList<MenuPlace> menus{};
    // Whether it finds what it works on (a current row, a chosen class); always when unset.
    std::function<bool()> ready{};
    // Whether the sign-in's rights let it run on what it works on; always when unset. A
    // command they forbid stays on its menu, greyed, so that the cashier sees it is there.
    std::function<bool()> allowed{};
    std::function<void()> run{};
};

}  // namespace commands

// The window's commands, registered one row each by the files that own them. It gives each an
// action of the window, keeps their enabled state and keys to the mode the window is in, and
// fills the grids' menus. Found by its objectName "Commands".
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    CommandRegistry(QWidget* window, std::function<commands::Mode()> mode);

    // The row's action, added to the window; a button connected to it runs the command.
    QAction* add(commands::Row row);

    // The registered rows, in their order.
    const std::vector<commands::Row>& rows() const { return rows_; }
    // The command of that name, or null.
    QAction* action(const QString& name) const;
    const commands::Row* row(const QString& name) const;
    // The command ESC runs in a mode.
    const commands::Row* escapeCommand(commands::Mode mode) const;
    static bool availableIn(const commands::Row& row, commands::Mode mode);

    commands::Mode mode() const { return mode_(); }
    // Gives each command the enabled state and keys of the mode the window is in.
    void follow();
    // Runs the enabled command that the key runs; false when none does.
    bool runKey(QKeyCombination key);
    // Puts the commands that stand on a menu on the grid's right mouse button.
    void fillMenu(commands::Menu menu, DataGrid* grid) const;

private:
    QWidget* window_;
    std::function<commands::Mode()> mode_;
    std::vector<commands::Row> rows_;
    QList<QAction*> actions_;
};
