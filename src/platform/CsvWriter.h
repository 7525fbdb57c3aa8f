#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

#include "platform/CsvFormat.h"

class QIODevice;

// One field as written: nullopt for NULL (an empty field), else the text
// (the empty string is written as "").
using CsvValue = std::optional<QString>;

// Writes records to a device under RFC 4180's quoting: a field holding the
// separator, a quote, CR or LF is quoted with its quotes doubled, and so is
// the empty string, which an empty field (NULL) would not tell apart.
// Output is buffered; flush() (or the destructor) hands the rest over.
//
// A row is given whole (writeRow) or field by field (addNull, addText,
// addAscii, then endRow), which writes UTF-8 straight into the buffer.
class CsvWriter {
public:
    // `columnNames` name the columns in the messages of encoding faults.
    CsvWriter(QIODevice &device, const CsvFormat &format, QStringList columnNames);
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    // A record not counted as a row (the column titles).
    void writeHeader(const QStringList &titles);
    // The next row. Raises ECsvError naming the row (counting from 1, the
    // header excluded) and column when a character cannot be written in the
    // encoding, EInOutError when the device refuses the bytes.
    void writeRow(const std::vector<CsvValue> &values);

    // The next field of the row being written.
    void addNull();
    void addText(QStringView text);
    // Text of ASCII characters alone (digits, hex).
    void addAscii(QByteArrayView text);
    // Text as well-formed UTF-8, written as addText() writes the same text.
    void addUtf8(QByteArrayView text);
    // Ends the row as writeRow() does.
    void endRow() { endRecord(true); }

    qint64 rowsWritten() const { return m_rows; }
    void flush();

    // One field as it stands in the file (quoted when it must be).
    static QString field(const CsvValue &value, QChar separator);

private:
    void beginField();
    void endRecord(bool counted);
    void appendUtf8(QStringView text);
    [[noreturn]] void unwritable(bool counted) const;

    QIODevice &m_device;
    CsvFormat m_format;
    QStringList m_columnNames;
    bool m_utf8;          // fields go to m_buffer as they come; else to m_line, encoded per record
    char m_asciiSeparator; // the separator when it is ASCII, else 0
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QByteArray m_buffer;
    QString m_line;
    std::vector<qsizetype> m_fieldStarts; // per field of the record, where it starts in m_line
    int m_fields = 0;                     // fields of the record so far
    qint64 m_rows = 0;
};
