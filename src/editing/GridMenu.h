#pragma once

#include <QObject>

class DBGrid;
class FindCommands;
class QAction;
class QMenu;

// The grid's own menu (the right button, the Menu key, Shift+F10): sort by
// the current column either way or return to key order; show the filter row
// (Ctrl+Shift+F) or end the filter; find rows (Ctrl+F, F3, Shift+F3); read
// the view again (F5). Its keys act while the grid or its filter row has the
// focus. Other commands join with addSection(): each section comes after a
// separator.
class GridMenu : public QObject {
    Q_OBJECT
public:
    explicit GridMenu(DBGrid *grid);
    ~GridMenu() override;

    QMenu *menu() const { return m_menu; }
    // A separator, then `actions` below the items already there.
    void addSection(const QList<QAction *> &actions);

    QAction *sortAscending() const { return m_sortAscending; }
    QAction *sortDescending() const { return m_sortDescending; }
    QAction *clearSort() const { return m_clearSort; }
    QAction *showFilterRow() const { return m_showFilterRow; }
    QAction *clearFilter() const { return m_clearFilter; }
    FindCommands &find() const { return *m_find; }
    QAction *refresh() const { return m_refresh; }

    // Enables the items for the table and current column as they are now.
    void update();

private:
    void popup(const QPoint &globalPos);

    DBGrid *m_grid;
    QMenu *m_menu;
    QAction *m_sortAscending;
    QAction *m_sortDescending;
    QAction *m_clearSort;
    QAction *m_showFilterRow;
    QAction *m_clearFilter;
    FindCommands *m_find;
    QAction *m_refresh;
};
