// Opening tables from the tree, their transactions, commit and rollback.
#include "app/Main.h"
#include "app/TMainForm.h"
#include "browser/NodeNames.h"
#include "controls/DBGrid.h"
#include "data/Database.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/ConnectionLost.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/MessageDlg.h"
#include "platform/WaitCursor.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The open database whose transaction belongs to the open table: the one at
// CurrentDatabaseIndex of the session's list. An index outside the list (also
// -1, no such database) is an error of the program's state, reported rather
// than read past the end.
Database &sessionDatabase()
{
    const auto &databases = Session::instance().Databases();
    if (CurrentDatabaseIndex < 0 || CurrentDatabaseIndex >= int(databases.size()))
        throw Exception(
            QString::fromUtf8("リストのインデックスが範囲を超えています (%1)").arg(CurrentDatabaseIndex));
    return *databases[std::size_t(CurrentDatabaseIndex)];
}

// Ends the table's transaction with `end` (its commit or rollback); false
// when the connection turned out lost. The transaction went with the
// connection then: the default error box says so, and the table closes as
// when one is left on a lost connection, since nothing is left to commit or
// roll back, and the box has already said what was lost.
template <class End> bool endTransaction(Table &table, End &&end)
{
    try {
        const WaitCursor wait;
        end();
        return true;
    } catch (const EConnectionLost &lost) {
        Application::instance().HandleException(lost);
    }
    TableModified = false;
    table.Close();
    return false;
}

} // namespace

void TMainForm::OpenTableNode()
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
        CurrentDatabaseIndex = b;
        return;
    }
    // No open database of that alias: nothing opens, and nothing is said.
}

void TMainForm::Table1BeforeClose()
{
    if (CurrentDatabaseIndex == -1)
        return; // no table's transaction to end
    Database &database = sessionDatabase();
    // A lost connection took its transaction along: nothing to ask or end, and
    // the table must still close.
    if (database.ConnectionLost()) {
        if (TableModified) {
            MessageDlg(QString::fromUtf8("データベース '%1' への接続が切れたため、ポストしたレコードは失われました")
                           .arg(database.DatabaseName()),
                       mtError, {mbOK}, 0);
        }
    } else if (!database.InTransaction()) {
        return;
    } else {
        bool committing = false;
        try {
            if (TableModified) {
                const int answer = MessageDlg(
                    QString::fromUtf8("レコードが変更されました。テーブルを更新しますか？"), mtConfirmation,
                    {mbYes, mbNo}, 0);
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
                MessageDlg(lost.Message(), mtError, {mbOK}, 0);
        }
    }
    Name_Panel->setText(QString());
    DBGrid1->setVisible(false);
    CurrentDatabaseIndex = -1;
    TableModified = false;
}

void TMainForm::Table1AfterOpen()
{
    Cut_EditMenu->setEnabled(true);
    Copy_EditMenu->setEnabled(true);
    Paste_EditMenu->setEnabled(true);
    Cut_SpeedButton->setEnabled(true);
    Copy_SpeedButton->setEnabled(true);
    Paset_SpeedButton->setEnabled(true);
}

void TMainForm::Table1AfterClose()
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

void TMainForm::Table1AfterPost()
{
    TableModified = true;
    Commit_SpeedButton->setEnabled(true);
    RollBack_SpeedButton->setEnabled(true);
}

void TMainForm::Table1AfterDelete()
{
    Table1AfterPost();
}

// Once the transaction has ended: the same table again from its first row,
// under its field names, in a new transaction.
void TMainForm::restartTransaction(Database &database)
{
    Table1->Close(); // BeforeClose finds no transaction and keeps the state
    DBGrid1->setVisible(false);
    Table1->Open();
    database.StartTransaction();
    TableModified = false;
    Commit_SpeedButton->setEnabled(false);
    RollBack_SpeedButton->setEnabled(false);
    DBGrid1->setVisible(true);
}

void TMainForm::Commit_SpeedButtonClick()
{
    Database &database = sessionDatabase();
    if (!endTransaction(*Table1, [&database] { database.Commit(); }))
        return;
    const WaitCursor wait;
    restartTransaction(database);
}

void TMainForm::RollBack_SpeedButtonClick()
{
    Database &database = sessionDatabase();
    if (!endTransaction(*Table1, [&database] { database.Rollback(); }))
        return;
    const WaitCursor wait;
    restartTransaction(database);
}
