#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

#include "platform/CsvFormat.h"

class QIODevice;

struct CsvField {
    QString text;
    bool quoted = false; // an unquoted empty field is NULL, "" the empty string
};

struct CsvRecord {
    std::vector<CsvField> fields;
    qint64 line = 0; // the file's line the record starts on, from 1
};

// Reads CSV records from a device as they come, whatever the file's size:
// RFC 4180 quoting, line breaks inside quoted fields, a record's first line
// kept for messages. Raises ECsvError naming the line for bytes the encoding
// cannot read, text after a closing quote, and a quote still open at the
// file's end.
class CsvReader {
public:
    // `byteLimit`: read no further than this many bytes (a preview); a record
    // the limit cuts is left out, and a quote it leaves open is no fault.
    CsvReader(QIODevice &device, CsvEncoding encoding, QChar separator, qint64 byteLimit = -1);

    // The encoding the start of a file shows: a byte-order mark (UTF-8,
    // UTF-16), else UTF-8 when the bytes are valid UTF-8, else CP932.
    static CsvEncoding guessEncoding(QByteArrayView start);

    // False at the end of the file (or of the preview's bytes).
    bool next(CsvRecord &record);
    // Bytes taken from the device so far.
    qint64 bytesRead() const { return m_taken; }
    // The preview's limit ended the reading before the file's end.
    bool limitReached() const { return m_limitReached; }

private:
    // The next physical line with its line end, valid until the next read;
    // false at the end.
    bool readLine(QByteArrayView &line);
    bool fill();
    QString decode(QByteArrayView bytes) const;
    void skipByteOrderMark();

    QIODevice &m_device;
    CsvEncoding m_encoding;
    QChar m_separator;
    qint64 m_limit;
    QByteArray m_bytes;
    qsizetype m_at = 0;
    qint64 m_taken = 0;
    qint64 m_line = 0; // physical lines read
    bool m_ended = false;
    bool m_limitReached = false;
    bool m_started = false;
};
