// Which handler each event of each component runs.
#include "app/TMainForm.h"

#include "app/ToolBar.h"
#include "browser/TreeClickRelay.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "data/Table.h"
#include "editing/TableEditor.h"
#include "editing/TransferCommands.h"
#include "platform/Application.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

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

    // The grid's menu: the row and CSV commands below its own.
    m_transferCommands->addTo(*m_gridMenu);

    // Commit and RollBack are enabled while the open table holds changes.
    connect(m_tableEditor.get(), &TableEditor::tableModifiedChanged, this, [this](bool modified) {
        Commit_SpeedButton->setEnabled(modified);
        RollBack_SpeedButton->setEnabled(modified);
    });
}
