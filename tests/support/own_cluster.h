#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A throw-away server of a test's own (tests/server/cluster), which the test may shut down and
// start again under open windows without disturbing the tests that share the run's cluster.
// While it lives, the server fixtures (test_server.h) make their databases on it.
class OwnCluster {
public:
    OwnCluster();
    ~OwnCluster();
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    // Empty when the server runs; otherwise why it does not.
    QString error() const { return error_; }
    // Shuts the server down as its administrator would: every session is told and ended.
    bool down();
    // Starts it again, on the same port with the same data.
    bool up();
    bool isUp() const { return up_; }

private:
    bool run(const QString& action);

    QTemporaryDir dir_;
    QByteArray previous_;  // the run's cluster, named again when this one goes
    QString error_;
    bool up_ = false;
};
