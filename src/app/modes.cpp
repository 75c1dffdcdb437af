#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QPushButton>
#include <QRadioButton>

#include "app/form1.h"
#include "platform/data_grid.h"

namespace {

using Command = Form1::Command;
using Mode = Form1::Mode;

// What each mode offers: the command ESC runs, and the commands that can run at all. Quitting
// stays open in every mode, as the window's close button does; ESC asks it only while browsing.
struct ModeCommands {
    Mode mode;
    Command escape;
    QList<Command> available;
};

const ModeCommands Modes[] = {
    {Mode::Browsing, Command::Quit, {Command::AddStudent, Command::Quit}},
    {Mode::StudentPanel,
     Command::CancelStudent,
     {Command::SaveStudent, Command::CancelStudent, Command::Quit}},
    {Mode::BillingCreator,
     Command::CancelCreator,
     {Command::CreateBilling, Command::CancelCreator, Command::Quit}},
    {Mode::BillingGrid,
     Command::HideBilling,
     {Command::AddDueDate, Command::HideBilling, Command::Quit}},
};

const ModeCommands& describe(Mode mode)
{
    for (const ModeCommands& entry : Modes)
        if (entry.mode == mode)
            return entry;
    return Modes[0];
}

}  // namespace

void Form1::DisableBrowseControls()
{
    Option1[0]->setEnabled(false);
    Option1[1]->setEnabled(false);
    Command1[0]->setEnabled(false);
    for (QComboBox* list : Combo1)
        list->setEnabled(false);
    for (QRadioButton* option : Option3)
        option->setEnabled(false);
    Frame2->setEnabled(false);
    DBGrid1->setEnabled(false);
    // The lock may make the Frame3 already shown the billing creator.
    followMode();
}

void Form1::EnableBrowseControls()
{
    Option1[0]->setEnabled(true);
    Option1[1]->setEnabled(true);
    Command1[0]->setEnabled(true);
    Frame2->setEnabled(true);
    for (QRadioButton* option : Option3)
        option->setEnabled(true);
    Frame1->hide();
    if (Option1[1]->isChecked()) {
        Combo1[0]->setEnabled(true);
        Combo1[1]->setEnabled(Combo1[0]->currentIndex() > 0);
        Combo1[2]->setEnabled(Combo1[1]->currentIndex() > 0);
    }
    followMode();
}

Form1::Mode Form1::mode() const
{
    // The first overlay that is open, in the order in which ESC closes them. Frame3 is the
    // billing creator only over a locked record list: from construction to the first
    // activation, which lays out the student view, it stands unplaced in the window and is
    // no overlay.
    if (DBGrid2->isVisibleTo(this))
        return Mode::BillingGrid;
    if (Frame1->isVisibleTo(this))
        return Mode::StudentPanel;
    if (Frame3->isVisibleTo(this) && Option1[0]->isChecked() && !Option1[0]->isEnabledTo(this))
        return Mode::BillingCreator;
    return Mode::Browsing;
}

Form1::Command Form1::escapeCommand(Mode mode)
{
    return describe(mode).escape;
}

bool Form1::commandAvailable(Command which, Mode mode)
{
    return describe(mode).available.contains(which);
}

QAction* Form1::commandForKey(QKeyCombination key) const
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

bool Form1::Form_KeyDown(QKeyCombination key)
{
    QAction* action = commandForKey(key);
    if (!action)
        return false;
    action->trigger();
    return true;
}
