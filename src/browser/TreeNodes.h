#pragma once

#include <QString>
#include <qnamespace.h>

class ImageList;
class QTreeWidget;
class QTreeWidgetItem;

// A tree node carries only its text and its two picture numbers; the level and
// the absolute (pre-order) index are worked out from its place in the tree.
namespace TreeNodes {

// Item data roles holding the picture numbers, so they can be read back.
inline constexpr int ImageIndexRole = Qt::UserRole + 1;
inline constexpr int SelectedIndexRole = Qt::UserRole + 2;

// Sets both picture numbers and the icon that shows them.
void setImages(QTreeWidgetItem *node, const ImageList &images, int image, int selected);
int imageIndex(const QTreeWidgetItem *node);
int selectedIndex(const QTreeWidgetItem *node);

// A new node showing `text`, editable in place, with picture 0 until told otherwise.
QTreeWidgetItem *addRoot(QTreeWidget *tree, const ImageList &images, const QString &text);
QTreeWidgetItem *addChild(QTreeWidgetItem *parent, const ImageList &images, const QString &text);

// 0 for a top-level node, 1 for its children, and so on.
int level(const QTreeWidgetItem *node);
// Position in pre-order over the whole tree (each node before its children), the
// first top-level node being 0; expansion does not matter.
int absoluteIndex(const QTreeWidgetItem *node);
QTreeWidgetItem *nodeAtAbsoluteIndex(QTreeWidget *tree, int index);
// Expands every node that has children. Nodes without children stay collapsed
// (the top level excepted), so children added later wait for the user's expand.
void fullExpand(QTreeWidget *tree);
// The node that comes last in pre-order; nullptr for an empty tree.
QTreeWidgetItem *lastNode(QTreeWidget *tree);

} // namespace TreeNodes
