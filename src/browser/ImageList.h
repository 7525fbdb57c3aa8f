#pragma once

#include <QIcon>
#include <QObject>
#include <QVector>

// The tree's five pictures, indexed from 0.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject *parent);
    // The node's picture: `image` normally, `selected` while the node is selected.
    QIcon nodeIcon(int image, int selected) const;
    int count() const { return int(m_icons.size()); }

private:
    QVector<QIcon> m_icons;
};
