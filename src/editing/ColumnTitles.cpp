// Column titles of the grid from the table's title file.
#include "editing/TableEditor.h"

#include "controls/DBGrid.h"
#include "data/Field.h"
#include "data/Table.h"
#include "editing/ColumnTitleFile.h"
#include "platform/ExecutableFolder.h"
#include "settings/NodeNames.h"

#include <QFileInfo>
#include <QTreeWidget>

void TableEditor::LoadColumnTitles()
{
    const QTreeWidgetItem *tableNode = TreeView1->currentItem();
    if (!tableNode)
        return;
    const QString engineName = NodeEngineName(tableNode);
    // Title files live directly in the executable's folder, nowhere else.
    if (!ColumnTitleFile::isPlainFileName(engineName))
        return;
    const QString path = ExecutableFolder() + engineName + QStringLiteral(".txt");
    const QFileInfo file(path);
    if (!file.exists() || file.isDir())
        return;
    const QStringList lines = ColumnTitleFile::readLines(path);
    const int columns = Table1->FieldCount();
    for (int n = 0; n < lines.size() && n < columns; ++n)
        Table1->Fields()[std::size_t(n)]->setDisplayLabel(lines.at(n));
    DBGrid1->refreshTitles();
}
