/*
 * Creates tree nodes and keeps each one's picture numbers in item data beside the icon built from
 * them. Nodes start with picture 0 and get their real pictures through setImages, so a caller can
 * leave a node unfinished if a step between fails.
 */
#include "browser/TreeNodes.h"

#include "browser/ImageList.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace TreeNodes {

int imageIndex(const QTreeWidgetItem *node)
{
    return node->data(0, ImageIndexRole).toInt();
}

int selectedIndex(const QTreeWidgetItem *node)
{
    return node->data(0, SelectedIndexRole).toInt();
}

namespace {

void prepare(QTreeWidgetItem *node, const QIcon &unset, const QString &text)
{
    node->setText(0, text);
    // Node texts stay editable in place; nothing reacts to an edit.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, ImageIndexRole, 0);
    node->setData(0, SelectedIndexRole, 0);
    node->setIcon(0, unset);
}

void prepare(QTreeWidgetItem *node, const ImageList &images, const QString &text)
{
    prepare(node, images.nodeIcon(0, 0), text);
}

} // namespace

QTreeWidgetItem *addRoot(QTreeWidget *tree, const ImageList &images, const QString &text)
{
    auto *node = new QTreeWidgetItem;
    prepare(node, images, text);
    tree->addTopLevelItem(node);
    return node;
}

// The nodes come back without a tree or parent, in the order of the texts; the caller owns them
// until it adds them.
QList<QTreeWidgetItem *> makeNodes(const ImageList &images, const QStringList &texts)
{
    const QIcon unset = images.nodeIcon(0, 0);
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(texts.size());
    for (const QString &text : texts) {
        auto *node = new QTreeWidgetItem;
        prepare(node, unset, text);
        nodes.append(node);
    }
    return nodes;
}

void setImages(const QList<QTreeWidgetItem *> &nodes, const ImageList &images, int image, int selected)
{
    if (nodes.isEmpty())
        return;
    // One icon serves the whole batch, so its pixmaps are drawn once rather than per node.
    const QIcon icon = images.nodeIcon(image, selected);
    for (QTreeWidgetItem *node : nodes) {
        node->setData(0, ImageIndexRole, image);
        node->setData(0, SelectedIndexRole, selected);
        node->setIcon(0, icon);
    }
}

// Counts the parents: the root gives 0, an alias 1 and a table 2.
int level(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

void fullExpand(QTreeWidget *tree)
{
    // A top-level node is expanded even when it has no children.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() > 0 || !(*it)->parent())
            (*it)->setExpanded(true);
}

} // namespace TreeNodes
