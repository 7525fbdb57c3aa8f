#pragma once

#include <QObject>

#include "platform/Graphics.h"

// The font dialog keeps a font of its own, not primed from the window's.
class FontDialog : public QObject {
    Q_OBJECT
public:
    explicit FontDialog(QObject *parent);
    TFont Font;
    // Shows the dialog; false when cancelled (the font is then unchanged).
    bool Execute();
};
