#pragma once

#include <QDialog>
#include <QVector>

#include "data/TableImport.h"
#include "editing/CsvFormatFields.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class Table;

// The options of an import, checked against the file's first records: the
// 文字コード guessed from the file, 区切り文字, 先頭行は列名, and per column of
// the file the table column it fills (or none), guessed from the header.
// A fault the preview finds (bytes the encoding cannot read, an unclosed
// quote) shows in the dialog and keeps OK disabled.
class CsvImportDialog : public QDialog {
    Q_OBJECT
public:
    // `table` and the file at `path` are read while the dialog lives.
    CsvImportDialog(Table &table, QString path, QWidget *parent = nullptr);

    CsvImportOptions options() const;
    // What the preview found wrong; empty when nothing.
    QString problem() const;
    QTableWidget *previewTable() const { return m_preview; }

private:
    void refresh();
    QComboBox *mappingBox(int fileColumn, int tableColumn);

    Table &m_table;
    QString m_path;
    CsvFormatFields m_fields;
    QCheckBox *m_headerRow;
    QTableWidget *m_preview;
    QLabel *m_problem;
    QPushButton *m_ok = nullptr;
    QVector<QComboBox *> m_mapping;
};
