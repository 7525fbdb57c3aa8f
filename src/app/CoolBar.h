#pragma once

#include <QObject>

// The band container for the two toolbars (they dock in the main window's top area).
class CoolBar : public QObject {
    Q_OBJECT
public:
    explicit CoolBar(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("CoolBar1")); }
};
