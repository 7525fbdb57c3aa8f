#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <optional>

class QWidget;

// Places a top-level window by its outer frame, the way the settings file
// stores it. Qt positions a window by its frame but sizes it by its client
// area, and the window manager's frame is known only once the window is on
// the screen: a size given before that is given again as soon as the frame
// is known, so a window saved and restored does not grow by its frame.
class OuterFrame : public QObject {
    Q_OBJECT
public:
    // The one placer of `window`, created on first use as its child.
    static OuterFrame &of(QWidget *window);
    // The window's outer frame in screen pixels, as of now.
    static QRect geometry(const QWidget *window);

    QRect geometry() const { return geometry(m_window); }
    void setGeometry(const QRect &outer);
    // One edge or extent of the outer frame; the others stay as they are.
    void setTop(int top);
    void setLeft(int left);
    void setHeight(int height);
    void setWidth(int width);
    // The largest outer size a window is given: the virtual desktop's.
    static QSize virtualDesktopSize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OuterFrame(QWidget *window);
    QMargins currentMargins() const;
    void place();
    void settle();

    QWidget *m_window;
    // What was asked for; a part never asked for keeps the window's own.
    std::optional<int> m_top, m_left, m_height, m_width;
    QMargins m_placedWith;
    bool m_settling = false;
};
