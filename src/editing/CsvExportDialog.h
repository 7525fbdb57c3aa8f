#pragma once

#include <QDialog>

#include "editing/CsvFormatFields.h"

class QCheckBox;

// The options of an export: 区切り文字, 文字コード, 先頭行に列名, 改行.
class CsvExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit CsvExportDialog(QWidget *parent = nullptr);

    CsvFormat format() const { return m_fields.chosen(); }
    bool titles() const;

private:
    CsvFormatFields m_fields;
    QCheckBox *m_titles;
};
