#include "platform/progress_box.h"

ProgressBox::ProgressBox(const QString& text, QWidget* parent)
    : box_(text, QStringLiteral("Cancel"), 0, 0, parent)
{
    box_.setWindowModality(Qt::WindowModal);
    box_.setMinimumDuration(500);
    // The dialog would rise by itself a few seconds after it is made, even over a message shown
    // before any work began; this box rises only once the work has said how far it is.
    box_.reset();
}

bool ProgressBox::tell(int done, int total)
{
    box_.setMaximum(total);
    box_.setValue(total > 0 ? done : 0);
    return !box_.wasCanceled();
}
