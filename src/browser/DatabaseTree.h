#pragma once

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
    // The activation: by a click, and by a change of the selected node.
    void TreeView1Click();
    void TreeView1Change();

private:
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
