#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QVector>

#include "platform/Graphics.h"

class ToolBar;

// The band container for the two toolbars (they dock in the main window's top area).
class CoolBar : public QObject {
    Q_OBJECT
public:
    explicit CoolBar(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("CoolBar1")); }
};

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

// The font dialog keeps a font of its own, not primed from the window's.
class FontDialog : public QObject {
    Q_OBJECT
public:
    explicit FontDialog(QObject *parent);
    TFont Font;
    // Shows the dialog; false when cancelled (the font is then unchanged).
    bool Execute();
};

// The colour dialog keeps the colour last accepted (black at first).
class ColorDialog : public QObject {
    Q_OBJECT
public:
    explicit ColorDialog(QObject *parent);
    TColor Color = clBlack;
    bool Execute();
};
