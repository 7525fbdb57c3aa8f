/*
 * Converts TColor values to and from QColor, and TFont to QFont. ColorToQColor() looks system
 * colours up in the application palette at the time of the call and unpacks fixed ones byte by
 * byte. QColorToColor() makes fixed colours only, so a system colour sent through both comes back
 * as a plain RGB value.
 */
#include "platform/Graphics.h"

#include <QApplication>
#include <QPalette>

namespace {

QColor systemColor(int index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 0: return palette.color(QPalette::Button);          // clScrollBar
    case 1: return palette.color(QPalette::Window);          // clBackground
    case 2: return palette.color(QPalette::Highlight);       // clActiveCaption
    case 3: return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4: return palette.color(QPalette::Window);          // clMenu
    case 5: return palette.color(QPalette::Base);            // clWindow
    case 6: return palette.color(QPalette::Shadow);          // clWindowFrame
    case 7: return palette.color(QPalette::WindowText);      // clMenuText
    case 8: return palette.color(QPalette::Text);            // clWindowText
    case 9: return palette.color(QPalette::HighlightedText); // clCaptionText
    case 10: case 11: return palette.color(QPalette::Window);
    case 12: return palette.color(QPalette::Dark);           // clAppWorkSpace
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);         // clBtnFace
    case 16: return palette.color(QPalette::Dark);           // clBtnShadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text); // clGrayText
    case 18: return palette.color(QPalette::ButtonText);
    case 19: return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return palette.color(QPalette::Light);          // clBtnHighlight
    case 21: return palette.color(QPalette::Shadow);         // cl3DDkShadow
    case 22: return palette.color(QPalette::Midlight);       // cl3DLight
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    // An index above 24 gets the text colour, so the result is still a valid QColor.
    default: return palette.color(QPalette::Text);
    }
}

} // namespace

QColor ColorToQColor(TColor color)
{
    // System colours are negative as qint32; the unsigned copy lets the top bit be tested plainly.
    // 0x80000008 passes the test and gives index 8.
    const quint32 value = static_cast<quint32>(color);
    if (value & 0x80000000u)
        return systemColor(static_cast<int>(value & 0xFFu));
    // Must come before the unpacking, which would turn 0x1FFFFFFF into opaque white.
    if (color == clNone)
        return QColor(Qt::transparent);
    // Red is the lowest byte: 0x808000 becomes red 0, green 128, blue 128.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor QColorToColor(const QColor &color)
{
    // Alpha is dropped, so a transparent QColor becomes black (0), not clNone.
    return static_cast<TColor>((quint32(color.blue()) << 16) | (quint32(color.green()) << 8) | quint32(color.red()));
}

QFont TFont::toQFont() const
{
    QFont font(Name);
    // Qt rejects point sizes of 0 or less with a warning, so those are drawn at 1.
    font.setPointSize(Size > 0 ? Size : 1);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    return font;
}

TFont designFont()
{
    TFont font;
    font.Name = QString::fromUtf8("ＭＳ Ｐゴシック");
    return font;
}
