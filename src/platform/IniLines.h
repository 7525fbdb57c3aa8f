#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <cstring>

// What one line of INI text says. Names and values stay undecoded views into
// the line until a caller needs them as text.
struct IniLine {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    QByteArrayView name; // section name or key, as the rules trim and cut it
    qsizetype eq = -1;   // an entry's first "=", counted from the line's start
};

// How one kind of INI file is read. Line ends, brackets, "=" and comment
// marks are found in the raw bytes before anything is decoded: in both codecs
// none of them is ever part of a character, except that CP932's trail bytes
// include "[" and "]", so a header's "]" is looked for character by character.
struct IniRules {
    enum class Codec { Cp932, Utf8 };
    enum class LineEnds {
        CrLfCrOrLf, // CR LF, a CR alone or an LF alone
        LfOrCrLf,   // LF, a CR before it being no part of the line
    };
    enum class Blanks {
        PrivateProfile, // blank, tab, vertical tab, form feed and 0x1A (none a CP932 trail byte)
        Unicode,        // what QChar::isSpace calls a space; UTF-8 only
    };

    Codec codec;
    LineEnds lineEnds;
    Blanks blanks;           // dropped around section names, keys and values
    bool commentLines;       // a line whose first non-blank is ";" or "#" says nothing
    bool openHeaders;        // "[name" without a "]" is a header whose name runs to the line's end
    bool emptyKeys;          // "=value" is an entry of the empty key (else the line says nothing)
    bool nulEndsText;        // a NUL ends a section name, key or value, as in a C string
    qsizetype maxValueBytes; // a value is cut to this many bytes, never inside a character; CP932 only; -1: no limit

    QString decode(QByteArrayView bytes) const;
    QByteArrayView trimmed(QByteArrayView bytes) const;
    QString trimmed(const QString &text) const;

    // Whether the first non-blank of a line is "[": the only lines a search
    // for a section needs to parse.
    bool mayBeHeader(QByteArrayView text) const;
    IniLine parse(QByteArrayView text) const;
    // The value of the entry line `text` whose "=" is at `eq`.
    QByteArrayView value(QByteArrayView text, qsizetype eq) const;
};

// The lines of INI bytes, as offsets into them. A UTF-8 byte-order mark at
// the start is no part of the first line. The bytes must outlive the reader.
class IniLineReader {
public:
    struct Span {
        qsizetype begin = -1;   // first byte of the line's text
        qsizetype textEnd = -1; // where its line end starts
        qsizetype next = -1;    // where the next line starts
    };

    IniLineReader(QByteArrayView bytes, IniRules::LineEnds lineEnds);

    // The next line, or false after the last one.
    bool next(Span &line);
    QByteArrayView text(const Span &line) const { return m_bytes.sliced(line.begin, line.textEnd - line.begin); }

    static qsizetype byteOrderMarkSize(QByteArrayView bytes);

private:
    QByteArrayView m_bytes;
    IniRules::LineEnds m_lineEnds;
    qsizetype m_pos;
};

// Inline: a search walks every line of a file through here.
inline bool IniLineReader::next(Span &line)
{
    const char *data = m_bytes.data();
    const qsizetype size = m_bytes.size();
    if (m_pos >= size)
        return false;
    line.begin = m_pos;
    qsizetype i = m_pos;
    if (m_lineEnds == IniRules::LineEnds::CrLfCrOrLf) {
        // CR and LF lie below every trail byte of CP932.
        while (i < size && data[i] != '\r' && data[i] != '\n')
            ++i;
        line.textEnd = i;
        if (i < size)
            i += (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
    } else {
        const void *lf = std::memchr(data + i, '\n', size_t(size - i));
        i = lf ? static_cast<const char *>(lf) - data : size;
        line.textEnd = (i < size && i > line.begin && data[i - 1] == '\r') ? i - 1 : i;
        if (i < size)
            ++i;
    }
    line.next = m_pos = i;
    return true;
}

struct IniSection {
    QString name;
    QList<QPair<QString, QString>> entries; // key, value in file order

    // The value of the first key equal to `key` regardless of letter case.
    QString value(const QString &key) const;
};

// Every section with its entries, in file order, duplicates included;
// entries before the first section are dropped.
QList<IniSection> readIniSections(QByteArrayView bytes, const IniRules &rules);
