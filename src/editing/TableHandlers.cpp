// Opening tables from the tree, their transactions, commit and rollback.
#include "editing/TableEditor.h"

#include "controls/DBGrid.h"
#include "data/Database.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/ConnectionLost.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/MessageDlg.h"
#include "platform/WaitCursor.h"
#include "settings/NodeNames.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

// The open database whose transaction belongs to the open table: the one at
// CurrentDatabaseIndex of the session's list. An index outside the list (also
// -1, no such database) is an error of the program's state, reported rather
// than read past the end.
Database &TableEditor::currentDatabase() const
{
    const auto &databases = Session::instance().Databases();
    if (m_currentDatabaseIndex < 0 || m_currentDatabaseIndex >= int(databases.size()))
        throw Exception(
            QString::fromUtf8("リストのインデックスが範囲を超えています (%1)").arg(m_currentDatabaseIndex));
    return *databases[std::size_t(m_currentDatabaseIndex)];
}

// Ends the table's transaction with `end` (its commit or rollback); false
// when the connection turned out lost. The transaction went with the
// connection then: the default error box says so, and the table closes as
// when one is left on a lost connection, since nothing is left to commit or
// roll back, and the box has already said what was lost.
bool TableEditor::endTransaction(Database &database, void (Database::*end)())
{
    try {
        const WaitCursor wait;
        (database.*end)();
        return true;
    } catch (const EConnectionLost &lost) {
        ReportError(lost);
    }
    setTableModified(false);
    Table1->Close();
    return false;
}

void TableEditor::OpenTableNode()
{
    QTreeWidgetItem *tableNode = TreeView1->currentItem();
    const QString alias = NodeAliasName(tableNode);
    const auto &databases = Session::instance().Databases();
    for (int b = 0; b < int(databases.size()); ++b) {
        Database *database = databases[std::size_t(b)].get();
        if (database->DatabaseName() != alias)
            continue;
        Table1->setDatabaseName(database->DatabaseName());
        Table1->setTableName(NodeEngineName(tableNode));
        Table1->Open();
        DBGrid1->setVisible(true);
        LoadColumnTitles();
        Name_Panel->setText(QString::fromUtf8("エリアス名：") + Table1->DatabaseName()
                            + QString::fromUtf8("  テーブル名：") + Table1->TableName());
        database->setTransIsolation(tiDirtyRead);
        database->StartTransaction();
        m_currentDatabaseIndex = b;
        return;
    }
    // No open database of that alias: nothing opens, and nothing is said.
}

void TableEditor::Table1BeforeClose()
{
    if (m_currentDatabaseIndex == -1)
        return; // no table's transaction to end
    Database &database = currentDatabase();
    // A lost connection took its transaction along: nothing to ask or end, and
    // the table must still close.
    if (database.ConnectionLost()) {
        if (m_tableModified) {
            const QString lost = QString::fromUtf8("データベース '%1' への接続が切れたため、ポストしたレコードは失われました")
                                     .arg(database.DatabaseName());
            ReportError(Exception(lost), ErrorBox::Dialog);
        }
    } else if (!database.InTransaction()) {
        return;
    } else {
        bool committing = false;
        try {
            if (m_tableModified) {
                const int answer = MessageDlg(
                    QString::fromUtf8("レコードが変更されました。テーブルを更新しますか？"), mtConfirmation,
                    {mbYes, mbNo});
                committing = answer == mrYes;
                if (committing)
                    database.Commit();
                else
                    database.Rollback();
            } else {
                database.Rollback();
            }
        } catch (const EConnectionLost &lost) {
            // Found lost on the way out. A rollback loses nothing the user meant
            // to keep; a commit's message says what was lost.
            if (committing)
                ReportError(lost, ErrorBox::Dialog);
        }
    }
    Name_Panel->setText(QString());
    DBGrid1->setVisible(false);
    clearTableState();
}

void TableEditor::Table1AfterOpen()
{
    Cut_EditMenu->setEnabled(true);
    Copy_EditMenu->setEnabled(true);
    Paste_EditMenu->setEnabled(true);
    Cut_SpeedButton->setEnabled(true);
    Copy_SpeedButton->setEnabled(true);
    Paset_SpeedButton->setEnabled(true);
}

void TableEditor::Table1AfterClose()
{
    Cut_EditMenu->setEnabled(false);
    Copy_EditMenu->setEnabled(false);
    Paste_EditMenu->setEnabled(false);
    Cut_SpeedButton->setEnabled(false);
    Copy_SpeedButton->setEnabled(false);
    Paset_SpeedButton->setEnabled(false);
    Commit_SpeedButton->setEnabled(false);
    RollBack_SpeedButton->setEnabled(false);
}

void TableEditor::Table1AfterPost()
{
    setTableModified(true); // Commit and RollBack follow it
}

void TableEditor::Table1AfterDelete()
{
    Table1AfterPost();
}

// Once the transaction has ended: the same table again from its first row,
// under its field names, in a new transaction.
void TableEditor::restartTransaction(Database &database)
{
    Table1->Close(); // BeforeClose finds no transaction and keeps the state
    DBGrid1->setVisible(false);
    Table1->Open();
    database.StartTransaction();
    setTableModified(false); // Commit and RollBack follow it
    DBGrid1->setVisible(true);
}

void TableEditor::Commit_SpeedButtonClick()
{
    Database &database = currentDatabase();
    if (!endTransaction(database, &Database::Commit))
        return;
    const WaitCursor wait;
    restartTransaction(database);
}

void TableEditor::RollBack_SpeedButtonClick()
{
    Database &database = currentDatabase();
    if (!endTransaction(database, &Database::Rollback))
        return;
    const WaitCursor wait;
    restartTransaction(database);
}
