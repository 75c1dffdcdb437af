// The window's commands: an action for each, with its keys, the button that runs it, and the
// enabled state and ESC key that follow the mode the window is in.
#include <QAction>
#include <QPushButton>

#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "students/student_panel.h"

namespace {

using Command = MainWindow::Command;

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
    {Command::PrintReceipt, "actionPrintReceipt", "Print the Receipt", Qt::CTRL | Qt::Key_P},
    {Command::ReprintReceipt, "actionReprintReceipt", "Reprint a Receipt...",
     Qt::CTRL | Qt::SHIFT | Qt::Key_P},
    {Command::PrintStatement, "actionPrintStatement", "Statement of Account", Qt::CTRL | Qt::Key_T},
    {Command::SaveStatementPdf, "actionSaveStatementPdf", "Statement of Account as PDF...",
     Qt::CTRL | Qt::SHIFT | Qt::Key_T},
    {Command::PrintCollections, "actionPrintCollections", "The Day's Collections...",
     Qt::CTRL | Qt::Key_D},
    {Command::SaveCollectionsCsv, "actionSaveCollectionsCsv", "The Day's Collections as CSV...",
     Qt::CTRL | Qt::SHIFT | Qt::Key_D},
    {Command::PrintOutstanding, "actionPrintOutstanding", "Outstanding Balances",
     Qt::CTRL | Qt::Key_B},
    {Command::SaveOutstandingPdf, "actionSaveOutstandingPdf", "Outstanding Balances as PDF...",
     Qt::CTRL | Qt::SHIFT | Qt::Key_B},
    {Command::SaveOutstandingCsv, "actionSaveOutstandingCsv", "Outstanding Balances as CSV...",
     Qt::CTRL | Qt::ALT | Qt::Key_B},
    {Command::SaveListCsv, "actionSaveListCsv", "Save the List as CSV...", Qt::CTRL | Qt::Key_E},
    {Command::SaveBillsCsv, "actionSaveBillsCsv", "Save the Bills as CSV...", Qt::CTRL | Qt::Key_E},
    {Command::LogOfBill, "actionLogOfBill", "Reminder Log of this Bill", Qt::CTRL | Qt::Key_L},
    {Command::LogOfBilling, "actionLogOfBilling", "Reminder Log of this Billing",
     Qt::CTRL | Qt::SHIFT | Qt::Key_L},
    {Command::LogOfStudent, "actionLogOfStudent", "Reminder Log of this Student",
     Qt::CTRL | Qt::Key_L},
    {Command::BackUpNow, "actionBackUpNow", "Make a Backup Now", Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    {Command::Restore, "actionRestore", "Restore a Backup...", Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    {Command::BillStudents, "actionBillStudents", "Bill these students...",
     Qt::CTRL | Qt::SHIFT | Qt::Key_N},
    {Command::ImportStudents, "actionImportStudents", "Import Students from CSV...",
     Qt::CTRL | Qt::Key_I},
    {Command::Quit, "actionQuit", "Quit", Qt::CTRL | Qt::Key_Q},
};

}  // namespace

QKeySequence MainWindow::commandKey(Command which)
{
    for (const CommandEntry& entry : CommandTable)
        if (entry.which == which)
            return entry.key;
    return {};
}

void MainWindow::buildCommands()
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
        {addStudentButton_, Command::AddStudent},
        {billingGrid_->addDueDateButton(), Command::AddDueDate},
        {billingGrid_->hideButton(), Command::HideBilling},
        {studentPanel_->saveButton(), Command::SaveStudent},
        {studentPanel_->cancelButton(), Command::CancelStudent},
        {creator_->createButton(), Command::CreateBilling},
        {creator_->cancelButton(), Command::CancelCreator},
    };
    for (const auto& [button, which] : buttons)
        connect(button, &QPushButton::clicked, command(which), &QAction::trigger);
    followMode();
}

void MainWindow::runCommand(Command which)
{
    switch (which) {
        case Command::AddStudent:
            openStudentPanel(false);
            break;
        case Command::AddDueDate:
            billingGrid_->addDueDate();
            break;
        case Command::HideBilling:
            hideBilling();
            break;
        case Command::SaveStudent:
            studentPanel_->save();
            break;
        case Command::CancelStudent:
            cancelStudentPanel();
            break;
        case Command::CreateBilling:
            creator_->create();
            break;
        case Command::CancelCreator:
            cancelBillingCreator();
            break;
        case Command::PrintReceipt:
        case Command::ReprintReceipt:
        case Command::PrintStatement:
        case Command::SaveStatementPdf:
        case Command::PrintCollections:
        case Command::SaveCollectionsCsv:
        case Command::PrintOutstanding:
        case Command::SaveOutstandingPdf:
        case Command::SaveOutstandingCsv:
        case Command::SaveListCsv:
        case Command::SaveBillsCsv:
            runPaperwork(which);
            break;
        case Command::LogOfBill:
        case Command::LogOfBilling:
        case Command::LogOfStudent:
        case Command::BackUpNow:
        case Command::Restore:
            runRecordCommand(which);
            break;
        case Command::BillStudents:
            billTheseStudents();
            break;
        case Command::ImportStudents:
            importStudents();
            break;
        case Command::Quit:
            close();
            break;
    }
}

void MainWindow::followMode()
{
    if (!commands_[0])
        return;  // not wired yet
    const Mode now = mode();
    const Command escape = escapeCommand(now);
    for (const CommandEntry& entry : CommandTable) {
        QAction* action = command(entry.which);
        action->setEnabled(commandAvailable(entry.which, now) && paperworkReady(entry.which));
        QList<QKeySequence> keys;
        if (entry.which == escape)
            keys << QKeySequence(Qt::Key_Escape);
        if (!entry.key.isEmpty())
            keys << entry.key;
        if (action->shortcuts() != keys)
            action->setShortcuts(keys);
    }
}
