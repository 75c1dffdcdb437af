#pragma once

#include <QString>
#include <functional>

#include "platform/box_text.h"

class QLineEdit;

// Holds a one-line box to what it takes, for every way text comes in: typed, pasted (the paste
// keys, the box's menu, the middle mouse button), dropped with the mouse, or set from the file.
// A text put in keeps only what the box takes and is then cut to the box's length, so that a
// pasted "0917 123 4567" becomes 09171234567 instead of being cut to 0917 123 45 first.
namespace guarded_box {

struct Rule {
    box_text::Accepts accepts;  // empty: every character
    // What the box makes of a whole text put in before its characters are kept; empty: nothing.
    std::function<QString(const QString&)> prepare;
};

// What the box keeps of a text put into it.
QString admit(const Rule& rule, const QString& text);

// The box keeps to the rule from now on; its text is held to it at once.
void guard(QLineEdit* box, const Rule& rule = {});

}  // namespace guarded_box
