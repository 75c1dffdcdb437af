#include "app/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/keyboard.h"
#include "billing/grid_position.h"
#include "data/database.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "sms/automatic_sender.h"
#include "sms/reminder_poster.h"

Form1::Form1(const QString& dataFolder, Dialogs& dialogs, Clock& clock, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), clock_(clock)
{
    setObjectName(QStringLiteral("Form1"));
    DataFolder = dataFolder;
    DatabasePath = database::pathIn(dataFolder);
    Gateway = GatewaySettings::load(dataFolder);
    setWindowTitle(normalTitle());
    // The window sees every key before the focused control.
    qApp->installEventFilter(this);
}

Form1::~Form1()
{
    qApp->removeEventFilter(this);
    if (automaticSender_)
        automaticSender_->stop();
}

QString Form1::normalTitle() const
{
    return QStringLiteral(" Brenwick Duepost System v%1.%2")
        .arg(DUEPOST_VERSION_MAJOR)
        .arg(DUEPOST_VERSION_MINOR);
}

void Form1::reportDatabaseError(const QString& engineText)
{
    dialogs_.warn(
        QStringLiteral("The database refused the change; nothing of it was saved.\r\n\r\n") +
        engineText);
}

void Form1::connectHandlers()
{
    for (int i = 0; i < Option1.size(); ++i) {
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Option1_Click(i);
        });
        // The view decides whether Frame3 is the billing creator or the filter panel.
        connect(Option1[i], &QRadioButton::toggled, this, [this] { followMode(); });
    }
    for (int i = 0; i < Option3.size(); ++i)
        connect(Option3[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Option3_Click(i);
        });
    for (int i = 0; i < Combo1.size(); ++i)
        connect(Combo1[i], &QComboBox::currentIndexChanged, this, [this, i] { Combo1_Click(i); });
    buildCommands();
    connect(Text3, &QLineEdit::textChanged, this, [this] { Text3_Change(); });
    // Counts the automatic sender stored show in the billing grid, which stays on its bill.
    connect(automaticSender_, &AutomaticSender::countsStored, this,
            [this] { billing::reloadOnBill(*Data2, billing::currentBillId(*Data2)); });
    connect(DBGrid1, &DataGrid::buttonClicked, this, [this](int c) { DBGrid1_ButtonClick(c); });
    connect(DBGrid2, &DataGrid::buttonClicked, this, [this](int c) { DBGrid2_ButtonClick(c); });
    for (QLineEdit* box : Text1)
        box->installEventFilter(this);
    for (QLineEdit* box : Text2)
        box->installEventFilter(this);
    Text3->installEventFilter(this);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys of this window pass the window's own handler first; a modal box is another window.
        // The commands' keys normally run as shortcuts before any key press; one that reaches
        // a control all the same (the control claimed it, or it was sent to the control
        // directly) runs its command here, and the control never sees it.
        if (widget && (widget == this || isAncestorOf(widget)) && isVisible()) {
            if (Form_KeyDown(key->keyCombination()))
                return true;
            if (keyboard::walkOrPress(*this, widget, key))
                return true;
        }
    } else if (type == QEvent::ShowToParent || type == QEvent::HideToParent) {
        // The mode lives in the controls: an overlay opens by being shown and closes by being
        // hidden (the view is followed through its options).
        if (watched == DBGrid2 || watched == Frame1 || watched == Frame3)
            followMode();
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QWidget::eventFilter(watched, event);
    const int i1 = Text1.indexOf(box);
    const int i2 = Text2.indexOf(box);
    if (i1 < 0 && i2 < 0 && box != Text3)
        return QWidget::eventFilter(watched, event);

    if (type == QEvent::FocusIn) {
        if (i1 >= 0)
            Text1_GotFocus(i1);
        else if (i2 >= 0)
            Text2_GotFocus(i2);
        else
            Text3_GotFocus();
        // Selecting the whole text must outlast the focus event's own cursor placement.
        QTimer::singleShot(0, box, [box] {
            if (box->hasFocus())
                box->selectAll();
        });
    } else if (type == QEvent::FocusOut) {
        if (i1 >= 0)
            Text1_LostFocus(i1);
        else if (i2 >= 0)
            Text2_LostFocus(i2);
        else
            Text3_LostFocus();
    } else if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (i1 >= 0 || i2 >= 0) {
            const bool taken =
                i1 >= 0 ? Text1_KeyDown(i1, key->key()) : Text2_KeyDown(i2, key->key());
            if (taken)
                return true;
            if (const auto ch = keyboard::typedCharacter(key)) {
                const bool drop = i1 >= 0 ? Text1_KeyPress(i1, *ch) : Text2_KeyPress(i2, *ch);
                if (drop)
                    return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activatedOnce_) {
        activatedOnce_ = true;
        Form_Activate();
    } else if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (quitConfirmed_ || Form_QueryUnload()) {
        event->accept();
        return;
    }
    event->ignore();
}

bool Form1::Form_QueryUnload()
{
    if (!dialogs_.askYesNo(QStringLiteral("Do you really want to QUIT this system?")))
        return false;
    quitConfirmed_ = true;
    automaticSender_->stop();
    if (Data1)
        Data1->close();
    QCoreApplication::quit();
    return true;
}

void Form1::Form_Activate()
{
    // The student-view branch of the view selection, without changing the selected option.
    Option1_Click(0);
}
