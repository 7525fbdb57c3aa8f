#pragma once

#include <QObject>

class DBGrid;
class QAction;
class QMenu;

// The grid's own menu (the right button, the Menu key, Shift+F10): sort by
// the current column either way or return to key order, and read the view
// again (F5). Its keys act while the grid has the focus. Other commands
// join with addSection(): each section comes after a separator.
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
    QAction *refresh() const { return m_refresh; }

private:
    // Enables the items for the table and current column as they are now.
    void update();
    void popup(const QPoint &globalPos);

    DBGrid *m_grid;
    QMenu *m_menu;
    QAction *m_sortAscending;
    QAction *m_sortDescending;
    QAction *m_clearSort;
    QAction *m_refresh;
};
