#pragma once

#include <QScrollBar>

// The grid's vertical scroll bar. A table is never counted, so the bar does not
// scroll rows of the view: it shows where the table's cursor stands (top at its
// beginning, bottom at its end, between them the place the table estimates
// from the current row's key) and turns what the user does on it into
// requests that the grid carries out on the table.
class GridScrollBar : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kRange = 10000;

    explicit GridScrollBar(QWidget *parent = nullptr);

    // bof/eof put the slider at the very ends; otherwise `position` (0..1)
    // places it between them. Ignored while the user drags the slider.
    void showPosition(bool bof, bool eof, double position);
    void showInactive();

Q_SIGNALS:
    void stepRequested(int rows);        // arrows and the wheel: rows to move by
    void pageRequested(int direction);   // clicks on the track: -1 up, +1 down
    void positionRequested(double where); // the slider dragged: 0 first .. 1 last
    void dragFinished();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void onAction(int action);
};
