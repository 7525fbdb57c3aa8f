/*
 * Keeps the controls it is given and the state of the open table: the database index, with -1 for
 * none, and the modified flag. Resetting goes through setTableModified(), so listeners hear of it
 * too.
 */
#include "editing/TableEditor.h"

TableEditor::TableEditor(const Controls &controls)
    : Table1(controls.table),
      DBGrid1(controls.grid),
      Name_Panel(controls.namePanel),
      TreeView1(controls.tree),
      Cut_EditMenu(controls.cutItem),
      Copy_EditMenu(controls.copyItem),
      Paste_EditMenu(controls.pasteItem),
      Cut_SpeedButton(controls.cutButton),
      Copy_SpeedButton(controls.copyButton),
      Paset_SpeedButton(controls.pasteButton),
      Commit_SpeedButton(controls.commitButton),
      RollBack_SpeedButton(controls.rollBackButton)
{
}

void TableEditor::clearTableState()
{
    m_currentDatabaseIndex = -1;
    setTableModified(false);
}

// Emits on every call, even when the value is unchanged. The flag is stored first, so a directly
// connected slot already finds the new value.
void TableEditor::setTableModified(bool modified)
{
    m_tableModified = modified;
    Q_EMIT tableModifiedChanged(modified);
}
