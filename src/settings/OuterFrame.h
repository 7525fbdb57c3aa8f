#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OuterFrame(QWidget *window);
    QMargins currentMargins() const;
    void place();
    void settle();

    QWidget *m_window;
    QRect m_wanted;
    QMargins m_placedWith;
    bool m_settling = false;
};
