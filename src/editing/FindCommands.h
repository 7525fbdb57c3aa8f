#pragma once

#include <QObject>
#include <QPointer>

class DBGrid;
class FindDialog;
class QAction;

// Finding rows of the open table: "検索..." (Ctrl+F) opens the find dialog,
// "次を検索" (F3) and "前を検索" (Shift+F3) search on from the current row
// as last asked, or open the dialog while nothing was searched yet. No
// match: the information box "「<text>」は見つかりません。", the row stays.
// The keys act while the grid (or its filter row) has the focus.
class FindCommands : public QObject {
    Q_OBJECT
public:
    explicit FindCommands(DBGrid *grid);

    QAction *findAction() const { return m_find; }
    QAction *nextAction() const { return m_next; }
    QAction *previousAction() const { return m_previous; }
    // The dialog once it was opened; nullptr before.
    FindDialog *dialog() const;

    void openDialog();
    void findAgain(bool forward);
    // Enables the items for the table as it is now.
    void updateActions();

private:
    void search(bool forward);

    DBGrid *const m_grid;
    QAction *m_find;
    QAction *m_next;
    QAction *m_previous;
    QPointer<FindDialog> m_dialog;
    bool m_searched = false;
};
