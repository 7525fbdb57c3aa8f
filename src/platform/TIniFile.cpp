#include "platform/TIniFile.h"

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/FileReplacement.h"
#include "platform/IniLines.h"
#include "platform/RegularFile.h"

#include <QHash>
#include <QList>

#include <optional>

namespace {

// The Windows private-profile functions' reading: CR, LF or CR LF ends a
// line, blanks and tabs (and VT, FF, 0x1A, which ends no INI file) do not
// count around names and values, a NUL ends them as a C string would, a
// header needs its "]", no line is a comment, a value is read up to 2047
// bytes.
constexpr IniRules kRules{
    .codec = IniRules::Codec::Cp932,
    .lineEnds = IniRules::LineEnds::CrLfCrOrLf,
    .blanks = IniRules::Blanks::PrivateProfile,
    .commentLines = false,
    .openHeaders = false,
    .emptyKeys = true,
    .nulEndsText = true,
    .maxValueBytes = 2047,
};

// A whole file as a list of lines, for accessors that rewrite many lines at
// once; single accesses work on offsets into the bytes.
struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n", "\r", or empty for an unterminated last line
    QByteArray mark; // a UTF-8 byte-order mark before the first line's text, kept as it was
};

// What a line says, its name decoded.
struct Parsed {
    IniLine::Kind kind = IniLine::Kind::Other;
    QString name;      // section name or key
    qsizetype eq = -1; // position of the entry's first "="
};

Parsed parse(QByteArrayView text)
{
    const IniLine line = kRules.parse(text);
    return {line.kind, kRules.decode(line.name), line.eq};
}

QList<Line> splitLines(const QByteArray &content)
{
    QList<Line> lines;
    const qsizetype mark = IniLineReader::byteOrderMarkSize(content);
    IniLineReader reader(content, kRules.lineEnds);
    IniLineReader::Span span;
    while (reader.next(span))
        lines.append(Line{content.sliced(span.begin, span.textEnd - span.begin),
                          content.sliced(span.textEnd, span.next - span.textEnd), {}});
    // (A file of a byte-order mark alone still keeps it.)
    if (mark > 0) {
        if (lines.isEmpty())
            lines.append(Line{});
        lines.first().mark = content.first(mark);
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
        return sameName(kRules.decode(bytes), m_name);
    }

private:
    QString m_name;
    QByteArray m_ascii;
    bool m_isAscii = false;
};

struct Location {
    bool section = false;
    IniLineReader::Span lastInSection; // last non-blank line of the section (the header at least)
    IniLineReader::Span entry;         // first matching entry inside it (begin -1: none)
    qsizetype eq = -1;                 // its "=", from the line's start
};

// One pass over the bytes; outside the section only possible headers are looked at.
Location locate(const QByteArray &content, const QString &section, const QString &key)
{
    const NameMatcher sectionName(section);
    const NameMatcher keyName(key);
    Location where;
    IniLineReader reader(content, kRules.lineEnds);
    IniLineReader::Span line;
    while (reader.next(line)) {
        const QByteArrayView text = reader.text(line);
        if (!where.section) {
            if (!kRules.mayBeHeader(text))
                continue;
            const IniLine parsed = kRules.parse(text);
            if (parsed.kind == IniLine::Kind::Section && sectionName.matches(parsed.name)) {
                where.section = true;
                where.lastInSection = line;
            }
            continue;
        }
        const IniLine parsed = kRules.parse(text);
        if (parsed.kind == IniLine::Kind::Section)
            break;
        if (!kRules.trimmed(text).isEmpty())
            where.lastInSection = line;
        if (where.entry.begin < 0 && parsed.kind == IniLine::Kind::Entry && keyName.matches(parsed.name)) {
            where.entry = line;
            where.eq = parsed.eq;
        }
    }
    return where;
}

// The line end new lines get: the first one the file uses, CR LF for a file without one.
QByteArray lineEndOf(const QByteArray &content)
{
    IniLineReader reader(content, kRules.lineEnds);
    IniLineReader::Span line;
    while (reader.next(line)) {
        if (line.next > line.textEnd)
            return content.sliced(line.textEnd, line.next - line.textEnd);
    }
    return QByteArrayLiteral("\r\n");
}

// Text that holds no line break and no NUL, so it stays on its line.
bool onOneLine(const QString &text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(u'\0'));
}

// Whether the text can be written at all: CP932 can represent it, and it
// stays on its line.
std::optional<QByteArray> encodedForFile(const QString &text)
{
    if (!onOneLine(text))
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

// A file grown past what a read accepts would read as missing from then on:
// not written.
bool replaceContent(const QString &fileName, const QByteArray &content)
{
    return content.size() <= RegularFile::kMaxBytes && FileReplacement::replace(fileName, content);
}

// A value's bytes as the Windows functions write it: each character CP932
// lacks becomes "?". nullopt when even so it would not read back as
// written: a line break or a NUL in it, or more than a value's 2047 bytes.
std::optional<QByteArray> valueBytes(const QString &value)
{
    const QString text = kRules.trimmed(value);
    if (!onOneLine(text))
        return std::nullopt;
    QByteArray bytes = Cp932::encodeSubstituting(text);
    if (kRules.value(QByteArray("k=" + bytes), 1) != QByteArrayView(bytes))
        return std::nullopt;
    return bytes;
}

} // namespace

QString TIniFile::Trimmed(const QString &text)
{
    return kRules.trimmed(text);
}

bool TIniFile::CanHold(const QString &text)
{
    return encodedForFile(text).has_value();
}

bool TIniFile::CanHoldSection(const QString &section)
{
    const QString name = Trimmed(section);
    const auto bytes = encodedForFile(name);
    if (!bytes)
        return false;
    const Parsed parsed = parse(QByteArray('[' + *bytes + ']'));
    return parsed.kind == IniLine::Kind::Section && parsed.name == name;
}

bool TIniFile::CanHoldKey(const QString &key)
{
    const QString name = Trimmed(key);
    const auto bytes = encodedForFile(name);
    // A key starting with "[" turns its line into a section header as soon
    // as a "]" follows anywhere on it, the value included.
    if (!bytes || name.startsWith(u'['))
        return false;
    const Parsed parsed = parse(QByteArray(*bytes + '='));
    return parsed.kind == IniLine::Kind::Entry && parsed.name == name;
}

bool TIniFile::CanHoldValue(const QString &value)
{
    const auto bytes = valueBytes(value);
    return bytes && Cp932::decode(*bytes) == Trimmed(value);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Anything but a readable regular file within the size limit reads as missing.
    const RegularFile::Result file = RegularFile::read(m_fileName);
    if (!file.ok())
        return defaultValue;
    const Location where = locate(file.bytes, Trimmed(section), Trimmed(key));
    if (where.entry.begin < 0)
        return defaultValue;
    const QByteArrayView line(file.bytes.constData() + where.entry.begin, where.entry.textEnd - where.entry.begin);
    return Cp932::decode(kRules.value(line, where.eq));
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const auto fail = [this] {
        throw Exception(QString::fromUtf8("%1 に書き込めません").arg(m_fileName));
    };
    // A section or key that would not read back as itself is never written:
    // a line break would add lines of its own, substitute bytes would make
    // different names read back alike, a "=" in a key would move the value.
    const auto value932 = valueBytes(value);
    if (!CanHoldSection(section) || !CanHoldKey(key) || !value932)
        fail();
    const QByteArray sectionBytes = *Cp932::encode(Trimmed(section));
    const QByteArray entry = *Cp932::encode(Trimmed(key)) + '=' + *value932;

    QByteArray old;
    if (!readBeforeWrite(m_fileName, old))
        fail();
    const QByteArray eol = lineEndOf(old);

    // Every byte but the replaced or added line's is copied as it was.
    QByteArray content;
    const Location where = locate(old, Trimmed(section), Trimmed(key));
    if (where.entry.begin >= 0) {
        const QByteArrayView keyPart(old.constData() + where.entry.begin, where.eq);
        content = old.first(where.entry.begin) + kRules.trimmed(keyPart) + '=' + *value932
                  + old.sliced(where.entry.textEnd);
    } else if (where.section) {
        // A new line never joins an unterminated last line.
        const IniLineReader::Span &last = where.lastInSection;
        if (last.next > last.textEnd)
            content = old.first(last.next) + entry + eol + old.sliced(last.next);
        else
            content = old + eol + entry + eol;
    } else {
        // (A file of a byte-order mark alone has no line to end.)
        const bool unterminated = old.size() > IniLineReader::byteOrderMarkSize(old)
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
        const Parsed parsed = parse(lines[i].text);
        if (index.section < 0) {
            if (parsed.kind == IniLine::Kind::Section && sameName(parsed.name, section))
                index.section = index.lastInSection = i;
            continue;
        }
        if (parsed.kind == IniLine::Kind::Section)
            break;
        if (!kRules.trimmed(QByteArrayView(lines[i].text)).isEmpty())
            index.lastInSection = i;
        if (parsed.kind == IniLine::Kind::Entry) {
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
    const Parsed parsed = parse(line.text);
    return parsed.kind == IniLine::Kind::Entry && sameName(parsed.name, key);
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
        const Parsed header = parse(added.first().text);
        if (header.kind != IniLine::Kind::Section || !sameName(header.name, section))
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
            const qsizetype eq = parse(target->text).eq;
            target->text = kRules.trimmed(QByteArrayView(target->text).first(eq)).toByteArray() + '=' + entry.valueBytes;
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
    const SectionIndex index = indexSection(lines, Trimmed(section));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const auto it = index.entries.constFind(foldedName(Trimmed(keys.at(k))));
        if (it == index.entries.cend())
            continue;
        const Line &line = lines[it.value()];
        values[k] = Cp932::decode(kRules.value(line.text, parse(line.text).eq));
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
        const auto value932 = valueBytes(value);
        if (!CanHoldKey(key) || !value932)
            fail();
        const QString trimmedKey = Trimmed(key);
        encoded.append({trimmedKey, *Cp932::encode(trimmedKey), *value932});
    }
    const QString trimmedSection = Trimmed(section);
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
