// Carrying the window's place, size, font and toolbars between the settings
// file and the main window.
#include "platform/Conversions.h"
#include "platform/Cp932.h"
#include "platform/Screen.h"
#include "settings/IniFile.h"
#include "settings/SettingsWindow.h"

namespace {

constexpr qsizetype kMaxFontNameBytes = 31;

bool isTrue(const QString &text)
{
    return text == QLatin1String("True");
}

QString trueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The first `limit` bytes of the name in CP932, never half a character.
QString cutToBytes(const QString &name, qsizetype limit)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype length = (name[i].isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const auto encoded = Cp932::encode(name.mid(i, length));
        const qsizetype size = encoded ? encoded->size() : 1;
        if (bytes + size > limit)
            break;
        bytes += size;
        i += length;
    }
    return name.left(i);
}

} // namespace

void LoadWindowSettings(const QString &section, SettingsWindow &window)
{
    // Each step reads its key when it runs: a key that fails stops the load
    // with the earlier steps applied.
    window.setOuterTop(ReadTop(section));
    window.setOuterLeft(ReadLeft(section));
    window.setOuterHeight(ReadHeight(section));
    window.setOuterWidth(ReadWidth(section));
    // Applied as read: the panel may leave its neighbour no room at all.
    window.setPanelWidth(ReadPanelWidth(section));

    window.setFontNameItems(ScreenFonts());
    window.setFontNameText(ReadFontName(section));
    window.setFontSizeText(IntToStr(ReadFontSize(section)));

    TFont font = window.Font();
    const QString name = ReadFontName(section);
    if (!name.isEmpty()) {
        font.Name = cutToBytes(name, kMaxFontNameBytes);
        window.setFont(font);
    }
    font.Size = ReadFontSize(section);
    window.setFont(font);
    font.Color = ReadFontColor(section);
    window.setFont(font);
    // Each style key replaces the whole style: the last one that is "True" wins.
    font.Style = 0;
    if (isTrue(ReadFontBold(section)))
        font.Style = fsBold;
    if (isTrue(ReadFontItalic(section)))
        font.Style = fsItalic;
    if (isTrue(ReadFontUnderline(section)))
        font.Style = fsUnderline;
    if (isTrue(ReadFontStrikeOut(section)))
        font.Style = fsStrikeOut;
    window.setFont(font);

    window.setToolBarShown(SettingsWindow::Bar::Standard, isTrue(ReadDefToolBar(section)));
    window.setToolBarShown(SettingsWindow::Bar::Font, isTrue(ReadFontToolBar(section)));
}

void SaveWindowSettings(const QString &section, const SettingsWindow &window)
{
    const QRect outer = window.outerFrame();
    WriteTop(section, qMax(0, outer.top()));
    WriteLeft(section, qMax(0, outer.left()));
    // A window as large as the screen is stored a little smaller, so that it
    // comes back inside the screen with its frame.
    const QSize screen = ScreenSize();
    WriteHeight(section, outer.height() < screen.height() ? outer.height() : outer.height() - 10);
    WriteWidth(section, outer.width() < screen.width() ? outer.width() : outer.width() - 10);
    WritePanelWidth(section, window.panelWidth());

    const TFont &font = window.Font();
    WriteFontName(section, font.Name);
    WriteFontSize(section, IntToStr(font.Size));
    WriteFontColor(section, ColorToString(font.Color));
    WriteFontBold(section, trueFalse(font.Style == fsBold));
    WriteFontItalic(section, trueFalse(font.Style == fsItalic));
    WriteFontUnderline(section, trueFalse(font.Style == fsUnderline));
    WriteFontStrikeOut(section, trueFalse(font.Style == fsStrikeOut));
    WriteDefToolBar(section, trueFalse(window.toolBarShown(SettingsWindow::Bar::Standard)));
    WriteFontToolBar(section, trueFalse(window.toolBarShown(SettingsWindow::Bar::Font)));
}
