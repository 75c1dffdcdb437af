#pragma once

#include <QProcess>
#include <QString>

// Another cashier's window in a process of its own, caught in the middle of a payment: it
// stores a payment of the bill on the folder's database, says "paying" and waits, its
// transaction open and the billing's lock held, until it is stopped or killed.
//
// The test executable runs the window: its main() hands "--pay-and-wait FOLDER BILL" to
// payAndWait().
class PayingWindow {
public:
    static constexpr const char* Argument = "--pay-and-wait";
    // The helper mode's body, in the test's own process.
    static int payAndWait(const QString& folder, qint64 billId);
    // What the window pays: an amount no other payment of the tests uses.
    static constexpr qint64 PaidCents = 77700;

    ~PayingWindow();
    // Starts the window and waits until it has written its payment; false when it did not.
    bool start(const QString& folder, qint64 billId);
    // Stops the process as a hung computer stops: its connection stays open, it answers
    // nothing.
    void freeze();
    void kill();

    QProcess process;
};
