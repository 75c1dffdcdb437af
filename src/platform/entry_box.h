#pragma once

class QLineEdit;

// How every box of the window shows that it is being typed into.
namespace entry_box {

// Yellow, with its whole text selected: what is typed replaces it.
void enter(QLineEdit* box);
// White again.
void leave(QLineEdit* box);

}  // namespace entry_box
