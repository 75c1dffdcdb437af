/*
 * Finds the one character a key press writes, if it writes any.
 */
#include "platform/keys.h"

#include <QKeyEvent>

namespace keys {

std::optional<QChar> typedCharacter(const QKeyEvent* key)
{
    const QString typed = key->text();
    // A key held with Ctrl or Alt, or whose text is empty or longer than one character, writes
    // nothing.
    if (typed.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return std::nullopt;
    const QChar ch = typed.at(0);
    if (ch == QChar(0x08) || ch.isPrint())
        return ch;
    return std::nullopt;
}

}  // namespace keys
