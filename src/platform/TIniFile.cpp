#include "platform/TIniFile.h"

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/RegularFile.h"

#include <QHash>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace {

constexpr qsizetype kMaxValueBytes = 2047;
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A whole file as a list of lines, for accessors that rewrite many lines at
// once; single accesses work on offsets into the bytes (LineScanner below).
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

QByteArrayView trimmedView(QByteArrayView bytes);

QByteArray trimmedBlanks(const QByteArray &bytes)
{
    return trimmedView(bytes).toByteArray();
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

// Where the section header's name ends: the last "]" that is no trail byte.
qsizetype lastClosingBracket(QByteArrayView text)
{
    qsizetype close = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Cp932::isLeadByte(text[i]) && i + 1 < text.size() && text[i + 1] != '\0')
            ++i; // the pair is one character, whatever its second byte
        else if (text[i] == ']')
            close = i;
    }
    return close;
}

QByteArrayView trimmedView(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin);
}

// A name or a value ends at a NUL byte, as a C string would.
QByteArrayView upToNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

// A line's meaning, found in its bytes: names stay undecoded until compared.
struct ParsedView {
    Kind kind = Kind::Other;
    QByteArrayView name; // trimmed, up to a NUL
    qsizetype eq = -1;   // position of the entry's first "=" in the line
};

ParsedView parseView(QByteArrayView text)
{
    ParsedView parsed;
    const QByteArrayView trimmed = trimmedView(text);
    if (trimmed.isEmpty())
        return parsed;
    if (trimmed.front() == '[') {
        const qsizetype close = lastClosingBracket(trimmed);
        if (close > 0) {
            parsed.kind = Kind::Section;
            parsed.name = upToNul(trimmedView(trimmed.sliced(1, close - 1)));
            return parsed;
        }
    }
    // "=" (0x3D) is below every trail byte, so the first one in the bytes ends the key.
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return parsed;
    parsed.kind = Kind::Entry;
    parsed.name = upToNul(trimmedView(text.first(eq)));
    parsed.eq = eq;
    return parsed;
}

Parsed parse(const Line &line)
{
    const ParsedView view = parseView(line.text);
    Parsed parsed;
    parsed.kind = view.kind;
    parsed.name = Cp932::decode(view.name);
    parsed.eq = view.eq;
    return parsed;
}

QByteArray valueBytes(QByteArrayView text, qsizetype eq)
{
    return cutAtCharacter(upToNul(trimmedView(text.sliced(eq + 1))).toByteArray(), kMaxValueBytes);
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A section name or key asked for, matched against names in the file's bytes
// without decoding every one of them: ASCII names compare as ASCII.
class NameMatcher {
public:
    explicit NameMatcher(const QString &name) : m_name(name)
    {
        bool ascii = true;
        for (const QChar c : name)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            m_ascii = name.toLatin1();
        m_isAscii = ascii;
    }

    bool matches(QByteArrayView bytes) const
    {
        if (m_isAscii && isAscii(bytes))
            return bytes.size() == m_ascii.size() && qstrnicmp(bytes.data(), bytes.size(), m_ascii.constData(), m_ascii.size()) == 0;
        return sameName(Cp932::decode(bytes), m_name);
    }

private:
    QString m_name;
    QByteArray m_ascii;
    bool m_isAscii = false;
};

// One line of the file, as offsets into its bytes.
struct LineSpan {
    qsizetype begin = -1;
    qsizetype textEnd = -1; // where its line end starts
    qsizetype next = -1;    // where the next line starts
};

// A line ends at CR LF, at a CR alone or at an LF alone; a UTF-8 byte-order
// mark at the start is no part of the first line.
class LineScanner {
public:
    explicit LineScanner(const QByteArray &content)
        : m_data(content.constData()), m_size(content.size()),
          m_pos(content.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0)
    {
    }

    bool next(LineSpan &line)
    {
        if (m_pos >= m_size)
            return false;
        line.begin = m_pos;
        qsizetype i = m_pos;
        while (i < m_size && m_data[i] != '\r' && m_data[i] != '\n')
            ++i;
        line.textEnd = i;
        if (i < m_size)
            i += (m_data[i] == '\r' && i + 1 < m_size && m_data[i + 1] == '\n') ? 2 : 1;
        line.next = m_pos = i;
        return true;
    }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos;
};

struct Location {
    bool section = false;
    LineSpan lastInSection; // last non-blank line of the section (the header at least)
    LineSpan entry;         // first matching entry inside it (begin -1: none)
    qsizetype eq = -1;      // its "=", from the line's start
};

// One pass over the bytes; outside the section only possible headers are looked at.
Location locate(const QByteArray &content, const QString &section, const QString &key)
{
    const NameMatcher sectionName(section);
    const NameMatcher keyName(key);
    Location where;
    LineScanner scanner(content);
    LineSpan line;
    while (scanner.next(line)) {
        const QByteArrayView text(content.constData() + line.begin, line.textEnd - line.begin);
        if (!where.section) {
            qsizetype i = 0;
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (i == text.size() || text[i] != '[')
                continue;
            const ParsedView parsed = parseView(text);
            if (parsed.kind == Kind::Section && sectionName.matches(parsed.name)) {
                where.section = true;
                where.lastInSection = line;
            }
            continue;
        }
        const ParsedView parsed = parseView(text);
        if (parsed.kind == Kind::Section)
            break;
        if (!trimmedView(text).isEmpty())
            where.lastInSection = line;
        if (where.entry.begin < 0 && parsed.kind == Kind::Entry && keyName.matches(parsed.name)) {
            where.entry = line;
            where.eq = parsed.eq;
        }
    }
    return where;
}

// The line end new lines get: the first one the file uses, CR LF for a file without one.
QByteArray lineEndOf(const QByteArray &content)
{
    LineScanner scanner(content);
    LineSpan line;
    while (scanner.next(line)) {
        if (line.next > line.textEnd)
            return content.sliced(line.textEnd, line.next - line.textEnd);
    }
    return QByteArrayLiteral("\r\n");
}

// Whether the text can be written at all: CP932 can represent it, and it
// holds no line break and no NUL.
std::optional<QByteArray> encodedForFile(const QString &text)
{
    if (text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(u'\0')))
        return std::nullopt;
    return Cp932::encode(text);
}

// The file's bytes before a write: empty when it is missing; false when it
// exists but cannot be read (a write would then replace what it never saw).
bool readBeforeWrite(const QString &fileName, QByteArray &content)
{
    const RegularFile::Result existing = RegularFile::read(fileName);
    if (existing.ok())
        content = existing.bytes;
    return existing.ok() || existing.status == RegularFile::Status::Missing;
}

// A new file renamed over the old one never leaves half a file behind; where
// only the file itself may be written, it is written in place. A file grown
// past what a read accepts would read as missing from then on: not written.
bool replaceContent(const QString &fileName, const QByteArray &content)
{
    if (content.size() > RegularFile::kMaxBytes)
        return false;
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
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
    return Cp932::decode(valueBytes(QByteArray("k=" + *bytes), 1)) == text;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Anything but a readable regular file within the size limit reads as missing.
    const RegularFile::Result file = RegularFile::read(m_fileName);
    if (!file.ok())
        return defaultValue;
    const Location where = locate(file.bytes, trimmedBlanks(section), trimmedBlanks(key));
    if (where.entry.begin < 0)
        return defaultValue;
    const QByteArrayView line(file.bytes.constData() + where.entry.begin, where.entry.textEnd - where.entry.begin);
    return Cp932::decode(valueBytes(line, where.eq));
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
    const QByteArray entry = *Cp932::encode(trimmedBlanks(key)) + '=' + *Cp932::encode(trimmedBlanks(value));

    QByteArray old;
    if (!readBeforeWrite(m_fileName, old))
        fail();
    const QByteArray eol = lineEndOf(old);

    // Every byte but the replaced or added line's is copied as it was.
    QByteArray content;
    const Location where = locate(old, trimmedBlanks(section), trimmedBlanks(key));
    if (where.entry.begin >= 0) {
        const QByteArrayView keyPart(old.constData() + where.entry.begin, where.eq);
        content = old.first(where.entry.begin) + trimmedView(keyPart) + '='
                  + *Cp932::encode(trimmedBlanks(value)) + old.sliced(where.entry.textEnd);
    } else if (where.section) {
        // A new line never joins an unterminated last line.
        const LineSpan &last = where.lastInSection;
        if (last.next > last.textEnd)
            content = old.first(last.next) + entry + eol + old.sliced(last.next);
        else
            content = old + eol + entry + eol;
    } else {
        // (A file of a byte-order mark alone has no line to end.)
        const bool unterminated = old.size() > (old.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0)
                                  && !old.endsWith('\r') && !old.endsWith('\n');
        content = old + (unterminated ? eol : QByteArray()) + '[' + sectionBytes + ']' + eol + entry + eol;
    }

    if (!replaceContent(m_fileName, content))
        fail();
}

// ---- Many keys of one section in one pass ---------------------------------

namespace {

// Section and key names compared as sameName() compares them, as hash keys.
QString foldedName(const QString &name)
{
    return name.toCaseFolded();
}

// The first section named `section` and, for each key of it, its first entry:
// what locate() would find for any key, found once for all keys.
struct SectionIndex {
    qsizetype section = -1;
    qsizetype lastInSection = -1;
    QHash<QString, qsizetype> entries; // folded key -> line
};

SectionIndex indexSection(const QList<Line> &lines, const QString &section)
{
    SectionIndex index;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed parsed = parse(lines[i]);
        if (index.section < 0) {
            if (parsed.kind == Kind::Section && sameName(parsed.name, section))
                index.section = index.lastInSection = i;
            continue;
        }
        if (parsed.kind == Kind::Section)
            break;
        if (!trimmedBlanks(lines[i].text).isEmpty())
            index.lastInSection = i;
        if (parsed.kind == Kind::Entry) {
            const QString folded = foldedName(parsed.name);
            if (!index.entries.contains(folded))
                index.entries.insert(folded, i);
        }
    }
    return index;
}

struct EncodedEntry {
    QString key; // trimmed
    QByteArray keyBytes;
    QByteArray valueBytes;
};

// Whether a line written for `key` reads back as that key's entry, so that the
// next write finds it where the one before put it.
bool readsBackAs(const Line &line, const QString &key)
{
    const Parsed parsed = parse(line);
    return parsed.kind == Kind::Entry && sameName(parsed.name, key);
}

// Applies the entries to `lines` as WriteString called for each in turn would,
// each write seeing what the one before left. New keys of the section go, in
// order, after its last non-blank line, so they are gathered and put in at
// once. Returns false when a written line would read back as something else
// (the next write would then find another file than this one assumes); `lines`
// is then only partly written.
bool applyEntries(QList<Line> &lines, const QString &section, const QByteArray &sectionBytes,
                  const QList<EncodedEntry> &entries)
{
    if (entries.isEmpty())
        return true;
    QByteArray eol = QByteArrayLiteral("\r\n");
    for (const Line &line : lines) {
        if (!line.end.isEmpty()) {
            eol = line.end;
            break;
        }
    }
    const SectionIndex index = indexSection(lines, section);
    QList<Line> added;
    QHash<QString, qsizetype> addedEntries;
    if (index.section < 0) {
        added.append({'[' + sectionBytes + ']', eol, {}});
        const Parsed header = parse(added.first());
        if (header.kind != Kind::Section || !sameName(header.name, section))
            return false;
    }
    bool readsBack = true;
    for (const EncodedEntry &entry : entries) {
        const QString folded = foldedName(entry.key);
        Line *target = nullptr;
        if (const auto it = index.entries.constFind(folded); it != index.entries.cend())
            target = &lines[it.value()];
        else if (const auto at = addedEntries.constFind(folded); at != addedEntries.cend())
            target = &added[at.value()];
        if (target) {
            const qsizetype eq = parse(*target).eq;
            target->text = trimmedBlanks(target->text.left(eq)) + '=' + entry.valueBytes;
        } else {
            addedEntries.insert(folded, added.size());
            added.append({entry.keyBytes + '=' + entry.valueBytes, eol, {}});
            target = &added.last();
        }
        readsBack = readsBack && readsBackAs(*target, entry.key);
    }
    if (index.section < 0) {
        if (!lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = eol;
        lines.append(added);
    } else if (!added.isEmpty()) {
        const qsizetype at = index.lastInSection + 1;
        if (lines[at - 1].end.isEmpty())
            lines[at - 1].end = eol;
        QList<Line> merged;
        merged.reserve(lines.size() + added.size());
        merged.append(lines.mid(0, at));
        merged.append(added);
        merged.append(lines.mid(at));
        lines = std::move(merged);
    }
    return readsBack;
}

} // namespace

QStringList TIniFile::ReadStrings(const QString &section, const QStringList &keys, const QString &defaultValue) const
{
    QStringList values(keys.size(), defaultValue);
    const RegularFile::Result file = RegularFile::read(m_fileName);
    if (!file.ok())
        return values;
    const QList<Line> lines = splitLines(file.bytes);
    const SectionIndex index = indexSection(lines, trimmedBlanks(section));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const auto it = index.entries.constFind(foldedName(trimmedBlanks(keys.at(k))));
        if (it == index.entries.cend())
            continue;
        const Line &line = lines[it.value()];
        values[k] = Cp932::decode(valueBytes(line.text, parse(line).eq));
    }
    return values;
}

void TIniFile::WriteStrings(const QString &section, const QList<std::pair<QString, QString>> &entries)
{
    const auto fail = [this] {
        throw Exception(QString::fromUtf8("%1 に書き込めません").arg(m_fileName));
    };
    if (entries.isEmpty())
        return;
    if (!CanHoldSection(section))
        fail();
    QList<EncodedEntry> encoded;
    encoded.reserve(entries.size());
    for (const auto &[key, value] : entries) {
        if (!CanHoldKey(key) || !CanHoldValue(value))
            fail();
        const QString trimmedKey = trimmedBlanks(key);
        encoded.append({trimmedKey, *Cp932::encode(trimmedKey), *Cp932::encode(trimmedBlanks(value))});
    }
    const QString trimmedSection = trimmedBlanks(section);
    const QByteArray sectionBytes = *Cp932::encode(trimmedSection);

    QByteArray content;
    if (!readBeforeWrite(m_fileName, content))
        fail();
    QList<Line> lines = splitLines(content);
    // A last line ended by a bare CR, or a written line that reads back as
    // something else, changes how the next single write sees the file: there,
    // each entry is applied to the text the one before left, as single writes do.
    const bool unsteady = content.endsWith('\r') || !applyEntries(lines, trimmedSection, sectionBytes, encoded);
    if (unsteady) {
        for (const EncodedEntry &entry : encoded) {
            QList<Line> step = splitLines(content);
            applyEntries(step, trimmedSection, sectionBytes, {entry});
            content = joinLines(step);
        }
    } else {
        content = joinLines(lines);
    }
    if (!replaceContent(m_fileName, content))
        fail();
}
