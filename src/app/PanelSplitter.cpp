#include "app/PanelSplitter.h"

#include <QMouseEvent>
#include <algorithm>

// The bar between the panels; dragging it moves the left panel's edge.
class PanelSplitterHandle : public QWidget {
public:
    explicit PanelSplitterHandle(PanelSplitter *splitter) : QWidget(splitter), m_splitter(splitter)
    {
        setObjectName(QStringLiteral("Splitter1_Handle"));
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_grab = event->position().toPoint().x();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_splitter->dragTo(m_splitter->mapFromGlobal(event->globalPosition().toPoint()).x() - m_grab);
    }

private:
    PanelSplitter *m_splitter;
    int m_grab = 0;
};

PanelSplitter::PanelSplitter(QWidget *parent) : QWidget(parent), m_handle(new PanelSplitterHandle(this)) {}

void PanelSplitter::setPanels(QWidget *left, QWidget *right)
{
    m_left = left;
    m_right = right;
    left->setParent(this);
    right->setParent(this);
    m_handle->raise();
    layoutPanels();
}

void PanelSplitter::setPanelWidth(int width)
{
    m_panelWidth = width;
    layoutPanels();
}

void PanelSplitter::dragTo(int width)
{
    // Each side keeps at least kMinSize; a window too narrow for both keeps the left one.
    const int widest = this->width() - handleWidth() - kMinSize;
    const int limited = qMax(kMinSize, qMin(width, widest));
    if (limited == m_panelWidth)
        return;
    setPanelWidth(limited);
    Q_EMIT splitterMoved(limited);
}

void PanelSplitter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void PanelSplitter::layoutPanels()
{
    if (!m_left || !m_right)
        return;
    // 64-bit arithmetic: a stored width may be anything an int holds; Qt's
    // widgets end at QWIDGETSIZE_MAX.
    const qint64 limit = QWIDGETSIZE_MAX;
    const qint64 left = std::clamp<qint64>(m_panelWidth, 0, limit);
    const qint64 rightLeft = std::min<qint64>(left + handleWidth(), limit);
    const qint64 right = std::max<qint64>(0, qint64(width()) - left - handleWidth());
    m_left->setGeometry(0, 0, int(left), height());
    m_handle->setGeometry(int(left), 0, handleWidth(), height());
    m_right->setGeometry(int(rightLeft), 0, int(right), height());
}
