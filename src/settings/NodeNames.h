#pragma once

#include <QString>

class QTreeWidgetItem;

// The engine names behind a tree node. Names compared the INI way are no
// identities (two tables whose names differ in letter case, two aliases with
// one display name), so a node remembers the alias and engine name it was made
// from, with the text it showed then. While it still shows that text it stands
// for those names; a node whose text the user edited in place is looked up in
// the name map under its new text.
void RememberNodeNames(QTreeWidgetItem *node, const QString &aliasName, const QString &engineName);
QString NodeEngineName(const QTreeWidgetItem *node);
// The alias of a table node, through its parent (the alias node).
QString NodeAliasName(const QTreeWidgetItem *tableNode);
