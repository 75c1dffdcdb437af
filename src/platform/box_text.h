#pragma once

#include <QString>
#include <functional>

// What a one-line box keeps of a text put into it, however the text came: typed, pasted,
// dropped, or read from the file. One rule for every box, so that no way in skips it.
namespace box_text {

// The characters a box takes; an empty test takes every character.
using Accepts = std::function<bool(QChar)>;

// The text on one line: each line break (CR LF, CR, LF, a vertical tab, a form feed, a line or
// paragraph separator) and each tab becomes one blank; other control characters go.
QString oneLine(const QString& text);

// What a box keeps of a text: the text on one line, then only the characters the box takes.
// The box's length then cuts what is left.
QString admit(const QString& text, const Accepts& accepts);

}  // namespace box_text
