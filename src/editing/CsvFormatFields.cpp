/*
 * Builds the CSV option boxes and turns their selection back into values. addTo() stores a value
 * as item data beside each caption, and the chosen functions read that data alone, so a caption
 * can change freely while the data type written and the one read back must agree. The struct holds
 * plain pointers: a copy refers to the same boxes, and it is usable as long as those boxes live.
 */
#include "editing/CsvFormatFields.h"

#include <QComboBox>
#include <QFormLayout>

CsvFormatFields CsvFormatFields::addTo(QFormLayout &form, QWidget *parent, bool reading)
{
    CsvFormatFields fields;
    fields.separator = new QComboBox(parent);
    fields.separator->setObjectName(QStringLiteral("Separator_ComboBox"));
    fields.separator->addItem(QString::fromUtf8("カンマ"), QChar(u','));
    fields.separator->addItem(QString::fromUtf8("タブ"), QChar(u'\t'));
    fields.separator->addItem(QString::fromUtf8("セミコロン"), QChar(u';'));
    form.addRow(QString::fromUtf8("区切り文字"), fields.separator);

    fields.encoding = new QComboBox(parent);
    fields.encoding->setObjectName(QStringLiteral("Encoding_ComboBox"));
    fields.encoding->addItem(QStringLiteral("UTF-8"), int(CsvEncoding::Utf8));
    fields.encoding->addItem(QString::fromUtf8("UTF-8 (BOM 付き)"), int(CsvEncoding::Utf8Bom));
    fields.encoding->addItem(QStringLiteral("Shift-JIS"), int(CsvEncoding::Cp932));
    if (reading) {
        fields.encoding->addItem(QStringLiteral("UTF-16 (LE)"), int(CsvEncoding::Utf16LE));
        fields.encoding->addItem(QStringLiteral("UTF-16 (BE)"), int(CsvEncoding::Utf16BE));
    }
    form.addRow(QString::fromUtf8("文字コード"), fields.encoding);

    if (!reading) {
        fields.lineEnd = new QComboBox(parent);
        fields.lineEnd->setObjectName(QStringLiteral("LineEnd_ComboBox"));
        fields.lineEnd->addItem(QStringLiteral("CRLF"), true);
        fields.lineEnd->addItem(QStringLiteral("LF"), false);
        form.addRow(QString::fromUtf8("改行"), fields.lineEnd);
    }
    return fields;
}

QChar CsvFormatFields::chosenSeparator() const
{
    return separator->currentData().value<QChar>();
}

CsvEncoding CsvFormatFields::chosenEncoding() const
{
    return CsvEncoding(encoding->currentData().toInt());
}

// The encoding must be one that addTo() put in the box. UTF-16 is there only for reading; for an
// absent value findData() gives -1, which leaves the box with nothing selected.
void CsvFormatFields::chooseEncoding(CsvEncoding chosen)
{
    encoding->setCurrentIndex(encoding->findData(int(chosen)));
}

// Without a line end box the third value is true, the same as for CRLF; only a selected LF makes
// it false.
CsvFormat CsvFormatFields::chosen() const
{
    return {chosenSeparator(), chosenEncoding(), !lineEnd || lineEnd->currentData().toBool()};
}
