#pragma once

#include <QString>

#include "platform/Graphics.h"

// Text <-> number and colour conversions in the settings file's notation.

// Optional leading blanks, an optional sign, then decimal digits that fit in 32
// bits signed, or up to eight hexadecimal digits after "$", "0x" or "x" taken
// as a 32-bit pattern. Anything else raises EConvertError
// "'<text>' は整数ではありません".
int StrToInt(const QString &text);
QString IntToStr(int value);

// One of the 42 colour identifiers (any ASCII letter case), else an integer as
// StrToInt reads it, with StrToInt's error.
TColor StringToColor(const QString &text);
// The identifier of the colour when it has one, else "$" and eight upper-case
// hexadecimal digits.
QString ColorToString(TColor color);
