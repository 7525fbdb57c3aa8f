#pragma once

#include <QChar>

#include "platform/CsvFormat.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QWidget;

// The option boxes the CSV dialogs share, added to a form: 区切り文字,
// 文字コード and, for writing, 改行. Owned by the form's widget.
struct CsvFormatFields {
    QComboBox *separator = nullptr;
    QComboBox *encoding = nullptr;
    QComboBox *lineEnd = nullptr; // writing only

    // `reading` offers UTF-16 among the encodings and no line end choice.
    static CsvFormatFields addTo(QFormLayout &form, QWidget *parent, bool reading);

    QChar chosenSeparator() const;
    CsvEncoding chosenEncoding() const;
    void chooseEncoding(CsvEncoding encoding);
    CsvFormat chosen() const;
};
