#pragma once

#include <QProxyStyle>

// The menus' style: disabled items take the highlight too, so the hints of
// Cut, Copy and Paste show while no table is open (Fusion skips them).
class MenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit MenuStyle(QObject *parent)
    {
        setParent(parent);
    }

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
