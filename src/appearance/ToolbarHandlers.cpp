// Showing and hiding the two toolbars from the View menu. The toolbars'
// visibility is the state; the check marks copy it whenever the menu opens.
#include "app/TMainForm.h"
#include "app/ToolBar.h"

#include <QAction>

namespace {

void flip(QAction *item, ToolBar *bar)
{
    item->setChecked(!item->isChecked());
    // A floating toolbar closed by its window's button comes back in that window, where it was.
    bar->setVisible(bar->isHidden());
}

} // namespace

void TMainForm::Show_MenuClick()
{
    Def_ToolBar_ShowMenu->setChecked(!ToolBar1->isHidden());
    Font_ToolBar_ShowMenu->setChecked(!ToolBar2->isHidden());
}

void TMainForm::Def_ToolBar_ShowMenuClick()
{
    flip(Def_ToolBar_ShowMenu, ToolBar1);
}

void TMainForm::Font_ToolBar_ShowMenuClick()
{
    flip(Font_ToolBar_ShowMenu, ToolBar2);
}
