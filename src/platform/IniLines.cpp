#include "platform/IniLines.h"

#include "platform/Cp932.h"

#include <QStringDecoder>

namespace {

const QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

bool isPrivateProfileBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether `bytes` are exactly one well-formed UTF-8 character that
// QChar::isSpace calls a space. Every such character lies below U+10000, so
// three bytes at most.
bool isUtf8Space(QByteArrayView bytes)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    char32_t c = 0;
    switch (bytes.size()) {
    case 1:
        if (at(0) >= 0x80)
            return false;
        c = at(0);
        break;
    case 2:
        if (at(0) < 0xC2 || at(0) > 0xDF || !isContinuationByte(bytes[1]))
            return false;
        c = (char32_t(at(0) & 0x1F) << 6) | (at(1) & 0x3F);
        break;
    case 3:
        if (at(0) < 0xE0 || at(0) > 0xEF || !isContinuationByte(bytes[1]) || !isContinuationByte(bytes[2]))
            return false;
        c = (char32_t(at(0) & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) // overlong or a surrogate: no character
            return false;
        break;
    default:
        return false;
    }
    return QChar::isSpace(c);
}

// The length of the UTF-8 character a lead byte starts, for the sizes a space can have.
qsizetype utf8Length(char lead)
{
    const auto b = static_cast<unsigned char>(lead);
    return b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 0;
}

// A decoder that meets a byte it cannot use starts over at that byte, so a
// well-formed character at either end of a line reads as itself whatever
// stands before it.
QByteArrayView trimmedUtf8(QByteArrayView bytes)
{
    const auto isAsciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end) {
        if (static_cast<unsigned char>(bytes[begin]) < 0x80) {
            if (!isAsciiSpace(bytes[begin]))
                break;
            ++begin;
            continue;
        }
        const qsizetype length = utf8Length(bytes[begin]);
        if (length == 0 || begin + length > end || !isUtf8Space(bytes.sliced(begin, length)))
            break;
        begin += length;
    }
    while (end > begin) {
        if (static_cast<unsigned char>(bytes[end - 1]) < 0x80) {
            if (!isAsciiSpace(bytes[end - 1]))
                break;
            --end;
            continue;
        }
        qsizetype start = end - 1;
        while (start > begin && end - start < 3 && isContinuationByte(bytes[start]))
            --start;
        if (!isUtf8Space(bytes.sliced(start, end - start)))
            break;
        end = start;
    }
    return bytes.sliced(begin, end - begin);
}

// `text` without the blanks at either end, for bytes and for decoded text alike.
template <typename View, typename IsBlank>
View trimmedBy(View text, IsBlank isBlank)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView upToNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

// Where a header's name ends: its last "]" that is no trail byte.
qsizetype lastClosingBracket(QByteArrayView text, IniRules::Codec codec)
{
    if (codec == IniRules::Codec::Utf8)
        return text.lastIndexOf(']');
    qsizetype close = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Cp932::isLeadByte(text[i]) && i + 1 < text.size() && text[i + 1] != '\0')
            ++i; // the pair is one character, whatever its second byte
        else if (text[i] == ']')
            close = i;
    }
    return close;
}

// At most `limit` bytes, cut before a CP932 character that would not fit whole.
QByteArrayView cutAtCharacter(QByteArrayView bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = (Cp932::isLeadByte(bytes[i]) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + length > limit)
            break;
        i += length;
    }
    return bytes.first(i);
}

} // namespace

QString IniRules::decode(QByteArrayView bytes) const
{
    if (codec == Codec::Cp932)
        return Cp932::decode(bytes);
    if (!bytes.startsWith(kByteOrderMark))
        return QString::fromUtf8(bytes);
    // Past the file's start a byte-order mark is a character like another
    // (QString::fromUtf8 would drop one that starts a name or a value).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return utf8.decode(bytes);
}

QByteArrayView IniRules::trimmed(QByteArrayView bytes) const
{
    if (blanks == Blanks::Unicode)
        return trimmedUtf8(bytes);
    return trimmedBy(bytes, [](char c) { return isPrivateProfileBlank(c); });
}

QString IniRules::trimmed(const QString &text) const
{
    if (blanks == Blanks::Unicode)
        return text.trimmed();
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && isPrivateProfileBlank(char(c.unicode())); };
    return trimmedBy(QStringView(text), blank).toString();
}

bool IniRules::mayBeHeader(QByteArrayView text) const
{
    if (blanks == Blanks::Unicode)
        return trimmedUtf8(text).startsWith('[');
    // Most lines of a long file are looked at only here: their ends are never trimmed.
    qsizetype i = 0;
    while (i < text.size() && isPrivateProfileBlank(text[i]))
        ++i;
    return i < text.size() && text[i] == '[';
}

IniLine IniRules::parse(QByteArrayView text) const
{
    IniLine line;
    const QByteArrayView content = trimmed(text);
    if (content.isEmpty())
        return line;
    if (commentLines && (content.front() == ';' || content.front() == '#'))
        return line;
    const auto ended = [this](QByteArrayView bytes) { return nulEndsText ? upToNul(bytes) : bytes; };
    if (content.front() == '[') {
        const qsizetype close = lastClosingBracket(content, codec);
        if (close > 0 || openHeaders) {
            line.kind = IniLine::Kind::Section;
            line.name = ended(trimmed(close > 0 ? content.sliced(1, close - 1) : content.sliced(1)));
            return line;
        }
    }
    // "=" lies below every trail byte and is no blank, so the first one in the
    // bytes ends the key.
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return line;
    const QByteArrayView key = ended(trimmed(text.first(eq)));
    if (key.isEmpty() && !emptyKeys)
        return line;
    line.kind = IniLine::Kind::Entry;
    line.name = key;
    line.eq = eq;
    return line;
}

QByteArrayView IniRules::value(QByteArrayView text, qsizetype eq) const
{
    QByteArrayView bytes = trimmed(text.sliced(eq + 1));
    if (nulEndsText)
        bytes = upToNul(bytes);
    return maxValueBytes < 0 ? bytes : cutAtCharacter(bytes, maxValueBytes);
}

IniLineReader::IniLineReader(QByteArrayView bytes, IniRules::LineEnds lineEnds)
    : m_bytes(bytes), m_lineEnds(lineEnds), m_pos(byteOrderMarkSize(bytes))
{
}

qsizetype IniLineReader::byteOrderMarkSize(QByteArrayView bytes)
{
    return bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

QString IniSection::value(const QString &key) const
{
    for (const auto &entry : entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

QList<IniSection> readIniSections(QByteArrayView bytes, const IniRules &rules)
{
    QList<IniSection> sections;
    IniLineReader reader(bytes, rules.lineEnds);
    IniLineReader::Span span;
    while (reader.next(span)) {
        const QByteArrayView text = reader.text(span);
        const IniLine line = rules.parse(text);
        if (line.kind == IniLine::Kind::Section)
            sections.append(IniSection{rules.decode(line.name), {}});
        else if (line.kind == IniLine::Kind::Entry && !sections.isEmpty())
            sections.last().entries.append({rules.decode(line.name), rules.decode(rules.value(text, line.eq))});
    }
    return sections;
}
