#pragma once

#include <QProgressDialog>
#include <QString>

class QWidget;

// The box long work shows while the window waits for it: it rises after half a second, holds
// the window below it, and offers Cancel.
class ProgressBox {
public:
    ProgressBox(const QString& text, QWidget* parent);

    // What long work hears: done of total (a total of 0 when it is not known). False once the
    // cashier has cancelled.
    bool tell(int done, int total);
    bool cancelled() const { return box_.wasCanceled(); }

private:
    QProgressDialog box_;
};
