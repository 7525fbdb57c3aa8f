#include "platform/TIniFile.h"

#include "platform/Cp932.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>

namespace {

constexpr qsizetype kMaxValueBytes = 2047;

struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n", or empty for an unterminated last line
};

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;       // section name or key, decoded
    qsizetype eq = -1;  // position of the entry's first "="
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Blanks and tabs are never trail bytes of CP932, so trimming bytes is safe.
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
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

bool isLeadByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// At most `limit` bytes, cut before a character that would not fit whole.
QByteArray cutAtCharacter(const QByteArray &bytes, qsizetype limit)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = (isLeadByte(bytes[i]) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + length > limit)
            break;
        i += length;
    }
    return bytes.left(i);
}

// CR and LF never occur inside a CP932 character, so lines split on bytes.
QList<Line> splitLines(const QByteArray &content)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype lf = content.indexOf('\n', start);
        if (lf < 0) {
            // A last line cut after its CR still ends there: the CR is no part of the value.
            const bool cr = content.endsWith('\r');
            lines.append({content.mid(start, content.size() - start - (cr ? 1 : 0)),
                          cr ? QByteArrayLiteral("\r") : QByteArray()});
            break;
        }
        qsizetype textEnd = lf;
        if (textEnd > start && content[textEnd - 1] == '\r')
            --textEnd;
        lines.append({content.mid(start, textEnd - start), content.mid(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
    return lines;
}

QByteArray joinLines(const QList<Line> &lines)
{
    QByteArray content;
    for (const Line &line : lines)
        content += line.text + line.end;
    return content;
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
            return parsed;
        }
    }
    // "=" (0x3D) is below every trail byte, so the first one in the bytes ends the key.
    const qsizetype eq = line.text.indexOf('=');
    if (eq < 0)
        return parsed;
    parsed.kind = Kind::Entry;
    parsed.name = Cp932::decode(trimmedBlanks(line.text.left(eq)));
    parsed.eq = eq;
    return parsed;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

struct Location {
    qsizetype section = -1;    // header line of the first matching section
    qsizetype lastInSection = -1; // last non-blank line of that section (the header at least)
    qsizetype entry = -1;      // first matching entry inside it
    qsizetype eq = -1;
};

Location locate(const QList<Line> &lines, const QString &section, const QString &key)
{
    Location where;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed parsed = parse(lines[i]);
        if (where.section < 0) {
            if (parsed.kind == Kind::Section && sameName(parsed.name, section))
                where.section = where.lastInSection = i;
            continue;
        }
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

} // namespace

bool TIniFile::CanHold(const QString &text)
{
    if (text.contains(u'\n') || text.contains(u'\r'))
        return false;
    return Cp932::encode(text).has_value();
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    const QList<Line> lines = splitLines(file.readAll());
    const Location where = locate(lines, trimmedBlanks(section), trimmedBlanks(key));
    if (where.entry < 0)
        return defaultValue;
    const QByteArray value = trimmedBlanks(lines[where.entry].text.mid(where.eq + 1));
    return Cp932::decode(cutAtCharacter(value, kMaxValueBytes));
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const auto fail = [this] {
        throw Exception(QString::fromUtf8("%1 に書き込めません").arg(m_fileName));
    };
    // A line break would let the text add lines of its own to the file, and
    // substitute bytes would make different names read back alike.
    if (!CanHold(section) || !CanHold(key) || !CanHold(value))
        fail();
    const QByteArray sectionBytes = *Cp932::encode(trimmedBlanks(section));
    const QByteArray keyBytes = *Cp932::encode(trimmedBlanks(key));
    const QByteArray valueBytes = *Cp932::encode(trimmedBlanks(value));

    QList<Line> lines;
    QFile existing(m_fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            fail();
        lines = splitLines(existing.readAll());
        existing.close();
    }
    QByteArray eol = QByteArrayLiteral("\r\n");
    for (const Line &line : lines) {
        if (!line.end.isEmpty()) {
            eol = line.end;
            break;
        }
    }

    const Location where = locate(lines, trimmedBlanks(section), trimmedBlanks(key));
    if (where.entry >= 0) {
        Line &line = lines[where.entry];
        line.text = trimmedBlanks(line.text.left(where.eq)) + '=' + valueBytes;
    } else if (where.section >= 0) {
        const qsizetype at = where.lastInSection + 1;
        if (lines[at - 1].end.isEmpty())
            lines[at - 1].end = eol;
        lines.insert(at, {keyBytes + '=' + valueBytes, eol});
    } else {
        if (!lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = eol;
        lines.append({'[' + sectionBytes + ']', eol});
        lines.append({keyBytes + '=' + valueBytes, eol});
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
        added.append({'[' + sectionBytes + ']', eol});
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
            const qsizetype eq = target->text.indexOf('=');
            target->text = trimmedBlanks(target->text.left(eq)) + '=' + entry.valueBytes;
        } else {
            addedEntries.insert(folded, added.size());
            added.append({entry.keyBytes + '=' + entry.valueBytes, eol});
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
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QList<Line> lines = splitLines(file.readAll());
    const SectionIndex index = indexSection(lines, trimmedBlanks(section));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const auto it = index.entries.constFind(foldedName(trimmedBlanks(keys.at(k))));
        if (it == index.entries.cend())
            continue;
        const QByteArray &text = lines[it.value()].text;
        const QByteArray value = trimmedBlanks(text.mid(text.indexOf('=') + 1));
        values[k] = Cp932::decode(cutAtCharacter(value, kMaxValueBytes));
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
    if (!CanHold(section))
        fail();
    QList<EncodedEntry> encoded;
    encoded.reserve(entries.size());
    for (const auto &[key, value] : entries) {
        if (!CanHold(key) || !CanHold(value))
            fail();
        const QString trimmedKey = trimmedBlanks(key);
        encoded.append({trimmedKey, *Cp932::encode(trimmedKey), *Cp932::encode(trimmedBlanks(value))});
    }
    const QString trimmedSection = trimmedBlanks(section);
    const QByteArray sectionBytes = *Cp932::encode(trimmedSection);

    QByteArray content;
    QFile existing(m_fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            fail();
        content = existing.readAll();
        existing.close();
    }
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

    QSaveFile file(m_fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(content) != content.size() || !file.commit())
        fail();
}
