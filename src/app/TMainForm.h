#pragma once

#include <QMainWindow>

#include "platform/Graphics.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class ColorDialog;
class CoolBar;
class DataSource;
class DBGrid;
class DBNavigator;
class FontDialog;
class ImageList;
class PanelSplitter;
class Table;
class ToolBar;

// The program's one working window. Its handlers are defined in the folder of
// the subsystem they belong to: app/ (start-up, close, hints), browser/ (tree),
// editing/ (tables, transactions, column titles, clipboard), appearance/ (font
// and toolbar commands), about/.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Creates the components with their design values, then runs FormCreate
    // (its errors are shown by the default error box; construction goes on).
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- Components, in declared order ---------------------------------------
    QMenuBar *MainMenu1 = nullptr;
    QMenu *File_Menu = nullptr;
    QAction *Exit_FileMenu = nullptr;
    QMenu *Edit_Menu = nullptr;
    QAction *Cut_EditMenu = nullptr;
    QAction *Copy_EditMenu = nullptr;
    QAction *Paste_EditMenu = nullptr;
    QMenu *Show_Menu = nullptr;
    QAction *Def_ToolBar_ShowMenu = nullptr;
    QAction *Font_ToolBar_ShowMenu = nullptr;
    QAction *N3 = nullptr;
    QAction *Font_ShowMenu = nullptr;
    QMenu *Help_Menu = nullptr;
    QAction *About_HelpMenu = nullptr;
    CoolBar *CoolBar1 = nullptr;
    ToolBar *ToolBar1 = nullptr;
    QToolButton *Cut_SpeedButton = nullptr;
    QToolButton *Copy_SpeedButton = nullptr;
    QToolButton *Paset_SpeedButton = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *Commit_SpeedButton = nullptr;
    QToolButton *RollBack_SpeedButton = nullptr;
    ToolBar *ToolBar2 = nullptr;
    QComboBox *FontName_ComboBox = nullptr;
    QWidget *ToolButton2 = nullptr;
    QComboBox *FontSize_ComboBox = nullptr;
    QWidget *ToolButton3 = nullptr;
    QToolButton *Bold_SpeedButton = nullptr;
    QToolButton *Italic_SpeedButton = nullptr;
    QToolButton *UnderLine_SpeedButton = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *ChatColor_SpeedButton = nullptr;
    QFrame *Left_Panel = nullptr;
    QLabel *Alias_Panel = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    PanelSplitter *Splitter1 = nullptr;
    QFrame *Right_Panel = nullptr;
    QLabel *Name_Panel = nullptr;
    DBGrid *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    Table *Table1 = nullptr;
    DataSource *DataSource1 = nullptr;
    ImageList *ImageList1 = nullptr;
    FontDialog *FontDialog1 = nullptr;
    ColorDialog *ColorDialog1 = nullptr;

    // --- Event handlers, in declared order -----------------------------------
    void TreeView1Click();                   // browser/
    void FormCreate();                       // app/
    void FormClose();                        // app/
    void Table1BeforeClose();                // editing/
    void Table1AfterPost();                  // editing/
    void Table1AfterDelete();                // editing/
    void Cut_EditMenuClick();                // editing/
    void Copy_EditMenuClick();               // editing/
    void Paste_EditMenuClick();              // editing/
    void FontName_ComboBoxChange();          // appearance/
    void FontSize_ComboBoxChange();          // appearance/
    void Font_ShowMenuClick();               // appearance/
    void Bold_SpeedButtonClick();            // appearance/
    void Italic_SpeedButtonClick();          // appearance/
    void Underline_SpeedButtonClick();       // appearance/
    void CharColor_SpeedButtonClick();       // appearance/
    void Def_ToolBar_ShowMenuClick();        // appearance/
    void Font_ToolBar_ShowMenuClick();       // appearance/
    void About_HelpMenuClick();              // about/
    void Show_MenuClick();                   // appearance/
    void Table1AfterOpen();                  // editing/
    void Table1AfterClose();                 // editing/
    void TreeView1Change();                  // browser/
    void DBNavigator1BeforeAction();         // editing/
    void Exit_FileMenuClick();               // app/
    void Commit_SpeedButtonClick();          // editing/
    void RollBack_SpeedButtonClick();        // editing/

    // --- Operations no event calls directly ----------------------------------
    void DisplayHint();                      // app/
    void BuildAliasTree();                   // browser/
    void ListAliasTables();                  // browser/
    void OpenTableNode();                    // editing/
    void LoadColumnTitles();                 // editing/
    // The node activation of TreeView1Click; false when it ended in an error box.
    bool activateSelectedNode();             // browser/

    // --- The window font: reaches the tree and the grid only -----------------
    const TFont &Font() const { return m_font; }
    void setFont(const TFont &font);
    using QMainWindow::setFont;

    // No menu of toolbars on a right-click: their visibility changes through
    // the View menu, the stored settings and a floating toolbar's close button.
    QMenu *createPopupMenu() override { return nullptr; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createMenus();
    void createToolBars();
    void createPanels();
    void createDataComponents();
    void wireEvents();
    void applyWindowFont();

    TFont m_font;
    // The node whose activation, run by a mouse press's selection change, ended
    // in an error box: the click of the same press would only repeat it.
    QTreeWidgetItem *m_failedPressNode = nullptr;
};
