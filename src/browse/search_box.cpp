/*
 * Builds the search line edit over the grids and watches its focus: entering clears the prompt,
 * leaving puts it back, and text changes emit the words made plain.
 */
#include "browse/search_box.h"

#include <QEvent>
#include <QLineEdit>

#include "platform/entry_box.h"
#include "platform/formats.h"
#include "platform/guarded_box.h"
#include "platform/look.h"

namespace {
const QString Prompt = QStringLiteral("<Search Here>");
}

SearchBox::SearchBox(QWidget* window) : QObject(window)
{
    setObjectName(QStringLiteral("SearchBox"));
    box_ = new QLineEdit(window);
    box_->setObjectName(QStringLiteral("Text3"));
    box_->setFont(look::verdana(8, false));
    box_->setFrame(false);
    box_->setText(Prompt);
    guarded_box::guard(box_);
    box_->installEventFilter(this);
    // Text set while the window is still hidden, as the prompt is here, emits nothing.
    connect(box_, &QLineEdit::textChanged, this, [this] {
        if (box_->window()->isVisible())
            emit searched(formats::freeText(box_->text()));
    });
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box_)
        return false;
    if (event->type() == QEvent::FocusIn) {
        if (box_->text() == Prompt)
            box_->clear();
        entry_box::enter(box_);
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving restores the prompt whatever was typed, so no search text stays between visits.
        box_->setText(Prompt);
        entry_box::leave(box_);
    }
    return false;
}
