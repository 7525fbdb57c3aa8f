#pragma once

#include <QWidget>

// The client area's two panels side by side with a splitter bar between
// them. The left panel takes the width it is given, as given, whatever room
// that leaves the right panel (which then gets none and is cut off); only
// dragging the bar keeps each side at least kMinSize pixels wide.
class PanelSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinSize = 30;

    explicit PanelSplitter(QWidget *parent);
    // Both panels become children of the splitter; call once.
    void setPanels(QWidget *left, QWidget *right);

    int handleWidth() const { return 3; }
    // The left panel's width as last set or dragged, also beyond what Qt can show.
    int panelWidth() const { return m_panelWidth; }
    void setPanelWidth(int width);
    QWidget *handle() const { return m_handle; }

Q_SIGNALS:
    void splitterMoved(int panelWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PanelSplitterHandle;
    void dragTo(int width);
    void layoutPanels();

    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    QWidget *m_handle;
    int m_panelWidth = 0;
};
