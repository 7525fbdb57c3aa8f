#pragma once

#include <QSize>
#include <QStringList>

// What the program needs to know of the display.

// The installed font families in sorted order, with the entry "Default".
QStringList ScreenFonts();
// The primary display's size in pixels, as of now.
QSize ScreenSize();
