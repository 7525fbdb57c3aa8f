/*
 * Stores three strings in column 0 of a node and answers name queries from them, or through
 * ReadMappedName once the text differs. RememberNodeNames must run after the node's text is set,
 * since it records that text.
 */
#include "settings/NodeNames.h"

#include "settings/IniFile.h"

#include <QTreeWidgetItem>

namespace {

// Item data roles holding what the node was made from; the tree's own roles
// (its picture numbers) come before them.
constexpr int AliasNameRole = Qt::UserRole + 3;
constexpr int EngineNameRole = Qt::UserRole + 4;
constexpr int MadeTextRole = Qt::UserRole + 5;

bool showsItsOwnText(const QTreeWidgetItem *node)
{
    // A node without remembered names gives an invalid QVariant, whose empty string would
    // otherwise equal an empty text.
    const QVariant made = node->data(0, MadeTextRole);
    return made.isValid() && made.toString() == node->text(0);
}

} // namespace

void RememberNodeNames(QTreeWidgetItem *node, const QString &aliasName, const QString &engineName)
{
    node->setData(0, AliasNameRole, aliasName);
    node->setData(0, EngineNameRole, engineName);
    node->setData(0, MadeTextRole, node->text(0));
}

QString NodeEngineName(const QTreeWidgetItem *node)
{
    if (showsItsOwnText(node))
        return node->data(0, EngineNameRole).toString();
    return ReadMappedName(node->text(0));
}

QString NodeAliasName(const QTreeWidgetItem *tableNode)
{
    const QTreeWidgetItem *aliasNode = tableNode->parent();
    // The alias node's text decides here, not the table's own.
    if (showsItsOwnText(aliasNode))
        return tableNode->data(0, AliasNameRole).toString();
    return ReadMappedName(aliasNode->text(0));
}
