/*
 * Stacks a FilterRow under the column titles inside one header widget and puts a funnel icon into
 * the titles of filtered columns. sizeHint() adds the row's height, placeRow() sets the row along
 * the bottom edge and paintSection() keeps the titles out of that strip. They agree because each
 * takes the height from rowHeight(), which is 0 while the row is hidden.
 */
#include "controls/TitleHeader.h"

#include "controls/FilterRow.h"
#include "controls/GridModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionHeader>

TitleHeader::TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_row(new FilterRow(this)) {}

void TitleHeader::setFilterRowShown(bool shown)
{
    if (shown == m_rowShown)
        return;
    // Set before placeRow(), which reads the flag through rowHeight().
    m_rowShown = shown;
    placeRow();
    m_row->setVisible(shown);
    if (shown)
        m_row->raise(); // above the titles' viewport
    updateGeometry();
}

int TitleHeader::rowHeight() const
{
    return m_rowShown ? m_row->sizeHint().height() : 0;
}

QSize TitleHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.rheight() += rowHeight();
    return size;
}

void TitleHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeRow();
}

void TitleHeader::placeRow()
{
    const int height = rowHeight();
    // In a header 50 pixels high with a row of 22, the row starts at y = 28.
    m_row->setGeometry(0, this->height() - height, width(), height);
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The titles keep the upper part; the filter row covers the rest.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -rowHeight()), logicalIndex);
}

void TitleHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (model() && model()->headerData(logicalIndex, Qt::Horizontal, GridModel::FilteredRole).toBool()) {
        option->icon = filterMark();
        option->iconAlignment = Qt::AlignVCenter;
    }
}

QIcon TitleHeader::filterMark() const
{
    // A funnel in the titles' ink, drawn once for each ink.
    const QColor ink = palette().color(QPalette::ButtonText);
    // Just the last ink is cached, so a palette change redraws the mark at its next use.
    if (!m_mark.isNull() && m_markInk == ink.rgba())
        return m_mark;
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath funnel;
    funnel.moveTo(3, 5);
    funnel.lineTo(29, 5);
    funnel.lineTo(19, 17);
    funnel.lineTo(19, 28);
    funnel.lineTo(13, 24);
    funnel.lineTo(13, 17);
    funnel.closeSubpath();
    painter.fillPath(funnel, ink);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    m_mark = QIcon(picture);
    m_markInk = ink.rgba();
    return m_mark;
}
