#pragma once

#include <QDialog>

#include "platform/Graphics.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The font dialog: face, style, size, the effects strike-out and underline,
// and a colour out of the sixteen fixed colours or the font's own colour (a
// system colour such as clWindowText stays that colour when not changed).
// Japanese throughout; no lower or upper size limit of its own.
class FontDialogBox : public QDialog {
    Q_OBJECT
public:
    explicit FontDialogBox(const TFont &initial, QWidget *parent = nullptr);

    // The font as the dialog shows it now.
    TFont font() const;

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QListWidget *nameList() const { return m_nameList; }
    QListWidget *styleList() const { return m_styleList; }
    QLineEdit *sizeEdit() const { return m_sizeEdit; }
    QListWidget *sizeList() const { return m_sizeList; }
    QCheckBox *strikeOutBox() const { return m_strikeOut; }
    QCheckBox *underlineBox() const { return m_underline; }
    QComboBox *colorBox() const { return m_colorBox; }

    // The sixteen fixed colours in the order the list shows them, with their names.
    struct NamedColor {
        TColor color;
        const char *name;
    };
    static const QList<NamedColor> &fixedColors();

private:
    void updateSample();
    void updateOkButton();

    TFont m_initial;
    QLineEdit *m_nameEdit;
    QListWidget *m_nameList;
    QListWidget *m_styleList;
    QLineEdit *m_sizeEdit;
    QListWidget *m_sizeList;
    QCheckBox *m_strikeOut;
    QCheckBox *m_underline;
    QComboBox *m_colorBox;
    QLabel *m_sample;
    QPushButton *m_ok;
};
