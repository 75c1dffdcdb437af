#include "app/startup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <optional>

#include "app/about_box.h"
#include "app/accessible_names.h"
#include "app/instance_lock.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "app/second_start.h"
#include "app/sign_in.h"
#include "app/window_place.h"
#include "backup/backup_service.h"
#include "backup/owner_only.h"
#include "data/database.h"
#include "data/database_settings.h"
#include "data/period_summary.h"
#include "platform/dialogs.h"
#include "platform/twips.h"

namespace {

// The window's outer size in twips, frame and title bar included, rounded to the whole twip.
QSize outerTwips(const QWidget* window)
{
    const QSize frame = window->frameGeometry().size();
    return {static_cast<int>(std::lround(twips::fromPixels(frame.width()))),
            static_cast<int>(std::lround(twips::fromPixels(frame.height())))};
}

bool frameKnown(const QWidget* window)
{
    return window->frameGeometry().size() != window->size();
}

// Where the window opens: on the screen, centred, or where it was last closed on the folder.
struct StartPlace {
    QRect screen;
    std::optional<QRect> remembered;  // the outer rectangle
};

// The smallest outer size the window may have, in pixels: its start-up size on the screen.
QSize smallestOuter(const QRect& screen)
{
    const StartGeometry g = startGeometry(screen.width(), screen.height());
    return {twips::toPixels(g.width), twips::toPixels(g.height)};
}

// The place the window was last closed at on the folder, while it still lies on a screen and
// is no smaller than the window may be now.
std::optional<window_place::Place> rememberedPlace(const QString& folder, const QRect& screen)
{
    const std::optional<window_place::Place> place = window_place::load(folder);
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->availableGeometry();
    if (!place || !window_place::fits(place->frame, screens, smallestOuter(screen)))
        return std::nullopt;
    return place;
}

// The start-up size: the outer rectangle gets 85% by 80% of the screen, and the start size is
// read back from the window, since the window is a whole number of pixels and the window
// system may have made its own of the request. The smallest size must be one the window has.
// A remembered rectangle is at least that smallest size, which stays the start size.
void sizeOuterRectangle(MainWindow* window, const StartPlace& place)
{
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    if (place.remembered) {
        const QSize smallest = smallestOuter(place.screen);
        window->setStartSize(
            QSize(static_cast<int>(std::lround(twips::fromPixels(smallest.width()))),
                  static_cast<int>(std::lround(twips::fromPixels(smallest.height())))));
        window->resize(place.remembered->size() - frameExtra);
        return;
    }
    window->resize(smallestOuter(place.screen) - frameExtra);
    const QSize start = outerTwips(window);
    window->setStartSize(start);
}

// Centred on the screen with the size the window has, or where it was last.
void centre(MainWindow* window, const StartPlace& place)
{
    if (place.remembered) {
        window->move(place.remembered->topLeft());
        return;
    }
    const QRect& screen = place.screen;
    const QSize outer = outerTwips(window);
    const double left = twips::fromPixels(screen.width()) / 2 - outer.width() / 2.0;
    const double top = twips::fromPixels(screen.height()) / 2 - outer.height() / 2.0;
    window->move(screen.left() + twips::toPixels(left), screen.top() + twips::toPixels(top));
}

void applyStartGeometry(MainWindow* window, const StartPlace& place)
{
    sizeOuterRectangle(window, place);
    centre(window, place);
    window->Form_Resize();
}

const QString FrameWatchName = QStringLiteral("FrameWatch");

// A window manager puts its frame around the window only after the window is shown, so the
// outer rectangle of the start-up sizing is known only then. This waits for the frame, sizes
// and centres the window once more with it, lays out, and goes. Without a window manager no
// frame comes, and what was sized before the show stands.
class FrameWatch : public QObject {
public:
    FrameWatch(MainWindow* window, const StartPlace& place)
        : QObject(window), window_(window), place_(place)
    {
        setObjectName(FrameWatchName);
        window->installEventFilter(this);
        connect(&poll_, &QTimer::timeout, this, [this] { check(); });
        poll_.start(15);
        QTimer::singleShot(WaitMilliseconds, this, [this] { finish(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == window_ &&
            (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate))
            check();
        return false;
    }

private:
    static constexpr int WaitMilliseconds = 3000;

    void check()
    {
        if (done_)
            return;
        // Maximised or minimised before the frame came: the window is the cashier's now.
        if (window_->windowState() != Qt::WindowNoState) {
            finish();
            return;
        }
        if (!window_->isVisible() || !frameKnown(window_))
            return;
        finish();
        applyStartGeometry(window_, place_);
    }

    void finish()
    {
        done_ = true;
        setObjectName(QString());
        poll_.stop();
        window_->removeEventFilter(this);
        deleteLater();
    }

    MainWindow* window_;
    StartPlace place_;
    QTimer poll_;
    bool done_ = false;
};

Startup startWindow(const QString& programFolder, Dialogs& dialogs, Clock& clock, QScreen* screen)
{
    Startup result;
    QString settingsError;
    const DatabaseSettings settings = DatabaseSettings::load(programFolder, &settingsError);
    if (!settingsError.isEmpty()) {
        dialogs.warn(QStringLiteral("Database Server Connection Failure.\r\n\r\n") + settingsError);
        result.outcome = StartupOutcome::FileUnusable;
        return result;
    }
    const QString path = sign_in::signIn(settings, programFolder, dialogs);
    if (path.isEmpty()) {
        result.outcome = StartupOutcome::SignInCancelled;
        return result;
    }

    if (!settings.isServer() && !QFileInfo(path).isFile()) {
        const QString error = database::CreateMainDatabase(path);
        if (!error.isEmpty()) {
            dialogs.warn(error);
            result.outcome = StartupOutcome::CreationFailed;
            return result;
        }
    }

    if (!settings.isServer() && !QFileInfo(path).isFile()) {
        dialogs.warn(QStringLiteral("Database Server Connection Failure."));
        result.outcome = StartupOutcome::FileUnusable;
        return result;
    }
    // A file that lacks a table gets it; a file that is no database is left as it is. A file
    // made before the summary of billing periods is filled once, which on a large school takes
    // seconds: the cashier is told why the window is not up yet.
    std::unique_ptr<QLabel> fillingNotice;
    period_summary::setFillingNotice([&fillingNotice](const QString& text) {
        fillingNotice = std::make_unique<QLabel>(text);
        fillingNotice->setObjectName(QStringLiteral("FillingNotice"));
        fillingNotice->setWindowTitle(Dialogs::Title);
        fillingNotice->setMargin(24);
        fillingNotice->show();
        QCoreApplication::processEvents();
    });
    const QString schemaError = database::ensureSchema(path);
    period_summary::setFillingNotice({});
    fillingNotice.reset();
    if (!schemaError.isEmpty()) {
        dialogs.warn(QStringLiteral("Database Server Connection Failure.\r\n\r\n") + schemaError);
        result.outcome = StartupOutcome::FileUnusable;
        return result;
    }

    sign_in::rememberRights(path);

    auto window = std::make_unique<MainWindow>(programFolder, dialogs, clock);
    StartPlace place{screen ? screen->geometry() : QRect(0, 0, 1024, 768), std::nullopt};
    const std::optional<window_place::Place> remembered =
        rememberedPlace(programFolder, place.screen);
    if (remembered)
        place.remembered = remembered->frame;
    sizeOuterRectangle(window.get(), place);
    window->BuildMainWindow();
    addAboutBox(window.get(), clock, programFolder, path);
    nameWindowControls(window.get());
    second_start::listenForLaterStarts(programFolder, window.get());
    centre(window.get(), place);
    window->show();
    if (frameKnown(window.get()))
        applyStartGeometry(window.get(), place);  // the frame came with the show
    else
        new FrameWatch(window.get(), place);
    if (remembered && remembered->maximized)
        window->showMaximized();
    window->activateWindow();
    result.window = std::move(window);
    result.outcome = StartupOutcome::Shown;
    return result;
}

}  // namespace

bool awaitingWindowFrame(const MainWindow& window)
{
    return window.findChild<QObject*>(FrameWatchName, Qt::FindDirectChildrenOnly) != nullptr;
}

Startup startProgram(const QString& programFolder, Dialogs& dialogs, Clock& clock, QScreen* screen,
                     std::unique_ptr<QLockFile> heldLock)
{
    Startup result;
    // The lock comes first: no other copy may be creating, opening or replacing the file.
    if (heldLock) {
        result.instanceLock = std::move(heldLock);
    } else {
        instance_lock::Taken taken = instance_lock::take(programFolder);
        if (!taken.lock && !taken.unwritableFolder) {
            if (!taken.refusal.isEmpty())
                dialogs.warn(taken.refusal);
            result.outcome = taken.refusal.isEmpty() ? StartupOutcome::SecondInstance
                                                     : StartupOutcome::InUseElsewhere;
            return result;
        }
        // An unwritable folder holds no lock file: a data file there cannot be made or written,
        // which the start tells below, and a server's window needs none.
        result.instanceLock = std::move(taken.lock);
    }
    // What a backup or restore killed midway left is no other copy's work in progress now.
    if (result.instanceLock) {
        const QString backups = backup::BackupSettings::load(programFolder).folder;
        backup::removeLeftovers(database::pathIn(programFolder), backups);
        owner_only::tightenDataFolder(programFolder, backups);
    }
    Startup shown = startWindow(programFolder, dialogs, clock, screen);
    if (shown.outcome != StartupOutcome::Shown)
        return shown;
    shown.instanceLock = std::move(result.instanceLock);
    return shown;
}
