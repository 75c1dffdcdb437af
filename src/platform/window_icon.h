#pragma once

#include <QImage>

// The window's icon (look::windowIcon) at any size in pixels, square; also drawn into the icon
// files of an installed copy. Needs no application object.
QImage drawWindowIcon(int size);
