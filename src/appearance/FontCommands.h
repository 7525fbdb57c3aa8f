#pragma once

#include <QString>

class ColorDialog;
class FontDialog;
class QComboBox;
class QWidget;
class SettingsWindow;

// The font commands of the font toolbar and the View menu. The boxes, the
// font dialog and the colour button change the window font in memory only;
// the style buttons go through the settings file and apply it whole again.
// The window hands it itself (for its font and settings), the two font
// boxes, the grid and the two dialogs, which all outlive it.
class FontCommands {
public:
    FontCommands(SettingsWindow &window, QComboBox *nameBox, QComboBox *sizeBox, QWidget *grid,
                 FontDialog *fontDialog, ColorDialog *colorDialog);
    FontCommands(const FontCommands &) = delete;
    FontCommands &operator=(const FontCommands &) = delete;

    void FontName_ComboBoxChange();
    void FontSize_ComboBoxChange();
    void Font_ShowMenuClick();
    void Bold_SpeedButtonClick();
    void Italic_SpeedButtonClick();
    void Underline_SpeedButtonClick();
    void CharColor_SpeedButtonClick();

private:
    // What the bold, italic and underline buttons share.
    void flipStyleFlag(QString (*read)(const QString &), void (*write)(const QString &, const QString &));

    SettingsWindow &m_window;
    QComboBox *const FontName_ComboBox;
    QComboBox *const FontSize_ComboBox;
    QWidget *const DBGrid1;
    FontDialog *const FontDialog1;
    ColorDialog *const ColorDialog1;
};
