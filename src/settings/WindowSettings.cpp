// Carrying the window's place, size, font and toolbars between the settings
// file and the main window.
#include "app/PanelSplitter.h"
#include "app/TMainForm.h"
#include "app/ToolBar.h"
#include "platform/Conversions.h"
#include "platform/Cp932.h"
#include "platform/Screen.h"
#include "settings/IniFile.h"
#include "settings/OuterFrame.h"

#include <QComboBox>
#include <QSignalBlocker>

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

void LoadWindowSettings(const QString &section, TMainForm &form)
{
    // Each step reads its key when it runs: a key that fails stops the load
    // with the earlier steps applied.
    OuterFrame &frame = OuterFrame::of(&form);
    frame.setTop(ReadTop(section));
    frame.setLeft(ReadLeft(section));
    frame.setHeight(ReadHeight(section));
    frame.setWidth(ReadWidth(section));
    // Applied as read: the panel may leave its neighbour no room at all.
    form.Splitter1->setPanelWidth(ReadPanelWidth(section));

    {
        // Text the program sets is no change by the user.
        const QSignalBlocker nameBlocker(form.FontName_ComboBox);
        form.FontName_ComboBox->clear();
        form.FontName_ComboBox->addItems(ScreenFonts());
        form.FontName_ComboBox->setEditText(ReadFontName(section));
    }
    {
        const QSignalBlocker sizeBlocker(form.FontSize_ComboBox);
        form.FontSize_ComboBox->setEditText(IntToStr(ReadFontSize(section)));
    }

    TFont font = form.Font();
    const QString name = ReadFontName(section);
    if (!name.isEmpty()) {
        font.Name = cutToBytes(name, kMaxFontNameBytes);
        form.setFont(font);
    }
    font.Size = ReadFontSize(section);
    form.setFont(font);
    font.Color = ReadFontColor(section);
    form.setFont(font);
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
    form.setFont(font);

    form.ToolBar1->setVisible(isTrue(ReadDefToolBar(section)));
    form.ToolBar2->setVisible(isTrue(ReadFontToolBar(section)));
}

void SaveWindowSettings(const QString &section, const TMainForm &form)
{
    const QRect outer = OuterFrame::geometry(&form);
    WriteTop(section, qMax(0, outer.top()));
    WriteLeft(section, qMax(0, outer.left()));
    // A window as large as the screen is stored a little smaller, so that it
    // comes back inside the screen with its frame.
    const QSize screen = ScreenSize();
    WriteHeight(section, outer.height() < screen.height() ? outer.height() : outer.height() - 10);
    WriteWidth(section, outer.width() < screen.width() ? outer.width() : outer.width() - 10);
    WritePanelWidth(section, form.Splitter1->panelWidth());

    const TFont &font = form.Font();
    WriteFontName(section, font.Name);
    WriteFontSize(section, IntToStr(font.Size));
    WriteFontColor(section, ColorToString(font.Color));
    WriteFontBold(section, trueFalse(font.Style == fsBold));
    WriteFontItalic(section, trueFalse(font.Style == fsItalic));
    WriteFontUnderline(section, trueFalse(font.Style == fsUnderline));
    WriteFontStrikeOut(section, trueFalse(font.Style == fsStrikeOut));
    WriteDefToolBar(section, trueFalse(!form.ToolBar1->isHidden()));
    WriteFontToolBar(section, trueFalse(!form.ToolBar2->isHidden()));
}
