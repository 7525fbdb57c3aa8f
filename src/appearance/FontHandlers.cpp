// Font commands of the font toolbar and the View menu.
#include "app/TMainForm.h"

void TMainForm::FontName_ComboBoxChange() {}
void TMainForm::FontSize_ComboBoxChange() {}
void TMainForm::Font_ShowMenuClick() {}
void TMainForm::Bold_SpeedButtonClick() {}
void TMainForm::Italic_SpeedButtonClick() {}
void TMainForm::Underline_SpeedButtonClick() {}
void TMainForm::CharColor_SpeedButtonClick() {}
