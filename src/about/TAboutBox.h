#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The About box: one object, created hidden at start, shown modally by
// Help > About. Centred on the screen the first time, then where it was left.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Comments = nullptr;
    QPushButton *OKButton = nullptr;

    // Shows the box modally (through the modal seam) and returns its result.
    int ShowModal();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_placed = false;
};

// The one About box, set as soon as it exists; Help > About shows it.
extern TAboutBox *AboutBox;
