#pragma once

#include <QDockWidget>

class QToolBar;

// A toolbar that docks one under the other at the top of the main window and
// can be dragged off to float in its own small tool window, titled with the
// caption and with a close button; closing that window hides the toolbar.
class ToolBar : public QDockWidget {
    Q_OBJECT
public:
    ToolBar(const QString &objectName, const QString &caption, QWidget *parent);

    void addWidget(QWidget *widget);

private:
    void updateTitleBar(bool floating);

    QToolBar *m_bar;
    QWidget *m_grip;
};
