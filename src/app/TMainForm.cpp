/*
 * Builds the main window and handles its font, palette and close events. Construction runs in
 * stages: prepare() sets up what the controls rely on, small helpers then make and name the menus,
 * toolbars and panels, and the subsystems receive pointers to the finished controls. The
 * constructor's body links the data controls, arranges and wires everything, and ends with
 * FormCreate(). m_built separates the two halves, as events can arrive while controls are still
 * missing. On closing, FormClose() decides whether the window may go.
 */
#include "app/TMainForm.h"

#include "app/CoolBar.h"
#include "app/Main.h"
#include "app/MenuStyle.h"
#include "app/PanelSplitter.h"
#include "app/ToolBar.h"
#include "appearance/ColorDialog.h"
#include "appearance/FontCommands.h"
#include "appearance/FontDialog.h"
#include "appearance/ToolbarCommands.h"
#include "browser/DatabaseTree.h"
#include "browser/ImageList.h"
#include "browser/TreeClickRelay.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/LongWork.h"
#include "controls/Resources.h"
#include "data/DataSource.h"
#include "data/Session.h"
#include "data/Table.h"
#include "editing/ClipboardShortcuts.h"
#include "editing/GridMenu.h"
#include "editing/TableEditor.h"
#include "editing/TransferCommands.h"
#include "platform/Application.h"
#include "settings/OuterFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set in prepare(), so until the constructor ends it points to a window whose members may not
// exist yet.
TMainForm *MainForm = nullptr;

namespace {

// The fixed font of panels, toolbars and font boxes; it never follows the window font.
QFont fixedControlFont()
{
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    // Pixels rather than points, to match the sizes fixed in pixels below, such as 23 for buttons
    // and 20 for captions.
    font.setPixelSize(12);
    return font;
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Hands back the object it names, so a control can be made, named and stored within one member
// initializer.
template <class T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QMenuBar *mainMenuBar(QMenuBar *bar)
{
    // Set explicitly, or the bar would inherit the 12-pixel control font that prepare() gives the
    // window.
    named(bar, "MainMenu1")->setFont(QApplication::font());
    Application::instance().trackMenuBar(bar);
    return bar;
}

ToolBar *toolBar(QWidget *parent, const char *name, const char *caption)
{
    auto *bar = new ToolBar(QLatin1String(name), u8(caption), parent);
    bar->setFont(fixedControlFont());
    return bar;
}

// A toolbar's widgets join it as they are made: putting one on its bar moves
// it to the end of the window's focus chain, and the bars come before the
// panels in it.
template <class T> T *placed(ToolBar *bar, T *widget)
{
    bar->addWidget(widget);
    return widget;
}

// Makes a flat button and puts it on its bar at once, so the order of calls is the order on the
// bar. `image` names up to two pictures: "cut" stands for cut.svg and, where it exists,
// cut_disabled.svg. Without the second, Qt derives the disabled look from the first.
QToolButton *speedButton(ToolBar *bar, const char *name, const char *image, const char *hint, int width = 23)
{
    auto *button = named(new QToolButton(bar), name);
    button->setAutoRaise(true);
    button->setFixedSize(width, 23);
    // A click leaves the keyboard focus where it is, for instance in the grid.
    button->setFocusPolicy(Qt::NoFocus);
    QIcon icon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(image)));
    const QString disabled = QStringLiteral(":/images/%1_disabled.svg").arg(QLatin1String(image));
    if (QFile::exists(disabled))
        icon.addFile(disabled, QSize(), QIcon::Disabled);
    button->setIcon(icon);
    // A narrow button's icon fills it: the separator, 8 wide, draws at 8 x 23, while a button of
    // the usual 23 draws at 16 x 16.
    button->setIconSize(width < 23 ? QSize(width, 23) : QSize(16, 16));
    if (*hint)
        Application::setWidgetHint(button, u8(hint));
    return placed(bar, button);
}

QToolButton *separatorButton(ToolBar *bar, const char *name)
{
    QToolButton *button = speedButton(bar, name, "separator", "", 8);
    // Disabled, so the separator cannot be clicked although it is a button.
    button->setEnabled(false);
    return button;
}

QWidget *gap(ToolBar *bar, const char *name)
{
    auto *widget = named(new QWidget(bar), name);
    widget->setFixedSize(8, 23);
    return placed(bar, widget);
}

// The box is not on its bar yet: fontNameBox() and fontSizeBox() finish it, and
// withoutPickOnFocusLoss() places it.
QComboBox *fontBox(ToolBar *bar, const char *name, int width)
{
    auto *box = named(new QComboBox(bar), name);
    // Needed before withoutPickOnFocusLoss(), as lineEdit() is null for a box that is not
    // editable.
    box->setEditable(true);
    // Pressing Enter must not add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFixedWidth(width);
    return box;
}

// An editable box "activates" the item matching its text when it loses the
// focus: text the program put there would then count as a pick.
QComboBox *withoutPickOnFocusLoss(ToolBar *bar, QComboBox *box)
{
    box->setFont(fixedControlFont());
    // Cuts all connections from this signal to the box, Qt's own included. They belong to the
    // current line edit, so replacing it would bring Qt's connection back.
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    return placed(bar, box);
}

QComboBox *fontNameBox(ToolBar *bar)
{
    QComboBox *box = fontBox(bar, "FontName_ComboBox", 145);
    // The box shows what was typed, which is also what the window font gets:
    // an inline completion would show a whole name while a partial one is set.
    box->setCompleter(nullptr);
    return withoutPickOnFocusLoss(bar, box);
}

QComboBox *fontSizeBox(ToolBar *bar)
{
    QComboBox *box = fontBox(bar, "FontSize_ComboBox", 64);
    for (const char *size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        box->addItem(QLatin1String(size));
    // Qt selects the first item added to an empty box, so without this the box would start with 8.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return withoutPickOnFocusLoss(bar, box);
}

// A sunken panel holding its widgets one under the other.
QFrame *panelFrame(QWidget *parent, const char *name)
{
    auto *panel = named(new QFrame(parent), name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    return panel;
}

QFrame *whitePanel(QFrame *panel)
{
    // The Window colour is painted only with auto-fill on; it shows wherever the hidden grid
    // leaves the panel empty.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    return panel;
}

QLabel *captionPanel(QWidget *parent, const char *name, const char *caption)
{
    auto *panel = named(new QLabel(u8(caption), parent), name);
    panel->setFixedHeight(20);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    // Auto-fill paints with the Window role, so the button colour is put there. It is read once,
    // when the panel is made.
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    panel->setPalette(palette);
    panel->setFont(fixedControlFont());
    return panel;
}

QTreeWidget *treeView(QWidget *parent)
{
    auto *tree = named(new QTreeWidget(parent), "TreeView1");
    tree->setHeaderHidden(true);
    tree->setIndentation(19);
    // Editing starts with the edit key or a click on a node already selected; leaving out
    // DoubleClicked keeps a double click from starting it.
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    return tree;
}

// The grid shows only while a table is open.
DBGrid *hiddenGrid(QWidget *parent)
{
    auto *grid = named(new DBGrid(parent), "DBGrid1");
    // An explicit hide holds when the window is shown; otherwise the grid would appear along with
    // its parent.
    grid->setVisible(false);
    return grid;
}

QStatusBar *newStatusBar(QWidget *parent)
{
    auto *bar = named(new QStatusBar(parent), "StatusBar1");
    // As with the menu bar, this keeps the window's fixed control font from being inherited.
    bar->setFont(QApplication::font());
    bar->setSizeGripEnabled(true);
    return bar;
}

} // namespace

// Members are initialized in the order the class declares them, whatever order is written here,
// and later ones use earlier ones: Exit_FileMenu needs File_Menu, which needs MainMenu1 and
// m_menuStyle. Moving a declaration can therefore hand a helper a pointer that is not set yet. The
// subsystems come after all the controls they are given.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent),
      m_prepared(prepare()),
      Table1(named(new Table(Session::instance(), this), "Table1")),
      DataSource1(named(new DataSource(this), "DataSource1")),
      ImageList1(new ImageList(this)),
      FontDialog1(new FontDialog(this)),
      ColorDialog1(new ColorDialog(this)),
      MainMenu1(mainMenuBar(menuBar())),
      m_menuStyle(new MenuStyle(this)),
      // "(F)" is plain text: the File menu is the one without an access key.
      File_Menu(addMenu("File_Menu", "ファイル(F)", "ファイル関連")),
      Exit_FileMenu(addItem(File_Menu, "Exit_FileMenu", "終了(&X)", "アプリケーションを終了")),
      Edit_Menu(addMenu("Edit_Menu", "編集(&E)", "編集関連")),
      Cut_EditMenu(addClipboardItem("Cut_EditMenu", "切り取り(&T)", "選択されたセルをクリップボードに切り取り",
                                    Qt::Key_X)),
      Copy_EditMenu(addClipboardItem("Copy_EditMenu", "コピー(&C)", "選択されたセルをクリップボードにコピー",
                                     Qt::Key_C)),
      Paste_EditMenu(addClipboardItem("Paste_EditMenu", "貼り付け(&P)",
                                      "選択されたセルにクリップボードの内容を貼り付け", Qt::Key_V)),
      Show_Menu(addMenu("Show_Menu", "表示(&V)", "表示関連")),
      Def_ToolBar_ShowMenu(addToolBarItem("Def_ToolBar_ShowMenu", "標準ツールバー", "標準ツールバーを表示するか否か")),
      Font_ToolBar_ShowMenu(
          addToolBarItem("Font_ToolBar_ShowMenu", "フォントツールバー", "フォントツールバーを表示するか否か")),
      N3(named(Show_Menu->addSeparator(), "N3")),
      Font_ShowMenu(addItem(Show_Menu, "Font_ShowMenu", "フォント(&F)...", "表示されている文字の設定を変更")),
      Help_Menu(addMenu("Help_Menu", "ヘルプ(&H)", "ヘルプ関連")),
      About_HelpMenu(
          addItem(Help_Menu, "About_HelpMenu", "バージョン情報(&A)...", "アプリケーションのバージョン情報")),
      CoolBar1(new CoolBar(this)),
      ToolBar1(toolBar(this, "ToolBar1", "標準　ツールバー")),
      ToolBar2(toolBar(this, "ToolBar2", "フォント　ツールバー")),
      Cut_SpeedButton(speedButton(ToolBar1, "Cut_SpeedButton", "cut",
                                  "切り取り|選択されたセルの値をクリップボードにコピー")),
      Copy_SpeedButton(speedButton(ToolBar1, "Copy_SpeedButton", "copy",
                                   "コピー|選択されたセルの値をクリップボードにコピー")),
      Paset_SpeedButton(speedButton(ToolBar1, "Paset_SpeedButton", "paste",
                                    "貼り付け|選択されたセルにクリップボードの内容を貼り付け")),
      SpeedButton1(separatorButton(ToolBar1, "SpeedButton1")),
      DBNavigator1(placed(ToolBar1, named(new DBNavigator(ToolBar1), "DBNavigator1"))),
      SpeedButton3(separatorButton(ToolBar1, "SpeedButton3")),
      Commit_SpeedButton(speedButton(ToolBar1, "Commit_SpeedButton", "commit", "コミット|トランザクションをコミット")),
      RollBack_SpeedButton(speedButton(ToolBar1, "RollBack_SpeedButton", "rollback",
                                       "ロールバック|トランザクションをロールバック")),
      FontName_ComboBox(fontNameBox(ToolBar2)),
      ToolButton2(gap(ToolBar2, "ToolButton2")),
      FontSize_ComboBox(fontSizeBox(ToolBar2)),
      ToolButton3(gap(ToolBar2, "ToolButton3")),
      Bold_SpeedButton(speedButton(ToolBar2, "Bold_SpeedButton", "bold", "太字|文字を太字に変更")),
      Italic_SpeedButton(speedButton(ToolBar2, "Italic_SpeedButton", "italic", "斜体|文字を斜体に変更")),
      UnderLine_SpeedButton(speedButton(ToolBar2, "UnderLine_SpeedButton", "underline", "下線|文字に下線を引く")),
      SpeedButton2(separatorButton(ToolBar2, "SpeedButton2")),
      ChatColor_SpeedButton(speedButton(ToolBar2, "ChatColor_SpeedButton", "color", "色|文字の色を変更")),
      Splitter1(named(new PanelSplitter(this), "Splitter1")),
      Left_Panel(panelFrame(Splitter1, "Left_Panel")),
      Alias_Panel(captionPanel(Left_Panel, "Alias_Panel", "すべてのデータベースエリアス")),
      TreeView1(treeView(Left_Panel)),
      Right_Panel(whitePanel(panelFrame(Splitter1, "Right_Panel"))),
      Name_Panel(captionPanel(Right_Panel, "Name_Panel", "")),
      DBGrid1(hiddenGrid(Right_Panel)),
      StatusBar1(newStatusBar(this)),
      m_font(designFont()),
      m_tableEditor(std::make_unique<TableEditor>(TableEditor::Controls{
          Table1, DBGrid1, Name_Panel, TreeView1, Cut_EditMenu, Copy_EditMenu, Paste_EditMenu, Cut_SpeedButton,
          Copy_SpeedButton, Paset_SpeedButton, Commit_SpeedButton, RollBack_SpeedButton})),
      m_databaseTree(std::make_unique<DatabaseTree>(TreeView1, *ImageList1, *Table1, [this] { OpenTableNode(); })),
      m_fontCommands(std::make_unique<FontCommands>(*this, FontName_ComboBox, FontSize_ComboBox, DBGrid1, FontDialog1,
                                                    ColorDialog1)),
      m_toolbarCommands(
          std::make_unique<ToolbarCommands>(Def_ToolBar_ShowMenu, Font_ToolBar_ShowMenu, ToolBar1, ToolBar2)),
      m_transferCommands(std::make_unique<TransferCommands>(Table1, DBGrid1, this)),
      m_gridMenu(new GridMenu(DBGrid1))
{
    // Navigator and grid share this one source, so both work on Table1.
    DataSource1->setDataSet(Table1);
    DBNavigator1->setDataSource(DataSource1);
    DBGrid1->setDataSource(DataSource1);
    arrangeToolBars();
    arrangePanels();
    // From here on applyWindowFont() may touch the tree and the grid.
    m_built = true;
    // Comes after the subsystems are made, because the handlers in this class forward to them
    // without a test.
    wireEvents();
    nameForScreenReaders();
    new ClipboardShortcuts(this, Cut_EditMenu, Copy_EditMenu, Paste_EditMenu);

    // Design place and outer size, 696 x 480 at 192, 107 (a client area of
    // 688 x 434 in the design's frame); kept where a stored value fails to read.
    OuterFrame::of(this).setGeometry(QRect(192, 107, 696, 480));
    // Gives the tree and grid the design font first; FormCreate() loads the stored settings
    // afterwards.
    applyWindowFont();

    // Last, because it loads settings and fills the tree, which need the finished window. guard()
    // also matters for the pointer: an exception leaving the constructor would skip the
    // destructor, and MainForm would keep the address of a destroyed object.
    Application::instance().guard([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    // If another window has been made since, MainForm names that one and the hint handler may be
    // its own, so both are left alone.
    if (MainForm == this) {
        MainForm = nullptr;
        // The hint handler reaches this form's status bar; the application outlives it.
        Application::instance().OnHint = nullptr;
    }
}

// Runs as the initializer of m_prepared, ahead of the controls, so it may use the QMainWindow base
// but none of the controls. The return value is always true and exists only to give that member
// something to hold.
bool TMainForm::prepare()
{
    initResources();
    // Long statements and jobs show the progress box and can be cancelled.
    LongWork::install();
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowIcon(QIcon(QStringLiteral(":/images/program.svg")));
    setFont(fixedControlFont()); // QWidget's font: what every control inherits unless it has its own
    // Nesting permits one dock above another within the same area, as arrangeToolBars() stacks the
    // two bars.
    setDockNestingEnabled(true);
    return true;
}

QMenu *TMainForm::addMenu(const char *name, const char *caption, const char *hint)
{
    QMenu *menu = MainMenu1->addMenu(u8(caption));
    menu->setObjectName(QLatin1String(name));
    menu->setStyle(m_menuStyle);
    // A menu and its entry in the menu bar are separate objects: "File_Menu" names the first and
    // "File_Menu_Item" the second, which also carries the hint.
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("_Item"));
    Application::instance().trackMenu(menu);
    Application::setActionHint(menu->menuAction(), u8(hint));
    return menu;
}

QAction *TMainForm::addItem(QMenu *menu, const char *name, const char *caption, const char *hint)
{
    // The form is the parent and so owns the action; adding it to the menu does not pass
    // ownership.
    auto *action = new QAction(u8(caption), this);
    action->setObjectName(QLatin1String(name));
    Application::setActionHint(action, u8(hint));
    menu->addAction(action);
    return action;
}

QAction *TMainForm::addClipboardItem(const char *name, const char *caption, const char *hint, Qt::Key key)
{
    QAction *action = addItem(Edit_Menu, name, caption, hint);
    action->setShortcut(QKeySequence(Qt::CTRL | key));
    action->setShortcutContext(Qt::WindowShortcut);
    // Disabling the action disables its shortcut too, so Ctrl+X does not trigger the cut item
    // until it is enabled.
    action->setEnabled(false);
    return action;
}

QAction *TMainForm::addToolBarItem(const char *name, const char *caption, const char *hint)
{
    QAction *action = addItem(Show_Menu, name, caption, hint);
    action->setCheckable(true);
    // Set while the members are being made, before wireEvents() is called.
    action->setChecked(true);
    return action;
}

void TMainForm::arrangeToolBars()
{
    // No table is open yet.
    for (QToolButton *b : {Cut_SpeedButton, Copy_SpeedButton, Paset_SpeedButton, Commit_SpeedButton,
                           RollBack_SpeedButton})
        b->setEnabled(false);

    addDockWidget(Qt::TopDockWidgetArea, ToolBar1);
    addDockWidget(Qt::TopDockWidgetArea, ToolBar2);
    // Puts ToolBar2 below ToolBar1; adding both to the top area alone would place them side by
    // side.
    splitDockWidget(ToolBar1, ToolBar2, Qt::Vertical);
}

void TMainForm::arrangePanels()
{
    // The cast relies on panelFrame() giving each panel a QVBoxLayout; a different layout there
    // would make it undefined behaviour.
    auto *leftLayout = static_cast<QVBoxLayout *>(Left_Panel->layout());
    leftLayout->addWidget(Alias_Panel);
    leftLayout->addWidget(TreeView1);

    auto *rightLayout = static_cast<QVBoxLayout *>(Right_Panel->layout());
    rightLayout->addWidget(Name_Panel);
    // With stretch 1 the visible grid takes all spare height. While it is hidden the layout skips
    // it, and the empty stretch below takes the space instead, which keeps the caption at the top.
    rightLayout->addWidget(DBGrid1, 1);
    rightLayout->addStretch(0);

    Splitter1->setPanels(Left_Panel, Right_Panel);
    // In the design's client area, 688 wide, the 3-pixel bar leaves the right panel 688 - 233 - 3
    // = 452.
    Splitter1->setPanelWidth(233);
    setCentralWidget(Splitter1);
    setStatusBar(StatusBar1);
}

// Copies m_font and its colour to the tree and the grid, the two controls that follow the window
// font. They hold copies, so a change to m_font shows only after this has run.
void TMainForm::applyWindowFont()
{
    if (!m_built)
        return; // an event while the components are still being made
    const QFont font = m_font.toQFont();
    const QColor color = m_font.qColor();
    for (QWidget *w : std::initializer_list<QWidget *>{TreeView1, DBGrid1}) {
        w->setFont(font);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Text, color);
        palette.setColor(QPalette::WindowText, color);
        // The resulting palette event goes to the child, not to the form, so changeEvent() does
        // not call this again.
        w->setPalette(palette);
    }
}

bool TMainForm::event(QEvent *event)
{
    // The status bar shows the application's hint alone: Qt's own status tips
    // (empty for every item here) would wipe a menu item's hint as it is shown.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

// Palette events may arrive during construction; applyWindowFont() drops those itself, so no test
// is needed here.
void TMainForm::changeEvent(QEvent *event)
{
    // A system colour in the window font follows the palette of the moment.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyWindowFont();
    QMainWindow::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool closed = false;
    Application::instance().guard([this, &closed] {
        FormClose();
        // Reached only when FormClose() returns normally. A refused commit throws out of
        // Table1->Close() and leaves this false, while a settings file that cannot be written is
        // reported inside FormClose() and does not stop the close.
        closed = true;
    });
    if (closed) {
        event->accept();
        // The main window's close ends the program, also where another
        // window would keep Qt's loop running.
        Application::instance().Terminate();
    } else {
        event->ignore(); // an error in the close steps keeps the window open
    }
}
