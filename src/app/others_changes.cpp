// Another cashier's change, heard from the server, reaches this window: the record list and an
// open billing grid are read again once this cashier is idle, standing where they stood.
#include <QApplication>
#include <QTimer>

#include "app/main_window.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "data/change_notices.h"

namespace {

// How often a waiting reload looks again whether the cashier is idle.
constexpr int IdleCheckMs = 250;
// Idle: no key or button for this long, so a list never moves under a hand at work.
constexpr qint64 QuietMs = 1500;

}  // namespace

void MainWindow::watchOthersChanges()
{
    changeNotices_ = new ChangeNotices(DatabaseAddress, this);
    othersReload_ = new QTimer(this);
    othersReload_->setObjectName(QStringLiteral("OthersReload"));
    othersReload_->setSingleShot(true);
    othersReload_->setInterval(IdleCheckMs);
    connect(changeNotices_, &ChangeNotices::othersChanged, this, &MainWindow::reloadWhenIdle);
    connect(othersReload_, &QTimer::timeout, this, &MainWindow::takeOthersChanges);
}

void MainWindow::reloadWhenIdle()
{
    othersChanged_ = true;
    if (!othersReload_->isActive())
        othersReload_->start();
}

void MainWindow::noteInput()
{
    lastInput_.start();
}

bool MainWindow::idleForOthersChanges() const
{
    // An overlay holds the student it was opened for; a box asks about the rows shown.
    return !studentPanel_->isOpen() && !creator_->isOpen() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && QApplication::mouseButtons() == Qt::NoButton &&
           (!lastInput_.isValid() || lastInput_.elapsed() >= QuietMs);
}

void MainWindow::takeOthersChanges()
{
    if (!othersChanged_)
        return;
    if (!idleForOthersChanges()) {
        othersReload_->start();
        return;
    }
    othersChanged_ = false;
    const ListRow at = recordList_->currentRow();
    recordList_->reload();
    if (!at.isEmpty()) {
        if (at.YearName.isEmpty())
            recordList_->position(at.IDNo);
        else
            recordList_->position(at.IDNo, at.YearName, at.GradeName, at.SectionName);
    }
    if (billingGrid_->isOpen())
        billingGrid_->reloadOnCurrentBill();
}
