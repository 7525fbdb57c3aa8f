// Font commands of the font toolbar and the View menu. The boxes, the font
// dialog and the colour button change the window font in memory only; the
// style buttons go through the settings file and apply it whole again.
#include "appearance/FontCommands.h"

#include "appearance/ColorDialog.h"
#include "appearance/FontDialog.h"
#include "platform/Conversions.h"
#include "settings/IniFile.h"
#include "settings/SettingsWindow.h"

#include <QComboBox>
#include <QWidget>

namespace {

const QString kSection = QStringLiteral("MainForm");

// Can the widget take the keyboard focus right now? A box on a hidden
// toolbar cannot, and asking it to would silently do nothing.
bool canFocus(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled();
}

} // namespace

FontCommands::FontCommands(SettingsWindow &window, QComboBox *nameBox, QComboBox *sizeBox, QWidget *grid,
                           FontDialog *fontDialog, ColorDialog *colorDialog)
    : m_window(window),
      FontName_ComboBox(nameBox),
      FontSize_ComboBox(sizeBox),
      DBGrid1(grid),
      FontDialog1(fontDialog),
      ColorDialog1(colorDialog)
{
}

void FontCommands::FontName_ComboBoxChange()
{
    const QString name = FontName_ComboBox->currentText();
    if (name.isEmpty())
        return;
    TFont font = m_window.Font();
    font.Name = name;
    m_window.setFont(font);
}

void FontCommands::FontSize_ComboBoxChange()
{
    const int size = StrToInt(FontSize_ComboBox->currentText());
    TFont font = m_window.Font();
    font.Size = size;
    m_window.setFont(font);
    if (DBGrid1->isVisible()) {
        // The grid lays its rows out again when it takes the focus.
        DBGrid1->setFocus();
        FontSize_ComboBox->setFocus();
    }
}

void FontCommands::Font_ShowMenuClick()
{
    if (!FontDialog1->Execute())
        return;
    const TFont chosen = FontDialog1->Font;
    TFont font = m_window.Font();
    font.Name = chosen.Name;
    font.Size = chosen.Size;
    font.Color = chosen.Color;
    font.Style = chosen.Style;
    m_window.setFont(font);
    FontName_ComboBox->setEditText(chosen.Name);
    FontSize_ComboBox->setEditText(IntToStr(chosen.Size));
    if (DBGrid1->isVisible()) {
        // With the font toolbar hidden the size box cannot take the focus; the
        // grid still ends with it, which is what this step is for.
        if (canFocus(FontSize_ComboBox))
            FontSize_ComboBox->setFocus();
        DBGrid1->setFocus();
    }
}

// A style button flips its stored flag, then the whole settings file is applied again.
void FontCommands::flipStyleFlag(QString (*read)(const QString &), void (*write)(const QString &, const QString &))
{
    const bool set = read(kSection) == QLatin1String("True");
    write(kSection, set ? QStringLiteral("False") : QStringLiteral("True"));
    LoadWindowSettings(kSection, m_window);
}

void FontCommands::Bold_SpeedButtonClick()
{
    flipStyleFlag(ReadFontBold, WriteFontBold);
}

void FontCommands::Italic_SpeedButtonClick()
{
    flipStyleFlag(ReadFontItalic, WriteFontItalic);
}

void FontCommands::Underline_SpeedButtonClick()
{
    flipStyleFlag(ReadFontUnderline, WriteFontUnderline);
}

void FontCommands::CharColor_SpeedButtonClick()
{
    if (!ColorDialog1->Execute())
        return;
    TFont font = m_window.Font();
    font.Color = ColorDialog1->Color;
    m_window.setFont(font);
}
