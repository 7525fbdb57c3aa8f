#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The box long work shows: "処理中…", a line of progress when the work
// gives one (rows written), and "キャンセル". Esc and the title bar's close
// button cancel as the button does. Modal, but shown without a loop of its
// own: the work's wait turns the event loop.
class ProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit ProgressBox(QWidget *parent = nullptr);

    void setProgress(const QString &text);
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel *m_progress;
    QPushButton *m_cancel;
};
