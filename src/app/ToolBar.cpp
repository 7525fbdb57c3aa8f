#include "app/ToolBar.h"

#include <QPainter>
#include <QLayout>
#include <QToolBar>

namespace {

// While docked the toolbar shows only a slim grip to drag it by, as a cool
// bar band does; the floating window gets the full caption and close button.
class Grip : public QWidget {
public:
    explicit Grip(QWidget *parent) : QWidget(parent) { setFixedWidth(9); }
    QSize sizeHint() const override { return {9, 27}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(3, 2, 3, height() - 3);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(4, 2, 4, height() - 3);
    }
};

} // namespace

ToolBar::ToolBar(const QString &objectName, const QString &caption, QWidget *parent)
    : QDockWidget(caption, parent), m_bar(new QToolBar(caption, this)), m_grip(new Grip(this))
{
    setObjectName(objectName);
    m_bar->setObjectName(objectName + QStringLiteral("_Bar"));
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setFixedHeight(27);
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->layout()->setContentsMargins(0, 0, 0, 0);
    m_bar->layout()->setSpacing(0);
    setWidget(m_bar);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetVerticalTitleBar);
    setAllowedAreas(Qt::TopDockWidgetArea);
    updateTitleBar(false);
    connect(this, &QDockWidget::topLevelChanged, this, &ToolBar::updateTitleBar);
}

void ToolBar::addWidget(QWidget *widget)
{
    m_bar->addWidget(widget);
}

void ToolBar::updateTitleBar(bool floating)
{
    if (floating) {
        setFeatures(features() & ~QDockWidget::DockWidgetVerticalTitleBar);
        setTitleBarWidget(nullptr);
        m_grip->hide();
        // A small tool window: as wide as the buttons, not as the band it left.
        resize(m_bar->sizeHint().width() + 8, height());
        if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
            // Changing a window's flags hides it: show the floating window again.
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            show();
        }
    } else {
        setFeatures(features() | QDockWidget::DockWidgetVerticalTitleBar);
        setTitleBarWidget(m_grip);
        m_grip->show();
    }
}
