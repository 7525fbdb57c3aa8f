#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <qnamespace.h>

class ImageList;
class QTreeWidget;
class QTreeWidgetItem;

// A tree node carries its text and its two picture numbers (and the names it
// was made from, settings/NodeNames.h); its level is worked out from its place
// in the tree.
namespace TreeNodes {

// Item data roles holding the picture numbers, so they can be read back.
inline constexpr int ImageIndexRole = Qt::UserRole + 1;
inline constexpr int SelectedIndexRole = Qt::UserRole + 2;

int imageIndex(const QTreeWidgetItem *node);
int selectedIndex(const QTreeWidgetItem *node);

// A new node showing `text`, editable in place, with picture 0 until told otherwise.
QTreeWidgetItem *addRoot(QTreeWidget *tree, const ImageList &images, const QString &text);
// Nodes showing `texts`, like addRoot's but in no tree yet: set up many nodes
// first and add them at once (QTreeWidgetItem::addChildren), and the tree
// hears of them once rather than of every change to each.
QList<QTreeWidgetItem *> makeNodes(const ImageList &images, const QStringList &texts);
// Sets both picture numbers of every node in `nodes`, and the icon that shows them.
void setImages(const QList<QTreeWidgetItem *> &nodes, const ImageList &images, int image, int selected);

// 0 for a top-level node, 1 for its children, and so on.
int level(const QTreeWidgetItem *node);
// Expands every node that has children. Nodes without children stay collapsed
// (the top level excepted), so children added later wait for the user's expand.
void fullExpand(QTreeWidget *tree);

} // namespace TreeNodes
