// Showing and hiding the two toolbars from the View menu.
#include "app/TMainForm.h"

void TMainForm::Show_MenuClick() {}
void TMainForm::Def_ToolBar_ShowMenuClick() {}
void TMainForm::Font_ToolBar_ShowMenuClick() {}
