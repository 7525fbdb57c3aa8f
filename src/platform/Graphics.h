#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>

// Colours as the settings file stores them: 0x00BBGGRR for a fixed colour; the
// top bit set means "the system colour whose index is in the low byte".
using TColor = qint32;

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);
constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clNone = 0x1FFFFFFF;

// A system colour follows the current palette.
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor &color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// The program's notion of a font: face name as stored, size in points as an
// integer of our own (0 or less is kept as typed even though Qt cannot draw
// it), colour and style.
struct TFont {
    QString Name;
    int Size = 9;
    TColor Color = clWindowText;
    TFontStyles Style = 0;

    // The QFont to draw with: the nearest size Qt can draw.
    QFont toQFont() const;
    QColor qColor() const { return ColorToQColor(Color); }
    bool operator==(const TFont &other) const = default;
};

// "ＭＳ Ｐゴシック" at 9 points, the window text colour, no style.
TFont designFont();
