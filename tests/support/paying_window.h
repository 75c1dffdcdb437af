#pragma once

#include <QProcess>
#include <QString>
#include <optional>

// Another cashier's window in a process of its own, caught in the middle of a payment: it
// stores a payment of the bill on the folder's database, says "paying" and waits, its
// transaction open and the billing's lock held, until it is stopped or killed.
//
// The test executable runs the window: its main() first asks runIfAsked().
class PayingWindow {
public:
    // When the arguments ask for the paying window ("--pay-and-wait FOLDER BILL"), runs it and
    // gives its exit code.
    static std::optional<int> runIfAsked(int argc, char** argv);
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
