#pragma once

#include <QObject>

class Database;
class DBGrid;
class QAction;
class QLabel;
class QToolButton;
class QTreeWidget;
class Table;

// The open table: opening it from the tree inside a transaction, commit and
// rollback, the question on leaving a changed table, its column titles and
// the cell clipboard commands. It owns the table state; the window hands it
// the table and the controls it drives, which all outlive it.
class TableEditor : public QObject {
    Q_OBJECT
public:
    struct Controls {
        Table *table;
        DBGrid *grid;
        QLabel *namePanel;
        QTreeWidget *tree; // its selected node is the table node being opened
        QAction *cutItem;
        QAction *copyItem;
        QAction *pasteItem;
        QToolButton *cutButton;
        QToolButton *copyButton;
        QToolButton *pasteButton;
        QToolButton *commitButton;
        QToolButton *rollBackButton;
    };

    explicit TableEditor(const Controls &controls);

    // The table state: the position in the session's open databases of the
    // database whose transaction belongs to the open table (-1: none), and
    // whether a row was posted or deleted since that transaction began. Both
    // start with the values the program is loaded with, 0 and false.
    int CurrentDatabaseIndex() const { return m_currentDatabaseIndex; }
    bool TableModified() const { return m_tableModified; }
    // No table open, no transaction running: -1 and false.
    void clearTableState();

    // The table node selected in the tree: open it, show it, start its transaction.
    void OpenTableNode();
    void LoadColumnTitles();

    // Table1's events.
    void Table1AfterOpen();
    void Table1BeforeClose();
    void Table1AfterClose();
    void Table1AfterPost();
    void Table1AfterDelete();

    void Commit_SpeedButtonClick();
    void RollBack_SpeedButtonClick();

    void Cut_EditMenuClick();
    void Copy_EditMenuClick();
    void Paste_EditMenuClick();
    void DBNavigator1BeforeAction();

Q_SIGNALS:
    // Emitted whenever TableModified is set, also to the value it had: a
    // close whose commit failed can keep it true while the table's closing
    // disabled Commit and RollBack, and the next post must enable them again.
    void tableModifiedChanged(bool modified);

private:
    void setTableModified(bool modified);
    // The database at CurrentDatabaseIndex of the session's list.
    Database &currentDatabase() const;
    // Commit or RollBack's own end of the transaction; false when the
    // connection was found lost, the table then closed.
    bool endTransaction(Database &database, void (Database::*end)());
    // What Commit and RollBack share once the transaction has ended.
    void restartTransaction(Database &database);

    // The window's components, under the window's names.
    Table *const Table1;
    DBGrid *const DBGrid1;
    QLabel *const Name_Panel;
    QTreeWidget *const TreeView1;
    QAction *const Cut_EditMenu;
    QAction *const Copy_EditMenu;
    QAction *const Paste_EditMenu;
    QToolButton *const Cut_SpeedButton;
    QToolButton *const Copy_SpeedButton;
    QToolButton *const Paset_SpeedButton;
    QToolButton *const Commit_SpeedButton;
    QToolButton *const RollBack_SpeedButton;

    int m_currentDatabaseIndex = 0;
    bool m_tableModified = false;
};
