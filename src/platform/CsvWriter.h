#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    qint64 rowsWritten() const { return m_rows; }
    void flush();

    // One field as it stands in the file (quoted when it must be).
    static QString field(const CsvValue &value, QChar separator);

private:
    void writeRecord(const std::vector<CsvValue> &values, bool counted);
    [[noreturn]] void unwritable(const std::vector<CsvValue> &values, bool counted) const;

    QIODevice &m_device;
    CsvFormat m_format;
    QStringList m_columnNames;
    QByteArray m_buffer;
    QString m_line;
    qint64 m_rows = 0;
};
