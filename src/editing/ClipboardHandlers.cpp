// Cell clipboard commands and the navigator's focus hook.
#include "app/TMainForm.h"

void TMainForm::Cut_EditMenuClick() {}
void TMainForm::Copy_EditMenuClick() {}
void TMainForm::Paste_EditMenuClick() {}
void TMainForm::DBNavigator1BeforeAction() {}
