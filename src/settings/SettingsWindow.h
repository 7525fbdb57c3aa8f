#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include "platform/Graphics.h"

// What the window settings need of a window, and all they touch of it: its
// outer frame, the tree panel's width, the window font with the two font
// boxes that show it, and the two toolbars. The main window implements it.
class SettingsWindow {
public:
    enum class Bar { Standard, Font };

    virtual ~SettingsWindow() = default;

    // The outer frame in screen pixels, as of now; each setter changes one
    // edge or extent and keeps the others.
    virtual QRect outerFrame() const = 0;
    virtual void setOuterTop(int top) = 0;
    virtual void setOuterLeft(int left) = 0;
    virtual void setOuterHeight(int height) = 0;
    virtual void setOuterWidth(int width) = 0;

    // The tree panel's width as last set or dragged, applied as given.
    virtual int panelWidth() const = 0;
    virtual void setPanelWidth(int width) = 0;

    // The window font, shown by the tree and the grid.
    virtual const TFont &Font() const = 0;
    virtual void setFont(const TFont &font) = 0;

    // The font boxes, set by the program: no change of the user's, so their
    // change handlers do not run.
    virtual void setFontNameItems(const QStringList &names) = 0;
    virtual void setFontNameText(const QString &text) = 0;
    virtual void setFontSizeText(const QString &text) = 0;

    // A toolbar closed in its floating window counts as hidden.
    virtual bool toolBarShown(Bar bar) const = 0;
    virtual void setToolBarShown(Bar bar, bool shown) = 0;

protected:
    SettingsWindow() = default;
    SettingsWindow(const SettingsWindow &) = default;
    SettingsWindow &operator=(const SettingsWindow &) = default;
};
