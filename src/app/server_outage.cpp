// The server went away under the window: one notice at the window's foot while the program
// reconnects, and once the server answers, the lists read again where they stood.
#include "app/main_window.h"
#include "data/server_link.h"
#include "platform/connection_notice.h"

void MainWindow::watchServerLink()
{
    ServerLink* link = ServerLink::of(DatabaseAddress);
    if (!link)
        return;
    connectionNotice_ = new ConnectionNotice(this);
    connect(link, &ServerLink::wentDown, connectionNotice_, &ConnectionNotice::showLost);
    connect(link, &ServerLink::cameBack, this, [this] {
        connectionNotice_->hide();
        // What changed meanwhile went unheard: the rows are read again all the same.
        reloadWhenIdle();
    });
    if (link->isDown())
        connectionNotice_->showLost();
}
