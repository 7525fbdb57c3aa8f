#pragma once

#include <QObject>

#include "platform/Graphics.h"

// The colour dialog keeps the colour last accepted (black at first).
class ColorDialog : public QObject {
    Q_OBJECT
public:
    explicit ColorDialog(QObject *parent);
    TColor Color = clBlack;
    bool Execute();
};
