/*
 * Resolves names from the node's own memory or the name map, depending on whether its text is
 * still the original.
 */
#include "browser/NodeNames.h"

#include "browser/TreeNodes.h"
#include "settings/IniFile.h"

#include <QTreeWidgetItem>

QString NodeEngineName(const QTreeWidgetItem *node)
{
    if (TreeNodes::showsItsOwnText(node))
        return TreeNodes::rememberedEngineName(node);
    return ReadMappedName(node->text(0));
}

QString NodeAliasName(const QTreeWidgetItem *tableNode)
{
    const QTreeWidgetItem *aliasNode = tableNode->parent();
    // The alias node's text decides here, so editing only the table node's text changes nothing.
    if (TreeNodes::showsItsOwnText(aliasNode))
        return TreeNodes::rememberedAlias(tableNode);
    return ReadMappedName(aliasNode->text(0));
}
