#pragma once

class QAction;
class QWidget;

// Showing and hiding the two toolbars from the View menu. The toolbars'
// visibility is the state; the check marks copy it whenever the menu opens.
// The window hands it the two menu items and the two toolbars, which outlive it.
class ToolbarCommands {
public:
    ToolbarCommands(QAction *standardItem, QAction *fontItem, QWidget *standardBar, QWidget *fontBar);
    ToolbarCommands(const ToolbarCommands &) = delete;
    ToolbarCommands &operator=(const ToolbarCommands &) = delete;

    void Show_MenuClick();
    void Def_ToolBar_ShowMenuClick();
    void Font_ToolBar_ShowMenuClick();

private:
    QAction *const Def_ToolBar_ShowMenu;
    QAction *const Font_ToolBar_ShowMenu;
    QWidget *const ToolBar1;
    QWidget *const ToolBar2;
};
