#pragma once

#include <QSize>
#include <QStringList>

// What the program needs to know of the display.

// The installed font families in sorted order, each once, with the entry "Default".
QStringList ScreenFonts();
// The family of an entry of Qt's family list, without the foundry that Qt
// appends in brackets when several foundries supply the same family.
QString fontFamilyName(const QString &listed);
// The primary display's size in pixels, as of now.
QSize ScreenSize();
