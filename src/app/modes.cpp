#include <QAction>
#include <QList>

#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "students/student_panel.h"

namespace {

using Command = MainWindow::Command;
using Mode = MainWindow::Mode;

// What each mode offers: the command ESC runs, and the commands that can run at all. Quitting
// stays open in every mode, as the window's close button does; ESC asks it only while browsing.
struct ModeCommands {
    Mode mode;
    Command escape;
    QList<Command> available;
};

const ModeCommands Modes[] = {
    {Mode::Browsing,
     Command::Quit,
     {Command::AddStudent, Command::PrintStatement, Command::SaveStatementPdf,
      Command::PrintCollections, Command::SaveCollectionsCsv, Command::PrintOutstanding,
      Command::SaveOutstandingPdf, Command::SaveOutstandingCsv, Command::SaveListCsv,
      Command::LogOfStudent, Command::BackUpNow, Command::Restore, Command::BillStudents,
      Command::ImportStudents, Command::Quit}},
    {Mode::StudentPanel,
     Command::CancelStudent,
     {Command::SaveStudent, Command::CancelStudent, Command::Quit}},
    {Mode::BillingCreator,
     Command::CancelCreator,
     {Command::CreateBilling, Command::CancelCreator, Command::Quit}},
    {Mode::BillingGrid,
     Command::HideBilling,
     {Command::AddDueDate, Command::HideBilling, Command::PrintReceipt, Command::ReprintReceipt,
      Command::PrintStatement, Command::SaveStatementPdf, Command::PrintCollections,
      Command::SaveCollectionsCsv, Command::SaveBillsCsv, Command::LogOfBill, Command::LogOfBilling,
      Command::BackUpNow, Command::Quit}},
};

const ModeCommands& describe(Mode mode)
{
    for (const ModeCommands& entry : Modes)
        if (entry.mode == mode)
            return entry;
    return Modes[0];
}

}  // namespace

MainWindow::Mode MainWindow::mode() const
{
    // The first overlay that is open, in the order in which ESC closes them.
    if (!billingGrid_)
        return Mode::Browsing;  // not built yet
    if (billingGrid_->isOpen())
        return Mode::BillingGrid;
    if (studentPanel_->isOpen())
        return Mode::StudentPanel;
    if (creator_->isOpen())
        return Mode::BillingCreator;
    return Mode::Browsing;
}

MainWindow::Command MainWindow::escapeCommand(Mode mode)
{
    return describe(mode).escape;
}

bool MainWindow::commandAvailable(Command which, Mode mode)
{
    return describe(mode).available.contains(which);
}

QAction* MainWindow::commandForKey(QKeyCombination key) const
{
    // A key of the number pad is the same key.
    const QKeyCombination plain(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (QAction* action : commands_) {
        if (!action || !action->isEnabled())
            continue;
        for (const QKeySequence& sequence : action->shortcuts())
            if (sequence.count() == 1 && sequence[0] == plain)
                return action;
    }
    return nullptr;
}

bool MainWindow::runKeyCommand(QKeyCombination key)
{
    QAction* action = commandForKey(key);
    if (!action)
        return false;
    action->trigger();
    return true;
}
