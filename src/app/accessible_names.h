#pragma once

class QWidget;

// Gives every control of the window a name a screen reader can say. Buttons and options say
// their captions by themselves; a box takes the caption above it (as its label's buddy); the
// grids, the search box and the controls without a caption of their own are named for their
// role.
void nameWindowControls(QWidget* window);
