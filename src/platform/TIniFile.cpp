#include "platform/TIniFile.h"

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace {

constexpr qsizetype kMaxValueBytes = 2047;
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n", "\r", or empty for an unterminated last line
    QByteArray mark; // a UTF-8 byte-order mark before the first line's text, kept as it was
};

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;       // section name or key, decoded
    qsizetype eq = -1;  // position of the entry's first "="
};

// What the Windows functions trim around names and values: blank, tab,
// vertical tab, form feed and the DOS end-of-file byte 0x1A, which ends no INI
// file. None of them is a trail byte of CP932, so trimming bytes is safe.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

QByteArray trimmedBlanks(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.mid(begin, end - begin);
}

QString trimmedBlanks(const QString &text)
{
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && isBlank(char(c.unicode())); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A name or a value ends at a NUL byte, as a C string would.
QByteArray upToNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// At most `limit` bytes, cut before a character that would not fit whole.
QByteArray cutAtCharacter(const QByteArray &bytes, qsizetype limit)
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
    return bytes.left(i);
}

// A line ends at CR LF, at a CR alone or at an LF alone. Both bytes are below
// every trail byte of CP932, so lines split on bytes. A UTF-8 byte-order mark
// at the start is no part of the first line's text.
QList<Line> splitLines(const QByteArray &content)
{
    QList<Line> lines;
    qsizetype start = content.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const char *data = content.constData();
    const qsizetype size = content.size();
    bool first = true;
    while (start < size || (first && start > 0)) {
        qsizetype textEnd = start;
        while (textEnd < size && data[textEnd] != '\r' && data[textEnd] != '\n')
            ++textEnd;
        qsizetype next = textEnd;
        if (next < size)
            next += (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') ? 2 : 1;
        Line line{content.mid(start, textEnd - start), content.mid(textEnd, next - textEnd), {}};
        if (first && start > 0)
            line.mark = kByteOrderMark;
        lines.append(std::move(line));
        first = false;
        start = next;
    }
    return lines;
}

QByteArray joinLines(const QList<Line> &lines)
{
    qsizetype size = 0;
    for (const Line &line : lines)
        size += line.mark.size() + line.text.size() + line.end.size();
    QByteArray content;
    content.reserve(size);
    for (const Line &line : lines)
        content += line.mark + line.text + line.end;
    return content;
}

// The line end new lines get: the first one the file uses, CR LF for a file without one.
QByteArray lineEndOf(const QList<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

Parsed parse(const Line &line)
{
    Parsed parsed;
    const QByteArray trimmed = trimmedBlanks(line.text);
    if (trimmed.isEmpty())
        return parsed;
    if (trimmed.startsWith('[')) {
        // Search the decoded text: "]" (0x5D) may be the trail byte of a character.
        const QString decoded = Cp932::decode(trimmed);
        const qsizetype close = decoded.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = Kind::Section;
            parsed.name = trimmedBlanks(decoded.mid(1, close - 1));
            if (const qsizetype nul = parsed.name.indexOf(QChar(u'\0')); nul >= 0)
                parsed.name.truncate(nul);
            return parsed;
        }
    }
    // "=" (0x3D) is below every trail byte, so the first one in the bytes ends the key.
    const qsizetype eq = line.text.indexOf('=');
    if (eq < 0)
        return parsed;
    parsed.kind = Kind::Entry;
    parsed.name = Cp932::decode(upToNul(trimmedBlanks(line.text.left(eq))));
    parsed.eq = eq;
    return parsed;
}

QByteArray valueBytes(const Line &line, qsizetype eq)
{
    return cutAtCharacter(upToNul(trimmedBlanks(line.text.mid(eq + 1))), kMaxValueBytes);
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Only a line whose text starts with "[" after blanks can be a section header.
bool mayBeSection(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i < text.size() && text[i] == '[';
}

struct Location {
    qsizetype section = -1;    // header line of the first matching section
    qsizetype lastInSection = -1; // last non-blank line of that section (the header at least)
    qsizetype entry = -1;      // first matching entry inside it
    qsizetype eq = -1;
};

// One pass over the lines; outside the section only possible headers are decoded.
Location locate(const QList<Line> &lines, const QString &section, const QString &key)
{
    Location where;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (where.section < 0) {
            if (!mayBeSection(lines[i].text))
                continue;
            const Parsed parsed = parse(lines[i]);
            if (parsed.kind == Kind::Section && sameName(parsed.name, section))
                where.section = where.lastInSection = i;
            continue;
        }
        const Parsed parsed = parse(lines[i]);
        if (parsed.kind == Kind::Section)
            break;
        if (!trimmedBlanks(lines[i].text).isEmpty())
            where.lastInSection = i;
        if (where.entry < 0 && parsed.kind == Kind::Entry && sameName(parsed.name, key)) {
            where.entry = i;
            where.eq = parsed.eq;
        }
    }
    return where;
}

// Whether the text can be written at all: CP932 can represent it, and it
// holds no line break and no NUL.
std::optional<QByteArray> encodedForFile(const QString &text)
{
    if (text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(u'\0')))
        return std::nullopt;
    return Cp932::encode(text);
}

} // namespace

bool TIniFile::CanHold(const QString &text)
{
    return encodedForFile(text).has_value();
}

bool TIniFile::CanHoldSection(const QString &section)
{
    const QString name = trimmedBlanks(section);
    const auto bytes = encodedForFile(name);
    if (!bytes)
        return false;
    const Parsed parsed = parse(Line{'[' + *bytes + ']', {}, {}});
    return parsed.kind == Kind::Section && parsed.name == name;
}

bool TIniFile::CanHoldKey(const QString &key)
{
    const QString name = trimmedBlanks(key);
    const auto bytes = encodedForFile(name);
    // A key starting with "[" turns its line into a section header as soon
    // as a "]" follows anywhere on it, the value included.
    if (!bytes || name.startsWith(u'['))
        return false;
    const Parsed parsed = parse(Line{*bytes + '=', {}, {}});
    return parsed.kind == Kind::Entry && parsed.name == name;
}

bool TIniFile::CanHoldValue(const QString &value)
{
    const QString text = trimmedBlanks(value);
    const auto bytes = encodedForFile(text);
    if (!bytes)
        return false;
    const Line line{"k=" + *bytes, {}, {}};
    return Cp932::decode(valueBytes(line, 1)) == text;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Anything but a readable regular file within the size limit reads as missing.
    const RegularFile::Result file = RegularFile::read(m_fileName);
    if (!file.ok())
        return defaultValue;
    const QList<Line> lines = splitLines(file.bytes);
    const Location where = locate(lines, trimmedBlanks(section), trimmedBlanks(key));
    if (where.entry < 0)
        return defaultValue;
    return Cp932::decode(valueBytes(lines[where.entry], where.eq));
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const auto fail = [this] {
        throw Exception(QString::fromUtf8("%1 に書き込めません").arg(m_fileName));
    };
    // What would not read back as itself is never written: a line break would
    // add lines of its own, substitute bytes would make different names read
    // back alike, a "=" in a key would move the value.
    if (!CanHoldSection(section) || !CanHoldKey(key) || !CanHoldValue(value))
        fail();
    const QByteArray sectionBytes = *Cp932::encode(trimmedBlanks(section));
    const QByteArray keyBytes = *Cp932::encode(trimmedBlanks(key));
    const QByteArray newValue = *Cp932::encode(trimmedBlanks(value));

    QList<Line> lines;
    const RegularFile::Result existing = RegularFile::read(m_fileName);
    if (existing.ok())
        lines = splitLines(existing.bytes);
    else if (existing.status != RegularFile::Status::Missing)
        fail();
    const QByteArray eol = lineEndOf(lines);

    const Location where = locate(lines, trimmedBlanks(section), trimmedBlanks(key));
    if (where.entry >= 0) {
        Line &line = lines[where.entry];
        line.text = trimmedBlanks(line.text.left(where.eq)) + '=' + newValue;
    } else if (where.section >= 0) {
        // A new line never joins an unterminated last line.
        const qsizetype at = where.lastInSection + 1;
        if (lines[at - 1].end.isEmpty())
            lines[at - 1].end = eol;
        lines.insert(at, {keyBytes + '=' + newValue, eol, {}});
    } else {
        // (A file of a byte-order mark alone has an empty last line to write on.)
        if (!lines.isEmpty() && lines.last().end.isEmpty() && !lines.last().text.isEmpty())
            lines.last().end = eol;
        lines.append({'[' + sectionBytes + ']', eol, {}});
        lines.append({keyBytes + '=' + newValue, eol, {}});
    }

    // A new file renamed over the old one never leaves half a file behind;
    // where only the file itself may be written, it is written in place.
    QSaveFile file(m_fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        fail();
    const QByteArray content = joinLines(lines);
    if (file.write(content) != content.size() || !file.commit())
        fail();
}
