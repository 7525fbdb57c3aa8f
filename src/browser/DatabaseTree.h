#pragma once

#include <QStringList>
#include <functional>

class ImageList;
class QTreeWidget;
class QTreeWidgetItem;
class Table;

// The tree of aliases and tables, and the node activation. The window hands
// it the tree view, the tree's pictures, the table that an activation closes
// first, and the step that opens a table node (the editing side's); all of
// them outlive it.
class DatabaseTree {
public:
    DatabaseTree(QTreeWidget *tree, const ImageList &images, Table &table, std::function<void()> openTableNode);
    DatabaseTree(const DatabaseTree &) = delete;
    DatabaseTree &operator=(const DatabaseTree &) = delete;

    // The root and one node per alias, once; its errors are shown in an error box.
    void BuildAliasTree();
    // Database files handed over for this run: each becomes an alias node at
    // the end of the alias level, and the first one's node is selected, which
    // lists its tables. A file that is no database gets its own error box;
    // the others still open.
    void OpenFiles(const QStringList &paths);
    // The activation: by a click, and by a change of the selected node.
    void TreeView1Click();
    void TreeView1Change();

private:
    QTreeWidgetItem *addRoot();
    void ListAliasTables();
    // The node activation; false when it ended in an error box.
    bool activateSelectedNode();

    QTreeWidget *const m_tree;
    const ImageList &m_images;
    Table &m_table;
    const std::function<void()> m_openTableNode;
    // The node whose activation, run by a mouse press's selection change, ended
    // in an error box: the click of the same press would only repeat it.
    QTreeWidgetItem *m_failedPressNode = nullptr;
};
