/*
 * Starts a private server through the cluster script in a temporary folder and points
 * DUEPOST_TEST_SERVER at its settings while the object lives. Each action runs through run(), and
 * the destructor stops the server and restores the variable.
 */
#include "own_cluster.h"

#include <QProcess>
#include <QtGlobal>

// If the start fails, up_ stays false and the variable is left unchanged.
OwnCluster::OwnCluster() : previous_(qgetenv("DUEPOST_TEST_SERVER"))
{
    if (!run(QStringLiteral("start")))
        return;
    up_ = true;
    qputenv("DUEPOST_TEST_SERVER",
            dir_.filePath(QStringLiteral("cluster/server.ini")).toLocal8Bit());
}

OwnCluster::~OwnCluster()
{
    run(QStringLiteral("stop"));
    if (previous_.isEmpty())
        qunsetenv("DUEPOST_TEST_SERVER");
    else
        qputenv("DUEPOST_TEST_SERVER", previous_);
}

bool OwnCluster::down()
{
    if (run(QStringLiteral("down")))
        up_ = false;
    return !up_;
}

bool OwnCluster::up()
{
    if (run(QStringLiteral("up")))
        up_ = true;
    return up_;
}

bool OwnCluster::run(const QString& action)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(DUEPOST_CLUSTER_SCRIPT),
                 {action, dir_.filePath(QStringLiteral("cluster"))});
    // Success needs a finish within 120 s, a normal exit and exit code 0. Otherwise error_ holds
    // the script's merged output.
    const bool ran = script.waitForFinished(120000) &&
                     script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    error_ = ran ? QString()
                 : QStringLiteral("cluster %1: %2")
                       .arg(action, QString::fromLocal8Bit(script.readAll()));
    return ran;
}
