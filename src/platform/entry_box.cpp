#include "platform/entry_box.h"

#include <QLineEdit>
#include <QTimer>

#include "platform/look.h"

namespace entry_box {

void enter(QLineEdit* box)
{
    look::setBackground(box, look::Yellow);
    box->selectAll();
    // The focus event places the cursor after its filters have run; selecting again once it
    // is done keeps the whole text selected.
    QTimer::singleShot(0, box, [box] {
        if (box->hasFocus())
            box->selectAll();
    });
}

void leave(QLineEdit* box)
{
    look::setBackground(box, look::White);
}

}  // namespace entry_box
