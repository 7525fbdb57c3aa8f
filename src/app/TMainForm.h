#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "platform/Graphics.h"
#include "settings/SettingsWindow.h"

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
class DatabaseTree;
class DataSource;
class DBGrid;
class DBNavigator;
class FontCommands;
class FontDialog;
class ImageList;
class MenuStyle;
class PanelSplitter;
class Table;
class TableEditor;
class GridMenu;
class ToolBar;
class ToolbarCommands;
class TransferCommands;

// The program's one working window. It builds the components, owns the
// subsystems that do the work and connects them: the tree (browser/), the open
// table (editing/), the font and toolbar commands (appearance/). Every handler
// keeps its documented name here and hands the event to its subsystem; only
// start-up, close and the hints are the window's own.
class TMainForm : public QMainWindow, public SettingsWindow {
    Q_OBJECT

    // Declared before the components, so they are set first: whether every
    // component exists yet, and the window-wide steps the components rely on
    // as they are made (the program's pictures, the window's name and font).
    bool m_built = false;
    const bool m_prepared;

public:
    // Creates the components with their design values, then runs FormCreate
    // (its errors are shown by the default error box; construction goes on).
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- Components --------------------------------------------------------
    // Made once by the constructor, in this order (parents before children;
    // the widgets' order is also the focus chain's), and owned by their Qt
    // parents for the window's lifetime. The names are
    // the window's fixed component names: `Paset_SpeedButton` and
    // `ChatColor_SpeedButton` are spelt so on purpose, and the font toolbar's
    // gaps start at `ToolButton2` (there is no ToolButton1); do not rename them.
    Table *const Table1;
    DataSource *const DataSource1;
    ImageList *const ImageList1;
    FontDialog *const FontDialog1;
    ColorDialog *const ColorDialog1;

    QMenuBar *const MainMenu1;
private:
    MenuStyle *const m_menuStyle; // shared by the four menus
public:
    QMenu *const File_Menu;
    QAction *const Exit_FileMenu;
    QMenu *const Edit_Menu;
    QAction *const Cut_EditMenu;
    QAction *const Copy_EditMenu;
    QAction *const Paste_EditMenu;
    QMenu *const Show_Menu;
    QAction *const Def_ToolBar_ShowMenu;
    QAction *const Font_ToolBar_ShowMenu;
    QAction *const N3;
    QAction *const Font_ShowMenu;
    QMenu *const Help_Menu;
    QAction *const About_HelpMenu;

    CoolBar *const CoolBar1;
    ToolBar *const ToolBar1;
    ToolBar *const ToolBar2;
    QToolButton *const Cut_SpeedButton;
    QToolButton *const Copy_SpeedButton;
    QToolButton *const Paset_SpeedButton;
    QToolButton *const SpeedButton1;
    DBNavigator *const DBNavigator1;
    QToolButton *const SpeedButton3;
    QToolButton *const Commit_SpeedButton;
    QToolButton *const RollBack_SpeedButton;
    QComboBox *const FontName_ComboBox;
    QWidget *const ToolButton2;
    QComboBox *const FontSize_ComboBox;
    QWidget *const ToolButton3;
    QToolButton *const Bold_SpeedButton;
    QToolButton *const Italic_SpeedButton;
    QToolButton *const UnderLine_SpeedButton;
    QToolButton *const SpeedButton2;
    QToolButton *const ChatColor_SpeedButton;

    PanelSplitter *const Splitter1;
    QFrame *const Left_Panel;
    QLabel *const Alias_Panel;
    QTreeWidget *const TreeView1;
    QFrame *const Right_Panel;
    QLabel *const Name_Panel;
    DBGrid *const DBGrid1;
    QStatusBar *const StatusBar1;

    // --- Event handlers, in declared order, and who does the work ------------
    void TreeView1Click();                   // DatabaseTree
    void FormCreate();                       // the window's own
    void FormClose();                        // the window's own
    void Table1BeforeClose();                // TableEditor
    void Table1AfterPost();                  // TableEditor
    void Table1AfterDelete();                // TableEditor
    void Cut_EditMenuClick();                // TableEditor
    void Copy_EditMenuClick();               // TableEditor
    void Paste_EditMenuClick();              // TableEditor
    void FontName_ComboBoxChange();          // FontCommands
    void FontSize_ComboBoxChange();          // FontCommands
    void Font_ShowMenuClick();               // FontCommands
    void Bold_SpeedButtonClick();            // FontCommands
    void Italic_SpeedButtonClick();          // FontCommands
    void Underline_SpeedButtonClick();       // FontCommands
    void CharColor_SpeedButtonClick();       // FontCommands
    void Def_ToolBar_ShowMenuClick();        // ToolbarCommands
    void Font_ToolBar_ShowMenuClick();       // ToolbarCommands
    void About_HelpMenuClick();              // AboutBox
    void Show_MenuClick();                   // ToolbarCommands
    void Table1AfterOpen();                  // TableEditor
    void Table1AfterClose();                 // TableEditor
    void TreeView1Change();                  // DatabaseTree
    void DBNavigator1BeforeAction();         // TableEditor
    void Exit_FileMenuClick();               // the window's own
    void Commit_SpeedButtonClick();          // TableEditor
    void RollBack_SpeedButtonClick();        // TableEditor

    // Database files from the command line or a second start, for this run
    // only (DatabaseTree::OpenFiles).
    void OpenFiles(const QStringList &paths);
    // Brings the window to the front, restored when it was minimized.
    void ShowInFront();

    // The open table and its state (CurrentDatabaseIndex, TableModified).
    TableEditor &tableEditor() const { return *m_tableEditor; }

    // --- The window settings' view of the window (SettingsWindow) ------------
    QRect outerFrame() const override;
    void setOuterTop(int top) override;
    void setOuterLeft(int left) override;
    void setOuterHeight(int height) override;
    void setOuterWidth(int width) override;
    int panelWidth() const override;
    void setPanelWidth(int width) override;
    // The window font: reaches the tree and the grid only.
    const TFont &Font() const override { return m_font; }
    void setFont(const TFont &font) override;
    using QMainWindow::setFont;
    void setFontNameItems(const QStringList &names) override;
    void setFontNameText(const QString &text) override;
    void setFontSizeText(const QString &text) override;
    bool toolBarShown(Bar bar) const override;
    void setToolBarShown(Bar bar, bool shown) override;

    // No menu of toolbars on a right-click: their visibility changes through
    // the View menu, the stored settings and a floating toolbar's close button.
    QMenu *createPopupMenu() override { return nullptr; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // --- Operations no event calls directly ----------------------------------
    // (ListAliasTables is DatabaseTree's, LoadColumnTitles TableEditor's; each
    // runs only inside its subsystem.)
    void DisplayHint();                      // the window's own
    void BuildAliasTree();                   // DatabaseTree
    void OpenTableNode();                    // TableEditor

    // --- Making the window -----------------------------------------------------
    bool prepare();
    QMenu *addMenu(const char *name, const char *caption, const char *hint);
    QAction *addItem(QMenu *menu, const char *name, const char *caption, const char *hint);
    QAction *addClipboardItem(const char *name, const char *caption, const char *hint, Qt::Key key);
    QAction *addToolBarItem(const char *name, const char *caption, const char *hint);
    void arrangeToolBars();
    void arrangePanels();
    void wireEvents();
    // Names for the controls that show no text of their own, for screen readers.
    void nameForScreenReaders();             // app/
    void applyWindowFont();

    TFont m_font;

    // --- The subsystems: made once the components exist, handed what they
    // drive, and gone before the components are.
    const std::unique_ptr<TableEditor> m_tableEditor;
    const std::unique_ptr<DatabaseTree> m_databaseTree;
    const std::unique_ptr<FontCommands> m_fontCommands;
    const std::unique_ptr<ToolbarCommands> m_toolbarCommands;
    const std::unique_ptr<TransferCommands> m_transferCommands;
    // The grid's own menu; the grid owns it.
    GridMenu *const m_gridMenu;

public:
    // The grid's row and CSV commands (in its menu).
    TransferCommands &transferCommands() const { return *m_transferCommands; }
    GridMenu &gridMenu() const { return *m_gridMenu; }
};
