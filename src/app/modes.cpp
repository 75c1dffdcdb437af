// Which part of the window the cashier works in: the commands' enabled states and ESC follow it.
#include "app/command_registry.h"
#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "students/student_panel.h"

commands::Mode MainWindow::mode() const
{
    using commands::Mode;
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
