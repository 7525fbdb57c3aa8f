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
class Database;
class DataSource;
class DBGrid;
class DBNavigator;
class FontDialog;
class ImageList;
class MenuStyle;
class PanelSplitter;
class Table;
class ToolBar;

// The program's one working window. Its handlers are defined in the folder of
// the subsystem they belong to: app/ (start-up, close, hints), browser/ (tree),
// editing/ (tables, transactions, column titles, clipboard), appearance/ (font
// and toolbar commands), about/.
class TMainForm : public QMainWindow {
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
    // --- Operations no event calls directly ----------------------------------
    void DisplayHint();                      // app/
    void BuildAliasTree();                   // browser/
    void ListAliasTables();                  // browser/
    void OpenTableNode();                    // editing/
    void LoadColumnTitles();                 // editing/
    // The node activation of TreeView1Click; false when it ended in an error box.
    bool activateSelectedNode();             // browser/
    // What Commit and RollBack share once the transaction has ended.
    void restartTransaction(Database &database);  // editing/
    // What the bold, italic and underline buttons share.
    void flipStyleFlag(QString (*read)(const QString &),
                       void (*write)(const QString &, const QString &)); // appearance/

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
    // The node whose activation, run by a mouse press's selection change, ended
    // in an error box: the click of the same press would only repeat it.
    QTreeWidgetItem *m_failedPressNode = nullptr;
};
