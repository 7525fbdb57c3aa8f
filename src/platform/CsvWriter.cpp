#include "platform/CsvWriter.h"

#include <QIODevice>

#include "platform/Cp932.h"

namespace {

constexpr qsizetype flushAt = 256 * 1024;

bool needsQuotes(const QString &text, QChar separator)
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

} // namespace

CsvWriter::CsvWriter(QIODevice &device, const CsvFormat &format, QStringList columnNames)
    : m_device(device), m_format(format), m_columnNames(std::move(columnNames))
{
    if (m_format.encoding == CsvEncoding::Utf8Bom)
        m_buffer.append("\xEF\xBB\xBF");
}

CsvWriter::~CsvWriter()
{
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
    std::vector<CsvValue> values(titles.cbegin(), titles.cend());
    writeRecord(values, false);
}

void CsvWriter::writeRow(const std::vector<CsvValue> &values)
{
    writeRecord(values, true);
}

void CsvWriter::writeRecord(const std::vector<CsvValue> &values, bool counted)
{
    m_line.clear();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_line += m_format.separator;
        m_line += field(values[i], m_format.separator);
    }
    m_line += m_format.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    switch (m_format.encoding) {
    case CsvEncoding::Cp932: {
        const auto bytes = Cp932::encode(m_line);
        if (!bytes)
            unwritable(values, counted);
        m_buffer.append(*bytes);
        break;
    }
    case CsvEncoding::Utf16LE:
    case CsvEncoding::Utf16BE:
    case CsvEncoding::Utf8:
    case CsvEncoding::Utf8Bom:
        m_buffer.append(m_line.toUtf8());
        break;
    }
    if (counted)
        ++m_rows;
    if (m_buffer.size() >= flushAt)
        flush();
}

void CsvWriter::unwritable(const std::vector<CsvValue> &values, bool counted) const
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        const QString character = firstUnwritable(*values[i]);
        if (character.isEmpty())
            continue;
        const QString column = m_columnNames.value(qsizetype(i), QString::number(i + 1));
        if (!counted)
            throw ECsvError(QString::fromUtf8("列名 '%1' の文字 '%2' は Shift-JIS で書き出せません")
                                .arg(*values[i], character),
                            0);
        throw ECsvError(QString::fromUtf8("%1 行目の列 '%2' の文字 '%3' は Shift-JIS で書き出せません")
                            .arg(m_rows + 1)
                            .arg(column, character),
                        0);
    }
    throw ECsvError(QString::fromUtf8("%1 行目は Shift-JIS で書き出せません").arg(m_rows + 1), 0);
}

void CsvWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    const qint64 written = m_device.write(m_buffer);
    if (written != m_buffer.size())
        throw EInOutError(QString::fromUtf8("ファイルに書き込めません: %1").arg(m_device.errorString()), 0);
    m_buffer.clear();
}
