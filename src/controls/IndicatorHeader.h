#pragma once

#include <QHeaderView>

// The grid's indicator column: a narrow vertical header that marks the current
// row (a triangle), the row being edited (an I-beam) and the row being
// inserted (an asterisk), read from GridModel::IndicatorRole. A click on a
// mark cell reports the row instead of selecting it.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    void rowClicked(int row);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
};
