// Font commands of the font toolbar and the View menu. The boxes, the font
// dialog and the colour button change the window font in memory only; the
// style buttons go through the settings file and apply it whole again.
#include "app/Components.h"
#include "app/TMainForm.h"
#include "controls/DBGrid.h"
#include "platform/Conversions.h"
#include "settings/IniFile.h"

#include <QComboBox>

namespace {

const QString kSection = QStringLiteral("MainForm");

// Can the widget take the keyboard focus right now? A box on a hidden
// toolbar cannot, and asking it to would silently do nothing.
bool canFocus(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled();
}

} // namespace

void TMainForm::FontName_ComboBoxChange()
{
    const QString name = FontName_ComboBox->currentText();
    if (name.isEmpty())
        return;
    TFont font = Font();
    font.Name = name;
    setFont(font);
}

void TMainForm::FontSize_ComboBoxChange()
{
    const int size = StrToInt(FontSize_ComboBox->currentText());
    TFont font = Font();
    font.Size = size;
    setFont(font);
    if (DBGrid1->isVisible()) {
        // The grid lays its rows out again when it takes the focus.
        DBGrid1->setFocus();
        FontSize_ComboBox->setFocus();
    }
}

void TMainForm::Font_ShowMenuClick()
{
    if (!FontDialog1->Execute())
        return;
    const TFont chosen = FontDialog1->Font;
    TFont font = Font();
    font.Name = chosen.Name;
    font.Size = chosen.Size;
    font.Color = chosen.Color;
    font.Style = chosen.Style;
    setFont(font);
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
void TMainForm::flipStyleFlag(QString (*read)(const QString &), void (*write)(const QString &, const QString &))
{
    const bool set = read(kSection) == QLatin1String("True");
    write(kSection, set ? QStringLiteral("False") : QStringLiteral("True"));
    LoadWindowSettings(kSection, *this);
}

void TMainForm::Bold_SpeedButtonClick()
{
    flipStyleFlag(ReadFontBold, WriteFontBold);
}

void TMainForm::Italic_SpeedButtonClick()
{
    flipStyleFlag(ReadFontItalic, WriteFontItalic);
}

void TMainForm::Underline_SpeedButtonClick()
{
    flipStyleFlag(ReadFontUnderline, WriteFontUnderline);
}

void TMainForm::CharColor_SpeedButtonClick()
{
    if (!ColorDialog1->Execute())
        return;
    TFont font = Font();
    font.Color = ColorDialog1->Color;
    setFont(font);
}
