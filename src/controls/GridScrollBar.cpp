#include "controls/GridScrollBar.h"

#include <QWheelEvent>
#include <cmath>

GridScrollBar::GridScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("GridScrollBar"));
    setFocusPolicy(Qt::NoFocus);
    setRange(0, kRange);
    setPageStep(kRange / 25);
    setSingleStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, &GridScrollBar::onAction);
    connect(this, &QAbstractSlider::sliderReleased, this, &GridScrollBar::dragFinished);
    showInactive();
}

void GridScrollBar::showPosition(bool bof, bool eof, double position)
{
    setEnabled(true);
    if (isSliderDown())
        return;
    int value;
    if (bof)
        value = 0;
    else if (eof)
        value = kRange;
    else // between the ends the slider never touches them
        value = qBound(1, int(std::lround(position * kRange)), kRange - 1);
    setValue(value);
}

void GridScrollBar::showInactive()
{
    setValue(0);
    setEnabled(false);
}

void GridScrollBar::onAction(int action)
{
    const int shown = value();
    switch (action) {
    case SliderSingleStepAdd: Q_EMIT stepRequested(1); break;
    case SliderSingleStepSub: Q_EMIT stepRequested(-1); break;
    case SliderPageStepAdd: Q_EMIT pageRequested(1); break;
    case SliderPageStepSub: Q_EMIT pageRequested(-1); break;
    case SliderToMinimum: Q_EMIT positionRequested(0.0); break;
    case SliderToMaximum: Q_EMIT positionRequested(1.0); break;
    case SliderMove:
        Q_EMIT positionRequested(double(sliderPosition()) / kRange);
        return; // the slider stays under the pointer
    default:
        return;
    }
    // The request moved the table and the grid has shown its new place; keep
    // the slider there rather than where Qt's own step would put it.
    if (value() == shown)
        setSliderPosition(shown);
}

void GridScrollBar::wheelEvent(QWheelEvent *event)
{
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        Q_EMIT stepRequested(-notches * 3);
    event->accept();
}
