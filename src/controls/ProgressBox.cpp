#include "controls/ProgressBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProgressBox::ProgressBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("処理中…"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QString::fromUtf8("処理中…"), this);
    layout->addWidget(label);
    m_progress = new QLabel(this);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressBox::reject);
    setAccessibleName(QString::fromUtf8("処理中…"));
}

void ProgressBox::setProgress(const QString &text)
{
    m_progress->setText(text);
    m_progress->setVisible(!text.isEmpty());
}

// Esc, the close button and キャンセル: the box stays until the work has
// stopped, so the user sees the cancel being carried out.
void ProgressBox::reject()
{
    m_cancel->setEnabled(false);
    Q_EMIT cancelRequested();
}
