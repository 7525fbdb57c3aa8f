/*
 * Builds CSV records in memory and writes them to the device in blocks. Each add method starts its
 * field through beginField(), which places the separator, and endRecord() closes the record. UTF-8
 * text goes straight into the output buffer; for CP932 the record is gathered as UTF-16 and
 * encoded whole at its end, with the field starts kept to find the value that failed. NULL is
 * written as nothing and an empty string as two quotes. The caller must call flush() at the end,
 * since the destructor hides a failed write.
 */
#include "platform/CsvWriter.h"

#include <QIODevice>
#include <cstring>

#include "platform/Cp932.h"

namespace {

constexpr qsizetype flushAt = 256 * 1024;

bool needsQuotes(QStringView text, QChar separator)
{
    if (text.isEmpty())
        return true; // else it would read back as NULL
    for (const QChar c : text) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// The first character of `text` the code page lacks (a surrogate pair whole).
QString firstUnwritable(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const qsizetype length = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(at, length);
        if (!Cp932::encode(character))
            return character;
        at += length - 1;
    }
    return {};
}

// A field's value back from its place in the record (quoted or bare).
QString unquoted(QStringView field)
{
    // A value containing a quote is always written quoted, so a leading quote can only be the
    // enclosing one. "a""b" loses its outer quotes, then the doubled one, and gives a"b.
    if (!field.startsWith(u'"'))
        return field.toString();
    QString value = field.sliced(1, field.size() - 2).toString();
    value.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return value;
}

} // namespace

// A NUL in m_asciiSeparator means the separator is not ASCII; the byte-wise paths test for that.
CsvWriter::CsvWriter(QIODevice &device, const CsvFormat &format, QStringList columnNames)
    : m_device(device),
      m_format(format),
      m_columnNames(std::move(columnNames)),
      m_utf8(format.encoding != CsvEncoding::Cp932),
      m_asciiSeparator(format.separator.unicode() < 0x80 ? char(format.separator.unicode()) : '\0')
{
    // The extra room lets a record that crosses the flush mark fit without the buffer growing,
    // unless it is very long.
    m_buffer.reserve(flushAt + 64 * 1024);
    if (m_format.encoding == CsvEncoding::Utf8Bom)
        m_buffer.append("\xEF\xBB\xBF");
}

CsvWriter::~CsvWriter()
{
    // An exception must not leave a destructor.
    try {
        flush();
    } catch (...) {
        // The caller learns of a failed write from flush() it made itself.
    }
}

QString CsvWriter::field(const CsvValue &value, QChar separator)
{
    if (!value)
        return {};
    if (!needsQuotes(*value, separator))
        return *value;
    QString quoted = *value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void CsvWriter::writeHeader(const QStringList &titles)
{
    for (const QString &title : titles)
        addText(title);
    // The header is not counted, so row numbers in messages start at the first data row.
    endRecord(false);
}

void CsvWriter::writeRow(const std::vector<CsvValue> &values)
{
    for (const CsvValue &value : values) {
        if (value)
            addText(*value);
        else
            addNull();
    }
    endRecord(true);
}

void CsvWriter::beginField()
{
    if (m_fields++ > 0) {
        if (!m_utf8)
            m_line += m_format.separator;
        else if (m_asciiSeparator)
            m_buffer.append(m_asciiSeparator);
        else
            appendUtf8(QStringView(&m_format.separator, 1));
    }
    // Taken after the separator, so a start is the first character of the field itself, quote
    // included.
    if (!m_utf8)
        m_fieldStarts.push_back(m_line.size());
}

void CsvWriter::appendUtf8(QStringView text)
{
    const qsizetype at = m_buffer.size();
    // The required space is an upper bound: the buffer grows to it, then shrinks to where the
    // encoder stopped.
    m_buffer.resize(at + m_encoder.requiredSpace(text.size()));
    const char *end = m_encoder.appendToBuffer(m_buffer.data() + at, text);
    m_buffer.resize(end - m_buffer.constData());
}

void CsvWriter::addNull()
{
    // The separator alone makes the field: two NULLs in a row of two give ",".
    beginField();
}

void CsvWriter::addText(QStringView text)
{
    beginField();
    if (!needsQuotes(text, m_format.separator)) {
        if (m_utf8)
            appendUtf8(text);
        else
            m_line += text;
        return;
    }
    // Quoted, each quote doubled: the text goes out in runs between quotes.
    const auto append = [this](QStringView part) {
        if (m_utf8)
            appendUtf8(part);
        else
            m_line += part;
    };
    append(u"\"");
    qsizetype from = 0;
    // Each run ends with the quote it found, and one more follows. For a"b the pieces are ", a",
    // ", b and ".
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', from)) {
        append(text.sliced(from, quote + 1 - from));
        append(u"\"");
        from = quote + 1;
    }
    append(text.sliced(from));
    append(u"\"");
}

void CsvWriter::addAscii(QByteArrayView text)
{
    // Quotes and line breaks are not looked for, so the caller must pass ASCII text without them.
    // With a comma as separator, "1,5" takes the quoting path.
    if (text.isEmpty() || (m_asciiSeparator && std::memchr(text.data(), m_asciiSeparator, size_t(text.size())))) {
        addText(QString::fromLatin1(text)); // quoted as any text would be
        return;
    }
    beginField();
    if (m_utf8)
        m_buffer.append(text.data(), text.size());
    else
        m_line += QLatin1StringView(text.data(), text.size());
}

void CsvWriter::addUtf8(QByteArrayView text)
{
    // A byte-wise search needs UTF-8 output and a one-byte separator; otherwise the text goes
    // through UTF-16.
    if (!m_utf8 || !m_asciiSeparator) {
        addText(QString::fromUtf8(text));
        return;
    }
    beginField();
    // No byte of a multi-byte character is ASCII: the bytes are searched as they are.
    const char *at = text.data();
    const char *end = at + text.size();
    // An empty text starts as quoted, which skips the search and writes two quotes.
    bool quoted = text.isEmpty();
    for (const char *c = at; c < end && !quoted; ++c)
        quoted = *c == m_asciiSeparator || *c == '"' || *c == '\r' || *c == '\n';
    if (!quoted) {
        m_buffer.append(at, text.size());
        return;
    }
    m_buffer.append('"');
    for (const char *quote; (quote = static_cast<const char *>(std::memchr(at, '"', size_t(end - at))));) {
        m_buffer.append(at, quote + 1 - at);
        m_buffer.append('"');
        at = quote + 1;
    }
    m_buffer.append(at, end - at);
    m_buffer.append('"');
}

void CsvWriter::endRecord(bool counted)
{
    if (m_utf8) {
        m_buffer.append(m_format.crlf ? QByteArrayView("\r\n") : QByteArrayView("\n"));
    } else {
        m_line += m_format.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const auto bytes = Cp932::encode(m_line);
        // unwritable() throws on every path, so the value below is present. Nothing of the failed
        // record has reached the buffer.
        if (!bytes)
            unwritable(counted);
        m_buffer.append(*bytes);
        m_line.resize(0);
        m_fieldStarts.clear();
    }
    m_fields = 0;
    if (counted)
        ++m_rows;
    // Checked between records, so the blocks written from here end with a whole record.
    if (m_buffer.size() >= flushAt)
        flush();
}

void CsvWriter::unwritable(bool counted) const
{
    for (std::size_t i = 0; i < m_fieldStarts.size(); ++i) {
        // A field ends at the next one's separator, the last at the line end.
        const qsizetype end = i + 1 < m_fieldStarts.size() ? m_fieldStarts[i + 1] - 1
                                                           : m_line.size() - (m_format.crlf ? 2 : 1);
        const QString value = unquoted(QStringView(m_line).sliced(m_fieldStarts[i], end - m_fieldStarts[i]));
        const QString character = firstUnwritable(value);
        if (character.isEmpty())
            continue;
        // A column without a name is called by its number, from 1.
        const QString column = m_columnNames.value(qsizetype(i), QString::number(i + 1));
        if (!counted)
            throw ECsvError(QString::fromUtf8("列名 '%1' の文字 '%2' は Shift-JIS で書き出せません")
                                .arg(value, character),
                            0);
        // The failing row is not counted yet, hence the + 1.
        throw ECsvError(QString::fromUtf8("%1 行目の列 '%2' の文字 '%3' は Shift-JIS で書き出せません")
                            .arg(m_rows + 1)
                            .arg(column, character),
                        0);
    }
    // Reached when each value encodes by itself, as when the separator is what the code page
    // lacks.
    throw ECsvError(QString::fromUtf8("%1 行目は Shift-JIS で書き出せません").arg(m_rows + 1), 0);
}

void CsvWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    const qint64 written = m_device.write(m_buffer);
    // A short write counts as a failure, just as an error does.
    if (written != m_buffer.size())
        throw EInOutError(QString::fromUtf8("ファイルに書き込めません: %1").arg(m_device.errorString()), 0);
    m_buffer.resize(0); // keeps its room for the next records
}
