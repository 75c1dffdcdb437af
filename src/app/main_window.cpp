#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/keyboard.h"
#include "app/window_place.h"
#include "billing/billing_creator.h"
#include "billing/billing_grid.h"
#include "browse/gender_filter_panel.h"
#include "browse/record_list.h"
#include "browse/search_box.h"
#include "browse/view_options.h"
#include "data/database_settings.h"
#include "paperwork/paperwork_commands.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "sms/automatic_sender.h"
#include "sms/manual_sender.h"
#include "sms/reminder_poster.h"

MainWindow::MainWindow(const QString& dataFolder, Dialogs& dialogs, Clock& clock, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), clock_(clock)
{
    setObjectName(QStringLiteral("Form1"));
    DataFolder = dataFolder;
    QString settingsError;  // already told at start-up
    DatabaseAddress = DatabaseSettings::load(dataFolder, &settingsError).addressIn(dataFolder);
    setWindowTitle(normalTitle());
    // The window sees every key before the focused control.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    if (automaticSender_)
        automaticSender_->stop();
}

QString MainWindow::normalTitle() const
{
    return QStringLiteral(" Brenwick Duepost System v%1.%2")
        .arg(DUEPOST_VERSION_MAJOR)
        .arg(DUEPOST_VERSION_MINOR);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress ||
        event->type() == QEvent::Wheel)
        noteInput();
    // Claimed before the window's shortcuts see it; the popup then gets the key.
    if (event->type() == QEvent::ShortcutOverride &&
        keyboard::escapeOfAPopup(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys of this window pass the window's own handler first; a modal box is another window.
        // The commands' keys normally run as shortcuts before any key press; one that reaches
        // a control all the same (the control claimed it, or it was sent to the control
        // directly) runs its command here, and the control never sees it. The panels' own
        // keys come after, in their controls' filters.
        if (widget && (widget == this || isAncestorOf(widget)) && isVisible()) {
            if (runKeyCommand(key->keyCombination()))
                return true;
            if (keyboard::walkOrPress(this, tabWalk(), widget, key))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activatedOnce_) {
        activatedOnce_ = true;
        // The student view's layout and list, without changing the option chosen.
        showView(ViewOptions::Students);
    } else if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (quitConfirmed_ || mayClose()) {
        event->accept();
        rememberPlace();
        return;
    }
    event->ignore();
}

void MainWindow::rememberPlace() const
{
    // Maximised or minimised, the place kept is the one the window comes back to; the frame
    // around it is the frame it has now.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QRect normal =
        windowState() & (Qt::WindowMaximized | Qt::WindowMinimized) ? normalGeometry() : client;
    const QRect outer =
        normal.adjusted(frame.left() - client.left(), frame.top() - client.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    window_place::save(DataFolder, {outer, isMaximized()});
}

bool MainWindow::mayClose()
{
    if (!dialogs_.askYesNo(QStringLiteral("Do you really want to QUIT this system?")))
        return false;
    quitConfirmed_ = true;
    automaticSender_->stop();
    backUpBeforeQuit();
    recordList_->rows().close();
    QCoreApplication::quit();
    return true;
}

QVector<QWidget*> MainWindow::tabWalk() const
{
    // An open overlay's own controls come first, so that Tab from any of them reaches the
    // rest of them before it reaches what stays usable behind the overlay (the search box,
    // the automatic sender's switch). A group of option buttons is one stop, at its chosen
    // option.
    QVector<QWidget*> walk;
    const bool creatorOpen = creator_->isOpen();
    if (studentPanel_->isOpen())
        walk << studentPanel_->tabStops();
    else if (billingGrid_->isOpen())
        walk << billingGrid_->grid() << billingGrid_->addDueDateButton()
             << billingGrid_->hideButton();
    else if (creatorOpen)
        walk << creator_->tabStops();
    walk << addStudentButton_ << searchBox_->box() << recordList_->grid() << viewOptions_->chosen()
         << genderFilter_->chosen();
    if (!creatorOpen)
        walk << creator_->lists();
    walk << automaticSender_->senderSwitch();
    return walk;
}
