/*
 * Asks how a table is to be written as CSV. format() and titles() read the widgets when called, so
 * they give what stands on screen even after a cancel; the caller looks at the dialog's result
 * first.
 */
#include "editing/CsvExportDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

CsvExportDialog::CsvExportDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CsvExportDialog"));
    setWindowTitle(QString::fromUtf8("CSV に書き出す"));
    auto *form = new QFormLayout(this);
    // The form shows rows in the order they are added, which puts the shared boxes above the
    // column title option.
    m_fields = CsvFormatFields::addTo(*form, this, false);
    m_titles = new QCheckBox(QString::fromUtf8("先頭行に列名"), this);
    m_titles->setObjectName(QStringLiteral("Titles_CheckBox"));
    m_titles->setChecked(true);
    form->addRow(m_titles);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool CsvExportDialog::titles() const
{
    return m_titles->isChecked();
}
