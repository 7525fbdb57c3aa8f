#include "appearance/ToolbarCommands.h"

#include <QAction>
#include <QWidget>

namespace {

void flip(QAction *item, QWidget *bar)
{
    item->setChecked(!item->isChecked());
    // A floating toolbar closed by its window's button comes back in that window, where it was.
    bar->setVisible(bar->isHidden());
}

} // namespace

ToolbarCommands::ToolbarCommands(QAction *standardItem, QAction *fontItem, QWidget *standardBar, QWidget *fontBar)
    : Def_ToolBar_ShowMenu(standardItem), Font_ToolBar_ShowMenu(fontItem), ToolBar1(standardBar), ToolBar2(fontBar)
{
}

void ToolbarCommands::Show_MenuClick()
{
    Def_ToolBar_ShowMenu->setChecked(!ToolBar1->isHidden());
    Font_ToolBar_ShowMenu->setChecked(!ToolBar2->isHidden());
}

void ToolbarCommands::Def_ToolBar_ShowMenuClick()
{
    flip(Def_ToolBar_ShowMenu, ToolBar1);
}

void ToolbarCommands::Font_ToolBar_ShowMenuClick()
{
    flip(Font_ToolBar_ShowMenu, ToolBar2);
}
