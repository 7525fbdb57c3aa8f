// The database tree: aliases, their tables, and the node activation.
#include "app/Components.h"
#include "app/TMainForm.h"
#include "browser/TreeNodes.h"
#include "controls/LoginDialog.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Exceptions.h"
#include "platform/MessageDlg.h"
#include "settings/IniFile.h"

#include <QStringList>
#include <QTreeWidget>

namespace {

const QString NameSection = QStringLiteral("name");

// The shown name of an engine name: its display name when Name.txt gives a
// non-empty one, the engine name otherwise.
QString shownName(const QString &engineName)
{
    const QString display = ReadDisplayName(NameSection, engineName);
    return display.isEmpty() ? engineName : display;
}

// The login dialog through which the engine asks for a password when a
// database wants one while its alias is listed.
LoginPrompt *loginPrompt()
{
    static DialogLoginPrompt prompt;
    return &prompt;
}

} // namespace

void TMainForm::BuildAliasTree()
{
    try {
        if (TreeView1->topLevelItemCount() > 0)
            return;
        QStringList AliasList;
        TreeView1->clear();
        // Read before the root exists: an engine that cannot list leaves the tree empty.
        Session::instance().GetAliasNames(AliasList);
        QTreeWidgetItem *root = TreeNodes::addRoot(TreeView1, *ImageList1, QString::fromUtf8("データベース"));
        for (const QString &alias : AliasList) {
            const QString shown = shownName(alias);
            TreeNodes::addChild(root, *ImageList1, shown);
            // A refused write leaves this node with picture 0, as it was added.
            WriteMappedName(shown, alias);
            TreeNodes::setImages(TreeNodes::lastNode(TreeView1), *ImageList1, 1, 2);
        }
        TreeNodes::fullExpand(TreeView1);
    } catch (const Exception &error) {
        MessageDlg(error.Message(), mtError, {mbOK}, 0);
    }
}

void TMainForm::ListAliasTables()
{
    QTreeWidgetItem *aliasNode = TreeView1->currentItem();
    if (aliasNode->childCount() > 0)
        return;
    QStringList TableList;
    const QString alias = ReadMappedName(aliasNode->text(0));
    Session::instance().setLoginPrompt(loginPrompt());
    Session::instance().GetTableNames(alias, QString(), true, false, TableList);
    for (int i = 0; i < TableList.size(); ++i) {
        const QString shown = shownName(TableList.at(i));
        TreeNodes::addChild(aliasNode, *ImageList1, shown);
        WriteMappedName(shown, TableList.at(i));
        QTreeWidgetItem *added =
            TreeNodes::nodeAtAbsoluteIndex(TreeView1, TreeNodes::absoluteIndex(aliasNode) + 1 + i);
        TreeNodes::setImages(added, *ImageList1, 3, 4);
    }
}

void TMainForm::TreeView1Click()
{
    try {
        Table1->Close();
        QTreeWidgetItem *selected = TreeView1->currentItem();
        if (!selected)
            return;
        switch (TreeNodes::level(selected)) {
        case 1:
            ListAliasTables();
            break;
        case 2:
            OpenTableNode();
            break;
        default:
            break;
        }
    } catch (const Exception &error) {
        // Closing again runs the pending-changes handling once more; an error
        // there leaves this handler for the default error box instead.
        Table1->Close();
        MessageDlg(error.Message(), mtError, {mbOK}, 0);
    }
}

void TMainForm::TreeView1Change()
{
    TreeView1Click();
}
