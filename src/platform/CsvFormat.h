#pragma once

#include <QChar>
#include <QString>

#include "platform/Exceptions.h"

// How a CSV file is laid out: what separates its fields and records, and the
// encoding of its bytes.
enum class CsvEncoding {
    Utf8,
    Utf8Bom, // UTF-8 after a byte-order mark
    Cp932,   // Windows' Japanese code page ("Shift-JIS")
    Utf16LE, // read only: found by their byte-order marks
    Utf16BE,
};

struct CsvFormat {
    QChar separator = u',';
    CsvEncoding encoding = CsvEncoding::Utf8;
    bool crlf = true; // records end with CR LF, else with LF alone (the writer's choice)
};

// A file that cannot be read or written as CSV: `line` is the file's line
// (1-based) where the fault lies, 0 when no line is concerned.
class ECsvError : public EConvertError {
public:
    ECsvError(QString message, qint64 line) : EConvertError(std::move(message)), m_line(line) {}
    qint64 line() const { return m_line; }

private:
    qint64 m_line;
};
