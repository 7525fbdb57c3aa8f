#include "app/TMainForm.h"

#include "app/AccessibleNames.h"
#include "app/Components.h"
#include "app/Main.h"
#include "app/MenuStyle.h"
#include "app/PanelSplitter.h"
#include "app/ToolBar.h"
#include "browser/TreeClickRelay.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/Resources.h"
#include "data/DataSource.h"
#include "editing/ClipboardShortcuts.h"
#include "data/Session.h"
#include "data/Table.h"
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

TMainForm *MainForm = nullptr;
int CurrentDatabaseIndex = 0;
bool TableModified = false;

namespace {

// The fixed font of panels, toolbars and font boxes; it never follows the window font.
QFont fixedControlFont()
{
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    return font;
}

QToolButton *speedButton(QWidget *parent, const QString &name, const QString &image, const QString &hint,
                         int width = 23)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(width, 23);
    button->setFocusPolicy(Qt::NoFocus);
    QIcon icon(QStringLiteral(":/images/%1.svg").arg(image));
    const QString disabled = QStringLiteral(":/images/%1_disabled.svg").arg(image);
    if (QFile::exists(disabled))
        icon.addFile(disabled, QSize(), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(width < 23 ? QSize(width, 23) : QSize(16, 16));
    if (!hint.isEmpty())
        Application::setWidgetHint(button, hint);
    return button;
}

QToolButton *separatorButton(QWidget *parent, const QString &name)
{
    QToolButton *button = speedButton(parent, name, QStringLiteral("separator"), QString(), 8);
    button->setEnabled(false);
    return button;
}

QWidget *gap(QWidget *parent, const QString &name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setFixedSize(8, 23);
    return widget;
}

QLabel *captionPanel(QWidget *parent, const QString &name, const QString &caption)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(name);
    panel->setFixedHeight(20);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    panel->setPalette(palette);
    panel->setFont(fixedControlFont());
    return panel;
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent), m_font(designFont())
{
    initResources();
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowIcon(QIcon(QStringLiteral(":/images/program.svg")));
    setFont(fixedControlFont()); // QWidget's font: what every control inherits unless it has its own
    setDockNestingEnabled(true);

    createDataComponents();
    createMenus();
    createToolBars();
    createPanels();
    wireEvents();
    nameForScreenReaders(*this);
    new ClipboardShortcuts(this);

    // Design place and outer size, 696 x 480 at 192, 107 (a client area of
    // 688 x 434 in the design's frame); kept where a stored value fails to read.
    OuterFrame::of(this).setGeometry(QRect(192, 107, 696, 480));
    applyWindowFont();

    Application::instance().guard([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    if (MainForm == this) {
        MainForm = nullptr;
        // The hint handler reaches this form's status bar; the application outlives it.
        Application::instance().OnHint = nullptr;
    }
}

void TMainForm::createDataComponents()
{
    Table1 = new Table(Session::instance(), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Table1);
    ImageList1 = new ImageList(this);
    FontDialog1 = new FontDialog(this);
    ColorDialog1 = new ColorDialog(this);
}

void TMainForm::createMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setFont(QApplication::font());
    Application &app = Application::instance();

    auto item = [this](QMenu *menu, const char *name, const char *caption, const char *hint) {
        auto *action = new QAction(u8(caption), this);
        action->setObjectName(QLatin1String(name));
        Application::setActionHint(action, u8(hint));
        menu->addAction(action);
        return action;
    };
    app.trackMenuBar(MainMenu1);
    auto *menuStyle = new MenuStyle(this);
    auto menu = [this, &app, menuStyle](const char *name, const char *caption) {
        auto *m = MainMenu1->addMenu(u8(caption));
        m->setObjectName(QLatin1String(name));
        m->setStyle(menuStyle);
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("_Item"));
        app.trackMenu(m);
        return m;
    };

    // "(F)" is plain text: the File menu is the one without an access key.
    File_Menu = menu("File_Menu", "ファイル(F)");
    Application::setActionHint(File_Menu->menuAction(), u8("ファイル関連"));
    Exit_FileMenu = item(File_Menu, "Exit_FileMenu", "終了(&X)", "アプリケーションを終了");

    Edit_Menu = menu("Edit_Menu", "編集(&E)");
    Application::setActionHint(Edit_Menu->menuAction(), u8("編集関連"));
    Cut_EditMenu = item(Edit_Menu, "Cut_EditMenu", "切り取り(&T)", "選択されたセルをクリップボードに切り取り");
    Copy_EditMenu = item(Edit_Menu, "Copy_EditMenu", "コピー(&C)", "選択されたセルをクリップボードにコピー");
    Paste_EditMenu = item(Edit_Menu, "Paste_EditMenu", "貼り付け(&P)",
                          "選択されたセルにクリップボードの内容を貼り付け");
    Cut_EditMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    Copy_EditMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste_EditMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    for (QAction *a : {Cut_EditMenu, Copy_EditMenu, Paste_EditMenu}) {
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false);
    }

    Show_Menu = menu("Show_Menu", "表示(&V)");
    Application::setActionHint(Show_Menu->menuAction(), u8("表示関連"));
    Def_ToolBar_ShowMenu = item(Show_Menu, "Def_ToolBar_ShowMenu", "標準ツールバー", "標準ツールバーを表示するか否か");
    Font_ToolBar_ShowMenu =
        item(Show_Menu, "Font_ToolBar_ShowMenu", "フォントツールバー", "フォントツールバーを表示するか否か");
    for (QAction *a : {Def_ToolBar_ShowMenu, Font_ToolBar_ShowMenu}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    N3 = Show_Menu->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    Font_ShowMenu = item(Show_Menu, "Font_ShowMenu", "フォント(&F)...", "表示されている文字の設定を変更");

    Help_Menu = menu("Help_Menu", "ヘルプ(&H)");
    Application::setActionHint(Help_Menu->menuAction(), u8("ヘルプ関連"));
    About_HelpMenu = item(Help_Menu, "About_HelpMenu", "バージョン情報(&A)...", "アプリケーションのバージョン情報");
}

void TMainForm::createToolBars()
{
    CoolBar1 = new CoolBar(this);
    ToolBar1 = new ToolBar(QStringLiteral("ToolBar1"), u8("標準　ツールバー"), this);
    ToolBar2 = new ToolBar(QStringLiteral("ToolBar2"), u8("フォント　ツールバー"), this);
    for (ToolBar *bar : {ToolBar1, ToolBar2})
        bar->setFont(fixedControlFont());

    Cut_SpeedButton = speedButton(ToolBar1, QStringLiteral("Cut_SpeedButton"), QStringLiteral("cut"),
                                  u8("切り取り|選択されたセルの値をクリップボードにコピー"));
    Copy_SpeedButton = speedButton(ToolBar1, QStringLiteral("Copy_SpeedButton"), QStringLiteral("copy"),
                                   u8("コピー|選択されたセルの値をクリップボードにコピー"));
    Paset_SpeedButton = speedButton(ToolBar1, QStringLiteral("Paset_SpeedButton"), QStringLiteral("paste"),
                                    u8("貼り付け|選択されたセルにクリップボードの内容を貼り付け"));
    SpeedButton1 = separatorButton(ToolBar1, QStringLiteral("SpeedButton1"));
    DBNavigator1 = new DBNavigator(ToolBar1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(DataSource1);
    SpeedButton3 = separatorButton(ToolBar1, QStringLiteral("SpeedButton3"));
    Commit_SpeedButton = speedButton(ToolBar1, QStringLiteral("Commit_SpeedButton"), QStringLiteral("commit"),
                                     u8("コミット|トランザクションをコミット"));
    RollBack_SpeedButton = speedButton(ToolBar1, QStringLiteral("RollBack_SpeedButton"), QStringLiteral("rollback"),
                                       u8("ロールバック|トランザクションをロールバック"));
    for (QWidget *w : std::initializer_list<QWidget *>{Cut_SpeedButton, Copy_SpeedButton, Paset_SpeedButton,
                                                       SpeedButton1, DBNavigator1, SpeedButton3,
                                                       Commit_SpeedButton, RollBack_SpeedButton})
        ToolBar1->addWidget(w);
    for (QToolButton *b : {Cut_SpeedButton, Copy_SpeedButton, Paset_SpeedButton, Commit_SpeedButton,
                           RollBack_SpeedButton})
        b->setEnabled(false);

    FontName_ComboBox = new QComboBox(ToolBar2);
    FontName_ComboBox->setObjectName(QStringLiteral("FontName_ComboBox"));
    FontName_ComboBox->setEditable(true);
    FontName_ComboBox->setInsertPolicy(QComboBox::NoInsert);
    FontName_ComboBox->setFixedWidth(145);
    // The box shows what was typed, which is also what the window font gets:
    // an inline completion would show a whole name while a partial one is set.
    FontName_ComboBox->setCompleter(nullptr);
    ToolButton2 = gap(ToolBar2, QStringLiteral("ToolButton2"));
    FontSize_ComboBox = new QComboBox(ToolBar2);
    FontSize_ComboBox->setObjectName(QStringLiteral("FontSize_ComboBox"));
    FontSize_ComboBox->setEditable(true);
    FontSize_ComboBox->setInsertPolicy(QComboBox::NoInsert);
    FontSize_ComboBox->setFixedWidth(64);
    for (const char *size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        FontSize_ComboBox->addItem(QLatin1String(size));
    FontSize_ComboBox->setCurrentIndex(-1);
    FontSize_ComboBox->setEditText(QString());
    for (QComboBox *box : {FontName_ComboBox, FontSize_ComboBox}) {
        box->setFont(fixedControlFont());
        // An editable box "activates" the item matching its text when it loses
        // the focus: text the program put there would then count as a pick.
        QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    }
    ToolButton3 = gap(ToolBar2, QStringLiteral("ToolButton3"));
    Bold_SpeedButton = speedButton(ToolBar2, QStringLiteral("Bold_SpeedButton"), QStringLiteral("bold"),
                                   u8("太字|文字を太字に変更"));
    Italic_SpeedButton = speedButton(ToolBar2, QStringLiteral("Italic_SpeedButton"), QStringLiteral("italic"),
                                     u8("斜体|文字を斜体に変更"));
    UnderLine_SpeedButton = speedButton(ToolBar2, QStringLiteral("UnderLine_SpeedButton"),
                                        QStringLiteral("underline"), u8("下線|文字に下線を引く"));
    SpeedButton2 = separatorButton(ToolBar2, QStringLiteral("SpeedButton2"));
    ChatColor_SpeedButton = speedButton(ToolBar2, QStringLiteral("ChatColor_SpeedButton"), QStringLiteral("color"),
                                        u8("色|文字の色を変更"));
    for (QWidget *w : std::initializer_list<QWidget *>{FontName_ComboBox, ToolButton2, FontSize_ComboBox, ToolButton3,
                                                       Bold_SpeedButton, Italic_SpeedButton, UnderLine_SpeedButton,
                                                       SpeedButton2, ChatColor_SpeedButton})
        ToolBar2->addWidget(w);

    addDockWidget(Qt::TopDockWidgetArea, ToolBar1);
    addDockWidget(Qt::TopDockWidgetArea, ToolBar2);
    splitDockWidget(ToolBar1, ToolBar2, Qt::Vertical);
}

void TMainForm::createPanels()
{
    Splitter1 = new PanelSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    Left_Panel = new QFrame(Splitter1);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    Left_Panel->setFrameShape(QFrame::Panel);
    Left_Panel->setFrameShadow(QFrame::Sunken);
    auto *leftLayout = new QVBoxLayout(Left_Panel);
    leftLayout->setContentsMargins(1, 1, 1, 1);
    leftLayout->setSpacing(0);
    Alias_Panel = captionPanel(Left_Panel, QStringLiteral("Alias_Panel"), u8("すべてのデータベースエリアス"));
    TreeView1 = new QTreeWidget(Left_Panel);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    leftLayout->addWidget(Alias_Panel);
    leftLayout->addWidget(TreeView1);

    Right_Panel = new QFrame(Splitter1);
    Right_Panel->setObjectName(QStringLiteral("Right_Panel"));
    Right_Panel->setFrameShape(QFrame::Panel);
    Right_Panel->setFrameShadow(QFrame::Sunken);
    Right_Panel->setAutoFillBackground(true);
    QPalette white = Right_Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    Right_Panel->setPalette(white);
    auto *rightLayout = new QVBoxLayout(Right_Panel);
    rightLayout->setContentsMargins(1, 1, 1, 1);
    rightLayout->setSpacing(0);
    Name_Panel = captionPanel(Right_Panel, QStringLiteral("Name_Panel"), QString());
    DBGrid1 = new DBGrid(Right_Panel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setVisible(false);
    rightLayout->addWidget(Name_Panel);
    rightLayout->addWidget(DBGrid1, 1);
    rightLayout->addStretch(0);

    Splitter1->setPanels(Left_Panel, Right_Panel);
    Splitter1->setPanelWidth(233);
    setCentralWidget(Splitter1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFont(QApplication::font());
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);
}

void TMainForm::wireEvents()
{
    auto on = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
    };
    auto onClick = [this](QToolButton *button, void (TMainForm::*handler)()) {
        connect(button, &QToolButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    };
    on(Exit_FileMenu, &TMainForm::Exit_FileMenuClick);
    on(Cut_EditMenu, &TMainForm::Cut_EditMenuClick);
    on(Copy_EditMenu, &TMainForm::Copy_EditMenuClick);
    on(Paste_EditMenu, &TMainForm::Paste_EditMenuClick);
    // Qt flips a checkable item's mark before `triggered`; the handlers flip it
    // themselves, so Qt's flip is undone first.
    auto onCheckItem = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this, guarded([this, action, handler] {
                    {
                        const QSignalBlocker blocker(action);
                        action->setChecked(!action->isChecked());
                    }
                    (this->*handler)();
                }));
    };
    onCheckItem(Def_ToolBar_ShowMenu, &TMainForm::Def_ToolBar_ShowMenuClick);
    onCheckItem(Font_ToolBar_ShowMenu, &TMainForm::Font_ToolBar_ShowMenuClick);
    on(Font_ShowMenu, &TMainForm::Font_ShowMenuClick);
    on(About_HelpMenu, &TMainForm::About_HelpMenuClick);
    connect(Show_Menu, &QMenu::aboutToShow, this, guarded([this] { Show_MenuClick(); }));

    onClick(Cut_SpeedButton, &TMainForm::Cut_EditMenuClick);
    onClick(Copy_SpeedButton, &TMainForm::Copy_EditMenuClick);
    onClick(Paset_SpeedButton, &TMainForm::Paste_EditMenuClick);
    onClick(Commit_SpeedButton, &TMainForm::Commit_SpeedButtonClick);
    onClick(RollBack_SpeedButton, &TMainForm::RollBack_SpeedButtonClick);
    onClick(Bold_SpeedButton, &TMainForm::Bold_SpeedButtonClick);
    onClick(Italic_SpeedButton, &TMainForm::Italic_SpeedButtonClick);
    onClick(UnderLine_SpeedButton, &TMainForm::Underline_SpeedButtonClick);
    onClick(ChatColor_SpeedButton, &TMainForm::CharColor_SpeedButtonClick);

    // Only the user's edits and picks are changes; text the program sets is not.
    connect(FontName_ComboBox->lineEdit(), &QLineEdit::textEdited, this,
            guarded([this] { FontName_ComboBoxChange(); }));
    connect(FontName_ComboBox, &QComboBox::activated, this, guarded([this] { FontName_ComboBoxChange(); }));
    connect(FontSize_ComboBox->lineEdit(), &QLineEdit::textEdited, this,
            guarded([this] { FontSize_ComboBoxChange(); }));
    connect(FontSize_ComboBox, &QComboBox::activated, this, guarded([this] { FontSize_ComboBoxChange(); }));

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, guarded([this] { TreeView1Change(); }));
    // The click runs after the change run even when a modal box of that run
    // swallowed the mouse release.
    new TreeClickRelay(TreeView1, guarded([this] { TreeView1Click(); }));

    // Table events run inside the table's own methods: their errors propagate to
    // whoever moved the table, as the data-access layer expects.
    Table1->AfterOpen = [this] { Table1AfterOpen(); };
    Table1->BeforeClose = [this] { Table1BeforeClose(); };
    Table1->AfterClose = [this] { Table1AfterClose(); };
    Table1->AfterPost = [this] { Table1AfterPost(); };
    Table1->AfterDelete = [this] { Table1AfterDelete(); };
    DBNavigator1->BeforeAction = [this](DBNavigator::NavigateBtn) { DBNavigator1BeforeAction(); };
}

void TMainForm::setFont(const TFont &font)
{
    m_font = font;
    applyWindowFont();
}

void TMainForm::applyWindowFont()
{
    if (!TreeView1 || !DBGrid1)
        return; // still being built
    const QFont font = m_font.toQFont();
    const QColor color = m_font.qColor();
    for (QWidget *w : std::initializer_list<QWidget *>{TreeView1, DBGrid1}) {
        w->setFont(font);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Text, color);
        palette.setColor(QPalette::WindowText, color);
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
        closed = true;
    });
    if (closed)
        event->accept();
    else
        event->ignore(); // an error in the close steps keeps the window open
}
