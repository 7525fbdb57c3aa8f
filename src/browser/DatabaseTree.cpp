// The database tree: aliases, their tables, and the node activation.
#include "browser/DatabaseTree.h"

#include "browser/ImageList.h"
#include "browser/TreeNodes.h"
#include "controls/LoginDialog.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Exceptions.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"
#include "settings/IniFile.h"
#include "settings/NodeNames.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTreeWidget>
#include <utility>

namespace {

const QString NameSection = QStringLiteral("name");

// Adds one node per engine name under `parent`, in order, each showing its
// display name from Name.txt when that is not empty and its engine name
// otherwise, and records every node in the name map. Name.txt is read once and
// the map written once; when that write fails every node stays and the last
// one keeps picture 0, as a failed recording of it would leave it. `alias` is
// the alias each node belongs to; empty for alias nodes, which are their own.
void addRecordedNodes(QTreeWidgetItem *parent, const ImageList &images, const QStringList &engineNames,
                      const QString &alias, int image, int selected)
{
    if (engineNames.isEmpty())
        return;
    const QStringList display = ReadDisplayNames(NameSection, engineNames);
    QStringList shown;
    shown.reserve(engineNames.size());
    QList<std::pair<QString, QString>> records;
    records.reserve(engineNames.size());
    for (qsizetype i = 0; i < engineNames.size(); ++i) {
        shown.append(display.at(i).isEmpty() ? engineNames.at(i) : display.at(i));
        records.append({shown.last(), engineNames.at(i)});
    }
    const QList<QTreeWidgetItem *> nodes = TreeNodes::makeNodes(images, shown);
    for (qsizetype i = 0; i < nodes.size(); ++i)
        RememberNodeNames(nodes.at(i), alias.isEmpty() ? engineNames.at(i) : alias, engineNames.at(i));
    TreeNodes::setImages(nodes.mid(0, nodes.size() - 1), images, image, selected);
    parent->addChildren(nodes);
    WriteMappedNames(records);
    TreeNodes::setImages(nodes.mid(nodes.size() - 1), images, image, selected);
}

// The login dialog through which the engine asks for a password when a
// database wants one while its alias is listed.
LoginPrompt *loginPrompt()
{
    static DialogLoginPrompt prompt;
    return &prompt;
}

} // namespace

DatabaseTree::DatabaseTree(QTreeWidget *tree, const ImageList &images, Table &table,
                           std::function<void()> openTableNode)
    : m_tree(tree), m_images(images), m_table(table), m_openTableNode(std::move(openTableNode))
{
}

void DatabaseTree::BuildAliasTree()
{
    const WaitCursor wait;
    try {
        if (m_tree->topLevelItemCount() > 0)
            return;
        QStringList AliasList;
        m_tree->clear();
        // Read before the root exists: an engine that cannot list leaves the tree empty.
        Session::instance().GetAliasNames(AliasList);
        addRecordedNodes(addRoot(), m_images, AliasList, QString(), 1, 2);
        TreeNodes::fullExpand(m_tree);
    } catch (const Exception &error) {
        ReportError(error, ErrorBox::Dialog);
    }
}

QTreeWidgetItem *DatabaseTree::addRoot()
{
    return TreeNodes::addRoot(m_tree, m_images, QString::fromUtf8("データベース"));
}

void DatabaseTree::OpenFiles(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths) {
        const WaitCursor wait;
        try {
            names.append(Session::instance().AddFileAlias(path));
        } catch (const Exception &error) {
            ReportError(error, ErrorBox::Dialog);
        }
    }
    if (names.isEmpty())
        return;
    // A tree whose building failed has no root yet.
    QTreeWidgetItem *root = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : addRoot();
    const int first = root->childCount();
    try {
        const WaitCursor wait;
        addRecordedNodes(root, m_images, names, QString(), 1, 2);
    } catch (const Exception &error) {
        ReportError(error, ErrorBox::Dialog); // the name map: the nodes are there
    }
    root->setExpanded(true);
    // The selection's change runs the activation, with its own error box.
    if (root->childCount() > first) {
        m_tree->setCurrentItem(root->child(first));
        m_tree->scrollToItem(root->child(first));
    }
}

void DatabaseTree::ListAliasTables()
{
    QTreeWidgetItem *aliasNode = m_tree->currentItem();
    if (aliasNode->childCount() > 0)
        return;
    QStringList TableList;
    const QString alias = NodeEngineName(aliasNode);
    Session::instance().setLoginPrompt(loginPrompt());
    Session::instance().GetTableNames(alias, QString(), true, false, TableList);
    addRecordedNodes(aliasNode, m_images, TableList, alias, 3, 4);
}

void DatabaseTree::TreeView1Click()
{
    if (std::exchange(m_failedPressNode, nullptr) == m_tree->currentItem() && m_tree->currentItem())
        return;
    activateSelectedNode();
}

void DatabaseTree::TreeView1Change()
{
    // Only a change made by the mouse is followed by a click.
    const bool byMouse = QGuiApplication::mouseButtons() & Qt::LeftButton;
    m_failedPressNode = nullptr;
    if (!activateSelectedNode() && byMouse)
        m_failedPressNode = m_tree->currentItem();
}

bool DatabaseTree::activateSelectedNode()
{
    const WaitCursor wait;
    try {
        m_table.Close();
        QTreeWidgetItem *selected = m_tree->currentItem();
        if (!selected)
            return true;
        switch (TreeNodes::level(selected)) {
        case 1:
            ListAliasTables();
            break;
        case 2:
            m_openTableNode();
            break;
        default:
            break;
        }
        return true;
    } catch (const Exception &error) {
        // Closing again runs the pending-changes handling once more; an error
        // there leaves this handler for the default error box instead.
        m_table.Close();
        ReportError(error, ErrorBox::Dialog);
        return false;
    }
}
