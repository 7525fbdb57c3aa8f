/*
 * Lets the user set up a CSV import while seeing its effect on the file's first records. The
 * constructor builds the widgets, selects the guessed encoding and calls refresh(), which from
 * then on runs again at each change of separator, encoding or header option. refresh() reads the
 * preview, rebuilds the table with a row of mapping boxes on top, and decides whether OK can be
 * pressed. options() finally collects the settings and the boxes' selections, so it depends on
 * m_mapping matching the columns on display.
 */
#include "editing/CsvImportDialog.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "data/Field.h"
#include "data/Table.h"
#include "platform/Exceptions.h"

CsvImportDialog::CsvImportDialog(Table &table, QString path, QWidget *parent)
    : QDialog(parent), m_table(table), m_path(std::move(path))
{
    setObjectName(QStringLiteral("CsvImportDialog"));
    setWindowTitle(QString::fromUtf8("CSV から読み込む"));
    auto *form = new QFormLayout(this);
    m_fields = CsvFormatFields::addTo(*form, this, true);
    m_headerRow = new QCheckBox(QString::fromUtf8("先頭行は列名"), this);
    m_headerRow->setObjectName(QStringLiteral("HeaderRow_CheckBox"));
    m_headerRow->setChecked(true);
    form->addRow(m_headerRow);
    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("Preview_Table"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form->addRow(m_preview);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("Problem_Label"));
    m_problem->setWordWrap(true);
    form->addRow(m_problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // refresh() switches this button, so the pointer has to be set before the first refresh()
    // below.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    try {
        // If the guess throws, the box keeps its first entry, UTF-8, and the preview is tried with
        // that.
        m_fields.chooseEncoding(TableImport::guessEncoding(m_path));
    } catch (const Exception &e) {
        m_problem->setText(e.Message());
    }
    refresh();
    // Connected only now, so that selecting the guessed encoding above does not already start a
    // preview; the first one is the explicit call.
    connect(m_fields.separator, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_fields.encoding, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_headerRow, &QCheckBox::toggled, this, [this] { refresh(); });
    resize(720, 480);
}

QComboBox *CsvImportDialog::mappingBox(int fileColumn, int tableColumn)
{
    auto *box = new QComboBox(m_preview);
    box->setObjectName(QStringLiteral("Mapping_ComboBox_%1").arg(fileColumn));
    // The data is the table column's index, with -1 for a file column that is skipped. An
    // unmatched column arrives here as -1 too and so selects this entry.
    box->addItem(QString::fromUtf8("(読み込まない)"), -1);
    for (const auto &field : m_table.Fields())
        box->addItem(field->DisplayLabel(), field->Index());
    box->setCurrentIndex(box->findData(tableColumn));
    return box;
}

// Starts from a new guess each time, so a mapping picked by hand lasts until the separator, the
// encoding or the header option changes. When the preview throws, the records stay empty and the
// same code runs through with no columns, leaving only the message and a disabled OK.
void CsvImportDialog::refresh()
{
    m_preview->clear();
    // These pointers belong to the previous preview's boxes; left in, they would shift every new
    // column's place in options().
    m_mapping.clear();
    QString problem;
    TableImport::Preview preview;
    try {
        preview = TableImport::preview(m_path, m_fields.chosenEncoding(), m_fields.chosenSeparator());
    } catch (const Exception &e) {
        problem = e.Message();
    }
    int columns = 0;
    // Records may differ in length, and the longest sets the width: 3, 5 and 4 fields give 5
    // columns. Shorter records leave their last cells without an item.
    for (const CsvRecord &record : preview.records)
        columns = std::max(columns, int(record.fields.size()));
    const bool header = m_headerRow->isChecked() && !preview.records.empty();
    QStringList headers;
    if (header) {
        for (const CsvField &field : preview.records.front().fields)
            headers.append(field.text);
    }
    const QVector<int> mapping = TableImport::guessMapping(m_table, headers, columns);
    // Table row 0 holds the mapping boxes, so records start at row 1. With 5 records and a header,
    // 4 are shown in 5 rows, and row 1 holds records[1]; without a header, 5 are shown in 6 rows,
    // and row 1 holds records[0].
    const int shownRecords = int(preview.records.size()) - (header ? 1 : 0);
    m_preview->setColumnCount(columns);
    m_preview->setRowCount(1 + shownRecords);
    m_preview->setHorizontalHeaderLabels(headers);
    QStringList rowTitles{QString::fromUtf8("読み込む列")};
    for (int column = 0; column < columns; ++column) {
        m_mapping.append(mappingBox(column, mapping.value(column, -1)));
        m_preview->setCellWidget(0, column, m_mapping.back());
    }
    for (int row = 0; row < shownRecords; ++row) {
        const CsvRecord &record = preview.records.at(size_t(row + (header ? 1 : 0)));
        rowTitles.append(QString::number(record.line));
        for (int column = 0; column < int(record.fields.size()); ++column) {
            const CsvField &field = record.fields.at(size_t(column));
            // Only an empty field without quotes counts as NULL. A quoted empty one stays an empty
            // cell, and the grey tells a NULL from a field whose text is the word NULL.
            const bool null = !field.quoted && field.text.isEmpty();
            auto *item = new QTableWidgetItem(null ? QStringLiteral("NULL") : field.text);
            if (null)
                item->setForeground(Qt::gray);
            m_preview->setItem(row + 1, column, item);
        }
    }
    m_preview->setVerticalHeaderLabels(rowTitles);
    m_problem->setText(problem);
    m_ok->setEnabled(problem.isEmpty() && columns > 0);
}

CsvImportOptions CsvImportDialog::options() const
{
    CsvImportOptions options;
    options.encoding = m_fields.chosenEncoding();
    options.separator = m_fields.chosenSeparator();
    options.headerRow = m_headerRow->isChecked();
    // The position is the file column and the value the table column: {0, -1, 1} skips the second
    // column of the file.
    for (const QComboBox *box : m_mapping)
        options.mapping.append(box->currentData().toInt());
    return options;
}

QString CsvImportDialog::problem() const
{
    return m_problem->text();
}
