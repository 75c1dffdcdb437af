// The deletes on the grids' right mouse button, beside the cells' Delete buttons that do the
// same. A delete the sign-in may not make (on a server, what carries payments, for a cashier)
// stays on the menu greyed; tried by its button or key, it is refused with the server's
// sentence. Both ask first, as the buttons do; Ctrl+Shift+Delete runs the one of the panel
// shown (Ctrl+Delete is the search box's own).
#include <QAction>

#include "app/command_registry.h"
#include "app/main_window.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "platform/data_source.h"

void MainWindow::buildDeletes()
{
    using commands::Menu;
    using commands::Mode;
    commands_->add({.name = QStringLiteral("actionDeleteBill"),
                    .text = QStringLiteral("Delete this Bill"),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
                    .modes = {Mode::BillingGrid},
                    .menus = {{Menu::BillingGrid, QStringLiteral("delete")}},
                    .ready = [this] { return !billingGrid_->bills().atEnd(); },
                    .allowed = [this] { return billingGrid_->mayDeleteCurrentBill(); },
                    .run = [this] { billingGrid_->cellButtonClicked(BillingGrid::DeleteColumn); }});
    // The student in the student view, the billing in the billing view, as the row's button.
    commands_->add({.name = QStringLiteral("actionDeleteRow"),
                    .text = QStringLiteral("Delete this Row"),
                    .key = Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
                    .modes = {Mode::Browsing},
                    .menus = {{Menu::RecordList, QStringLiteral("delete")}},
                    .ready = [this] { return !recordList_->rows().atEnd(); },
                    .allowed = [this] { return recordList_->mayDeleteCurrent(); },
                    .run = [this] { recordListButtonClicked(RecordList::DeleteColumn); }});
}
