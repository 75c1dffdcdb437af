#pragma once

#include <QChar>
#include <optional>

class Form1;
class QKeyEvent;
class QWidget;

// The window's keyboard beyond the handlers of single controls.
namespace keyboard {

// Tab and Shift+Tab walk the controls, an open overlay's own controls before anything usable
// behind it; the arrow keys move the student's gender choice; Enter presses the focused
// command button. True when the key pressed in the widget was used.
bool walkOrPress(Form1& window, QWidget* widget, const QKeyEvent* key);

// The character a key writes, when it writes one: a printable character or Backspace. Tab,
// Delete and the other control keys write none.
std::optional<QChar> typedCharacter(const QKeyEvent* key);

}  // namespace keyboard
