#pragma once

#include <QHeaderView>
#include <QIcon>

class FilterRow;

// The grid's column titles. A title whose column filters the view shows a
// filter mark before its text (GridModel::FilteredRole), beside the sort
// indicator. Below the titles, when shown, runs the filter row; hidden, the
// titles are exactly as tall as a plain header's.
class TitleHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TitleHeader(QWidget *parent = nullptr);

    FilterRow *filterRow() const { return m_row; }
    bool filterRowShown() const { return m_rowShown; }
    // The view lays itself out again afterwards (its titles' height changed).
    void setFilterRowShown(bool shown);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowHeight() const;
    void placeRow();
    QIcon filterMark() const;

    FilterRow *const m_row;
    bool m_rowShown = false;
    mutable QIcon m_mark;
    mutable QRgb m_markInk = 0;
};
