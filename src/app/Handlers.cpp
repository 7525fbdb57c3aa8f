// Each handler under its documented name, handing the event to the subsystem
// that does the work.
#include "about/TAboutBox.h"
#include "app/TMainForm.h"
#include "appearance/FontCommands.h"
#include "appearance/ToolbarCommands.h"
#include "browser/DatabaseTree.h"
#include "editing/TableEditor.h"

// These forwarders use their subsystem without a test, so they may run only after the constructor
// has made it; wireEvents() is called later than that.
void TMainForm::TreeView1Click() { m_databaseTree->TreeView1Click(); }
void TMainForm::TreeView1Change() { m_databaseTree->TreeView1Change(); }
void TMainForm::BuildAliasTree() { m_databaseTree->BuildAliasTree(); }
void TMainForm::OpenFiles(const QStringList &paths) { m_databaseTree->OpenFiles(paths); }

// The constructor hands DatabaseTree a callback to this method, so the tree reaches the table
// editor through the form.
void TMainForm::OpenTableNode() { m_tableEditor->OpenTableNode(); }
void TMainForm::Table1AfterOpen() { m_tableEditor->Table1AfterOpen(); }
void TMainForm::Table1BeforeClose() { m_tableEditor->Table1BeforeClose(); }
void TMainForm::Table1AfterClose() { m_tableEditor->Table1AfterClose(); }
void TMainForm::Table1AfterPost() { m_tableEditor->Table1AfterPost(); }
void TMainForm::Table1AfterDelete() { m_tableEditor->Table1AfterDelete(); }
// Nothing is caught here: an exception from the editor passes on to whoever called the handler.
void TMainForm::Commit_SpeedButtonClick() { m_tableEditor->Commit_SpeedButtonClick(); }
void TMainForm::RollBack_SpeedButtonClick() { m_tableEditor->RollBack_SpeedButtonClick(); }
void TMainForm::Cut_EditMenuClick() { m_tableEditor->Cut_EditMenuClick(); }
void TMainForm::Copy_EditMenuClick() { m_tableEditor->Copy_EditMenuClick(); }
void TMainForm::Paste_EditMenuClick() { m_tableEditor->Paste_EditMenuClick(); }
void TMainForm::DBNavigator1BeforeAction() { m_tableEditor->DBNavigator1BeforeAction(); }

void TMainForm::FontName_ComboBoxChange() { m_fontCommands->FontName_ComboBoxChange(); }
void TMainForm::FontSize_ComboBoxChange() { m_fontCommands->FontSize_ComboBoxChange(); }
void TMainForm::Font_ShowMenuClick() { m_fontCommands->Font_ShowMenuClick(); }
void TMainForm::Bold_SpeedButtonClick() { m_fontCommands->Bold_SpeedButtonClick(); }
void TMainForm::Italic_SpeedButtonClick() { m_fontCommands->Italic_SpeedButtonClick(); }
// The button is spelled UnderLine_SpeedButton, with a capital L; search for both spellings.
void TMainForm::Underline_SpeedButtonClick() { m_fontCommands->Underline_SpeedButtonClick(); }
// The matching button is ChatColor_SpeedButton, so a search for the handler's name does not find
// it.
void TMainForm::CharColor_SpeedButtonClick() { m_fontCommands->CharColor_SpeedButtonClick(); }

// ToolbarCommands works on the two menu items and two toolbars it was built with, not on the form.
void TMainForm::Show_MenuClick() { m_toolbarCommands->Show_MenuClick(); }
void TMainForm::Def_ToolBar_ShowMenuClick() { m_toolbarCommands->Def_ToolBar_ShowMenuClick(); }
void TMainForm::Font_ToolBar_ShowMenuClick() { m_toolbarCommands->Font_ToolBar_ShowMenuClick(); }

// AboutBox is no subsystem made by this form's constructor; it must exist before the menu item is
// used.
void TMainForm::About_HelpMenuClick() { AboutBox->ShowModal(); }
