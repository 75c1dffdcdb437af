#pragma once

#include <QVector>

class QKeyEvent;
class QWidget;

// The window's keyboard beyond the handlers of single controls.
namespace keyboard {

// Tab and Shift+Tab walk the controls in the order given, skipping those that cannot take the
// focus; Enter presses the focused command button. True when the key pressed in the widget
// was used.
bool walkOrPress(QWidget* window, const QVector<QWidget*>& walk, QWidget* widget,
                 const QKeyEvent* key);

// ESC while a list is dropped down (or another popup is open) closes that popup and nothing
// else: the window's own ESC, which closes an overlay or asks to quit, must not take it.
bool escapeOfAPopup(const QKeyEvent* key);

}  // namespace keyboard
