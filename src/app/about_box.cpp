#include "app/about_box.h"

#include <QAction>
#include <QDir>
#include <QWidget>

#include "backup/backup_service.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

QString aboutText(const QString& dataFolder)
{
    return QStringLiteral("Brenwick Duepost System ") + QStringLiteral(DUEPOST_VERSION) +
           QStringLiteral("\r\n\r\nData folder:\r\n") +
           QDir::toNativeSeparators(QDir(dataFolder).absolutePath()) +
           QStringLiteral("\r\n\r\nLast good backup: ") + lastBackupText(dataFolder);
}

QString lastBackupText(const QString& dataFolder)
{
    const auto last = backup::lastGoodBackup(backup::BackupSettings::load(dataFolder).folder);
    return last ? formats::dateTime12(*last) : QStringLiteral("none yet");
}

void addAboutBox(QWidget* window, Dialogs& dialogs, const QString& dataFolder)
{
    auto* action = new QAction(QStringLiteral("About Duepost"), window);
    action->setObjectName(QStringLiteral("actionAbout"));
    action->setShortcut(Qt::Key_F1);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window,
                     [&dialogs, dataFolder] { dialogs.inform(aboutText(dataFolder)); });
    window->addAction(action);
}
