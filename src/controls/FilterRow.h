#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QHeaderView;

// One box of the filter row, for the column of the same field index. Enter
// asks for the filter, Esc for the box's condition to go; Tab moves along
// the row. No key it receives reaches the grid's cell commands, and the
// clipboard keys act on its own text.
class FilterBox : public QLineEdit {
    Q_OBJECT
public:
    FilterBox(int column, QWidget *parent);
    int column() const { return m_column; }

Q_SIGNALS:
    void applyRequested();
    void clearRequested(int column);
    void tabbed(FilterBox *from, bool forward);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const int m_column;
};

// The row of filter boxes under the grid's titles: one box per column,
// placed under its title wherever the title is (resized, moved, scrolled).
// A box is named for screen readers after the title it stands under.
class FilterRow : public QWidget {
    Q_OBJECT
public:
    explicit FilterRow(QHeaderView *titles);

    // Boxes for `columns` columns, emptied unless `keepTexts` (and there were
    // as many before).
    void reset(int columns, bool keepTexts);
    int count() const { return int(m_boxes.size()); }
    FilterBox *box(int column) const;
    // The boxes' texts by column; a box of blanks counts as empty.
    QStringList texts() const;
    bool hasFocusWithin() const;
    // Places the boxes under their titles and names them after the titles.
    void layoutBoxes();

    QSize sizeHint() const override;

Q_SIGNALS:
    void applyRequested();
    void clearRequested(int column);
    // Tab past the last box or Shift+Tab before the first.
    void leaveRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void tabFrom(FilterBox *from, bool forward);

    QHeaderView *const m_titles;
    QVector<FilterBox *> m_boxes;
    mutable int m_height = -1;
};
