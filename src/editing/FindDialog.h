#pragma once

#include <QDialog>

#include "engine/FindRequest.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "検索": what to look for in the open table. It stays open beside the
// window while the user searches on; "次を検索" (Enter, F3) and "前を検索"
// (Shift+F3) ask for the search, "閉じる" and Esc close it.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent);

    // The search as set; 現在の列 searches `currentColumn`.
    FindRequest request(int currentColumn) const;
    // Shows it (again) in front, the text selected for typing over.
    void present();

    QLineEdit *textBox() const { return m_text; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *previousButton() const { return m_previous; }

Q_SIGNALS:
    void findRequested(bool forward);

private:
    QLineEdit *m_text;
    QRadioButton *m_currentColumn;
    QRadioButton *m_allColumns;
    QRadioButton *m_part;
    QRadioButton *m_whole;
    QRadioButton *m_prefix;
    QCheckBox *m_caseSensitive;
    QPushButton *m_next;
    QPushButton *m_previous;
    QPushButton *m_close;
};
