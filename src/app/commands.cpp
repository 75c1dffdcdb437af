// The window's commands: an action for each, with its keys, the button that runs it, and the
// enabled state and ESC key that follow the mode the window is in.
#include <QAction>
#include <QPushButton>

#include "app/form1.h"

namespace {

using Command = Form1::Command;

struct CommandEntry {
    Command which;
    const char* name;  // the action's objectName
    const char* text;
    // The command's own key. ESC is given by the mode. A key may serve two commands when no
    // mode offers both: Ctrl+N adds what the open view holds, Ctrl+S keeps what the open
    // panel holds.
    QKeySequence key;
};

const CommandEntry CommandTable[] = {
    {Command::AddStudent, "actionAddStudent", "Add a New Student", Qt::CTRL | Qt::Key_N},
    {Command::AddDueDate, "actionAddDueDate", "Add a New Due Date", Qt::CTRL | Qt::Key_N},
    {Command::HideBilling, "actionHideBilling", "Hide Billing", {}},
    {Command::SaveStudent, "actionSaveStudent", "Save the Student", Qt::CTRL | Qt::Key_S},
    {Command::CancelStudent, "actionCancelStudent", "Cancel the Student Entry", {}},
    {Command::CreateBilling, "actionCreateBilling", "Create the Billing", Qt::CTRL | Qt::Key_S},
    {Command::CancelCreator, "actionCancelCreator", "Cancel the Billing Creator", {}},
    {Command::Quit, "actionQuit", "Quit", Qt::CTRL | Qt::Key_Q},
};

}  // namespace

void Form1::buildCommands()
{
    for (const CommandEntry& entry : CommandTable) {
        auto* action = new QAction(QString::fromLatin1(entry.text), this);
        action->setObjectName(QLatin1String(entry.name));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this,
                [this, which = entry.which] { runCommand(which); });
        addAction(action);
        commands_[static_cast<int>(entry.which)] = action;
    }
    const std::pair<QPushButton*, Command> buttons[] = {
        {Command1[0], Command::AddStudent},    {Command1[1], Command::AddDueDate},
        {Command1[2], Command::HideBilling},   {Command2[0], Command::SaveStudent},
        {Command2[1], Command::CancelStudent}, {Command3[0], Command::CreateBilling},
        {Command3[1], Command::CancelCreator},
    };
    for (const auto& [button, which] : buttons)
        connect(button, &QPushButton::clicked, command(which), &QAction::trigger);
    followMode();
}

void Form1::runCommand(Command which)
{
    switch (which) {
        case Command::AddStudent:
            OpenStudentPanel(false);
            break;
        case Command::AddDueDate:
            AddNewDueDate();
            break;
        case Command::HideBilling:
            HideBilling();
            break;
        case Command::SaveStudent:
            SubmitStudentPanel();
            break;
        case Command::CancelStudent:
            CancelStudentPanel();
            break;
        case Command::CreateBilling:
            CreateBilling();
            break;
        case Command::CancelCreator:
            CancelBillingCreator();
            break;
        case Command::Quit:
            close();
            break;
    }
}

void Form1::followMode()
{
    if (!commands_[0])
        return;  // not wired yet
    const Mode now = mode();
    const Command escape = escapeCommand(now);
    for (const CommandEntry& entry : CommandTable) {
        QAction* action = command(entry.which);
        action->setEnabled(commandAvailable(entry.which, now));
        QList<QKeySequence> keys;
        if (entry.which == escape)
            keys << QKeySequence(Qt::Key_Escape);
        if (!entry.key.isEmpty())
            keys << entry.key;
        if (action->shortcuts() != keys)
            action->setShortcuts(keys);
    }
}
