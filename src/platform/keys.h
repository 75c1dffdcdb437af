#pragma once

#include <QChar>
#include <optional>

class QKeyEvent;

namespace keys {

// The character a key writes, when it writes one: a printable character or Backspace. Tab,
// Delete and the other control keys write none.
std::optional<QChar> typedCharacter(const QKeyEvent* key);

}  // namespace keys
