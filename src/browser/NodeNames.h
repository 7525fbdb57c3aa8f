#pragma once

#include <QString>

class QTreeWidgetItem;

// The engine names behind a tree node. A node that still shows the text it was
// made with stands for the names it remembers; a node whose text the user
// edited in place is looked up in the name map under that text.
QString NodeEngineName(const QTreeWidgetItem *node);
// The alias of a table node, through its parent (the alias node).
QString NodeAliasName(const QTreeWidgetItem *tableNode);
