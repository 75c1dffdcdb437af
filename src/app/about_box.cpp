#include "app/about_box.h"

#include <QAction>
#include <QDir>
#include <QWidget>

#include "platform/dialogs.h"

QString aboutText(const QString& dataFolder)
{
    return QStringLiteral("Brenwick Duepost System ") + QStringLiteral(DUEPOST_VERSION) +
           QStringLiteral("\r\n\r\nData folder:\r\n") +
           QDir::toNativeSeparators(QDir(dataFolder).absolutePath());
}

void addAboutBox(QWidget* window, Dialogs& dialogs, const QString& dataFolder)
{
    auto* action = new QAction(QStringLiteral("About Duepost"), window);
    action->setObjectName(QStringLiteral("actionAbout"));
    action->setShortcut(Qt::Key_F1);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window,
                     [&dialogs, text = aboutText(dataFolder)] { dialogs.inform(text); });
    window->addAction(action);
}
