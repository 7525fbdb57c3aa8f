/*
 * Draws a row's mark over the plain vertical header section and reports left presses as row
 * numbers. Painting asks the model for the mark through headerData each time, so no row state is
 * kept here and a changed mark shows once its section is repainted. A left press ends here as
 * rowClicked, while other buttons keep the QHeaderView behaviour.
 */
#include "controls/IndicatorHeader.h"

#include "controls/GridModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWidth = 14;
}

IndicatorHeader::IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
}

QSize IndicatorHeader::sizeHint() const
{
    return QSize(kWidth, QHeaderView::sizeHint().height());
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!model())
        return;
    // A model that gives no value for the role yields 0 through toInt, which is NoIndicator, and
    // the section stays plain.
    const int mark = model()->headerData(logicalIndex, Qt::Vertical, GridModel::IndicatorRole).toInt();
    if (mark == GridModel::NoIndicator)
        return;

    painter->save();
    // The style leaves the clip of the title text behind.
    painter->setClipRect(rect, Qt::ReplaceClip);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = palette().color(QPalette::ButtonText);
    const QPointF c = QRectF(rect).center();
    // The mark is at most 9 pixels high and shrinks in low rows: a 20 pixel row gives 9, a 10
    // pixel row gives 6.
    const qreal h = qMin<qreal>(rect.height() - 4, 9);
    switch (mark) {
    case GridModel::CurrentRow: {
        QPainterPath path;
        path.moveTo(c.x() - h / 4, c.y() - h / 2);
        path.lineTo(c.x() + h / 4 + 1, c.y());
        path.lineTo(c.x() - h / 4, c.y() + h / 2);
        path.closeSubpath();
        painter->fillPath(path, ink);
        break;
    }
    case GridModel::EditRow: {
        painter->setPen(QPen(ink, 1.2));
        const qreal w = h / 4;
        painter->drawLine(QPointF(c.x(), c.y() - h / 2), QPointF(c.x(), c.y() + h / 2));
        painter->drawLine(QPointF(c.x() - w, c.y() - h / 2), QPointF(c.x() + w, c.y() - h / 2));
        painter->drawLine(QPointF(c.x() - w, c.y() + h / 2), QPointF(c.x() + w, c.y() + h / 2));
        break;
    }
    case GridModel::InsertRow: {
        QFont font = painter->font();
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(ink);
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        break;
    }
    default:
        break;
    }
    painter->restore();
}

void IndicatorHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Below the last row this is -1: the press is still accepted, but no signal goes out.
        const int row = logicalIndexAt(event->position().toPoint());
        if (row >= 0)
            Q_EMIT rowClicked(row);
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}
