// The window's own commands: those of the button row and of the overlays, each run by its
// button as well as by its key, and quitting. The other commands are registered by the files
// that own them (paperwork_wiring.cpp, window_records.cpp, school_year_wiring.cpp).
#include <QAction>
#include <QPushButton>

#include "app/command_registry.h"
#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "students/student_panel.h"

using commands::Mode;

void MainWindow::buildCommands()
{
    // The registry reads the window's mode through this callback on every call, so it always sees
    // the current mode.
    commands_ = new CommandRegistry(this, [this] { return mode(); });
    // A button goes through the action's trigger, so clicking it meets the same mode and readiness
    // check as pressing the key; rows without a button pass null.
    const auto add = [this](QPushButton* button, commands::Row row) {
        QAction* action = commands_->add(std::move(row));
        if (button)
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
    };
    // actionAddDueDate shares Ctrl+N; their modes never overlap, so at most one of the two is
    // enabled at a time and runKey skips the other.
    add(addStudentButton_, {.name = QStringLiteral("actionAddStudent"),
                            .text = QStringLiteral("Add a New Student"),
                            .key = Qt::CTRL | Qt::Key_N,
                            .modes = {Mode::Browsing},
                            .run = [this] { openStudentPanel(false); }});
    add(billingGrid_->addDueDateButton(), {.name = QStringLiteral("actionAddDueDate"),
                                           .text = QStringLiteral("Add a New Due Date"),
                                           .key = Qt::CTRL | Qt::Key_N,
                                           .modes = {Mode::BillingGrid},
                                           .run = [this] { billingGrid_->addDueDate(); }});
    // Has no key of its own: only its button, and Escape while the billing grid is shown.
    add(billingGrid_->hideButton(), {.name = QStringLiteral("actionHideBilling"),
                                     .text = QStringLiteral("Hide Billing"),
                                     .modes = {Mode::BillingGrid},
                                     .escapeIn = {Mode::BillingGrid},
                                     .run = [this] { hideBilling(); }});
    // Ctrl+S is shared with actionCreateBilling in the same way, one in StudentPanel, the other in
    // BillingCreator.
    add(studentPanel_->saveButton(), {.name = QStringLiteral("actionSaveStudent"),
                                      .text = QStringLiteral("Save the Student"),
                                      .key = Qt::CTRL | Qt::Key_S,
                                      .modes = {Mode::StudentPanel},
                                      .run = [this] { studentPanel_->save(); }});
    // Escape in StudentPanel runs this, so the panel's cancel handling applies to ESC as well as
    // to the button.
    add(studentPanel_->cancelButton(), {.name = QStringLiteral("actionCancelStudent"),
                                        .text = QStringLiteral("Cancel the Student Entry"),
                                        .modes = {Mode::StudentPanel},
                                        .escapeIn = {Mode::StudentPanel},
                                        .run = [this] { cancelStudentPanel(); }});
    add(creator_->createButton(), {.name = QStringLiteral("actionCreateBilling"),
                                   .text = QStringLiteral("Create the Billing"),
                                   .key = Qt::CTRL | Qt::Key_S,
                                   .modes = {Mode::BillingCreator},
                                   .run = [this] { creator_->create(); }});
    // Escape closes the billing creator through its cancel, as the button does.
    add(creator_->cancelButton(), {.name = QStringLiteral("actionCancelCreator"),
                                   .text = QStringLiteral("Cancel the Billing Creator"),
                                   .modes = {Mode::BillingCreator},
                                   .escapeIn = {Mode::BillingCreator},
                                   .run = [this] { cancelBillingCreator(); }});
    // Quitting stays open in every mode, as the window's close button does; ESC asks it only
    // while browsing.
    add(nullptr, {.name = QStringLiteral("actionQuit"),
                  .text = QStringLiteral("Quit"),
                  .key = Qt::CTRL | Qt::Key_Q,
                  .modes = commands::AllModes,
                  .escapeIn = {Mode::Browsing},
                  .run = [this] { close(); }});
}

// fillMenu reads the rows registered so far, so this must come after every registration; none of
// the rows above names a menu, so the menus hold only rows registered elsewhere before this call.
void MainWindow::buildMenus()
{
    commands_->fillMenu(commands::Menu::RecordList, recordList_->grid());
    commands_->fillMenu(commands::Menu::BillingGrid, billingGrid_->grid());
}

void MainWindow::followMode()
{
    // Until buildCommands has made the registry, commands_ is null and there is nothing to follow.
    if (commands_)
        commands_->follow();
}

bool MainWindow::runKeyCommand(QKeyCombination key)
{
    // With no registry the key counts as not handled, so the caller passes it on.
    return commands_ && commands_->runKey(key);
}
