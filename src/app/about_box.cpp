/*
 * Builds the text of the F1 box and hangs the F1 action on the main window. aboutText reads the
 * backup folder from the settings kept in the data folder, asks for the last good backup up to
 * `now`, and adds any clock warning. addAboutBox makes a HelpWindow and an F1 action that rebuilds
 * the text from clock.now() on each press, so a backup made since the last press shows at once.
 */
#include "app/about_box.h"

#include <QAction>
#include <QDir>

#include "app/help_hint.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "backup/backup_service.h"
#include "backup/clock_sanity.h"
#include "platform/clock.h"
#include "platform/formats.h"

QString aboutText(const QString& dataFolder, const QString& databaseAddress, const QDateTime& now)
{
    const QString backups = backup::BackupSettings::load(dataFolder).folder;
    const auto last = backup::lastGoodBackup(backups, now);
    // Lines are joined with CRLF pairs; with no good backup the line reads "none yet".
    QString text = QStringLiteral("Brenwick Duepost System ") + QStringLiteral(DUEPOST_VERSION) +
                   QStringLiteral("\r\n\r\nData folder:\r\n") +
                   QDir::toNativeSeparators(QDir(dataFolder).absolutePath()) +
                   QStringLiteral("\r\n\r\nLast good backup: ") +
                   (last ? formats::dateTime12(*last) : QStringLiteral("none yet"));
    // An empty warning adds nothing, so the text then ends at the backup line.
    const QString clock = backup::clockWarning(backups, databaseAddress, now);
    if (!clock.isEmpty())
        text += QStringLiteral("\r\n\r\n") + clock;
    return text;
}

void addAboutBox(MainWindow* window, Clock& clock, const QString& dataFolder,
                 const QString& databaseAddress)
{
    auto* action = new QAction(QStringLiteral("Keys and About Duepost"), window);
    action->setObjectName(QStringLiteral("actionAbout"));
    action->setShortcut(Qt::Key_F1);
    action->setShortcutContext(Qt::WindowShortcut);
    auto* help = new HelpWindow(*window, window);
    // The clock is captured by reference, so the Clock passed in must live as long as the action
    // can fire.
    QObject::connect(action, &QAction::triggered, help, [help, &clock, dataFolder, databaseAddress] {
        help->showWith(aboutText(dataFolder, databaseAddress, clock.now()));
    });
    window->addAction(action);

    // F1 said on screen, where the foot of the window has room for it.
    if (auto* list = window->findChild<QWidget*>(QStringLiteral("DBGrid1"),
                                                 Qt::FindDirectChildrenOnly)) {
        // Without a direct child named DBGrid1 there is no on-screen hint, but F1 still works.
        auto* hint = new HelpHint(window, list);
        QObject::connect(hint, &HelpHint::clicked, action, &QAction::trigger);
    }
}
