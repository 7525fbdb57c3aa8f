/*
 * Splits an alias file into a prefix, a preamble and section blocks of raw lines, records edits
 * beside them and joins everything again. The constructor keeps the bytes of each line and the
 * decoded entries with their line positions. Setters fill newName and newValues, getters look
 * there before the read values, and render applies them to a copy of the lines. Call refusal
 * before bytes, which checks nothing itself. Sections are addressed by position, so insert, remove
 * and move change which section a number means.
 */
#include "aliasmanager/AliasFile.h"

#include "engine/IniReader.h"

namespace {

const IniRules &rules()
{
    return aliasFileRules();
}

bool isComment(QByteArrayView text)
{
    // Tests the trimmed text, so an indented comment counts too.
    const QByteArrayView content = rules().trimmed(text);
    return !content.isEmpty() && (content.front() == ';' || content.front() == '#');
}

bool isBlank(QByteArrayView text)
{
    return rules().trimmed(text).isEmpty();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Where an entry line's value starts: after its "=" and the blanks the reader drops.
qsizetype valueStart(QByteArrayView text, qsizetype eq)
{
    // In "Driver = SQLITE" the "=" is at 7 and one blank follows, so the value starts at 9. An
    // empty value gives the end of the line.
    const QByteArrayView after = text.sliced(eq + 1);
    const QByteArrayView trimmed = rules().trimmed(after);
    if (trimmed.isEmpty())
        return text.size();
    return eq + 1 + (trimmed.data() - after.data());
}

} // namespace

AliasFile::AliasFile(QByteArray bytes) : m_original(std::move(bytes))
{
    const QByteArrayView all(m_original);
    const QByteArrayView text = aliasFileText(all);
    // A pointer difference, so aliasFileText must return a view into the same buffer.
    const qsizetype start = text.data() - all.data();
    IniLineReader reader(text, rules().lineEnds);
    QList<Line> lines;
    IniLineReader::Span span;
    qsizetype firstLine = text.size();
    while (reader.next(span)) {
        // Finds where the first line begins. Without any line this stays at the end of the text,
        // and all the bytes become the prefix.
        firstLine = std::min(firstLine, span.begin);
        // The end is whatever lies between this text and the next line, so files with mixed line
        // ends keep them.
        lines.append({reader.text(span).toByteArray(), text.sliced(span.textEnd, span.next - span.textEnd).toByteArray()});
    }
    m_prefix = all.first(start + firstLine).toByteArray();
    if (!lines.isEmpty() && !lines.first().end.isEmpty())
        m_lineEnd = lines.first().end;

    QList<int> headers;
    for (int i = 0; i < lines.size(); ++i) {
        if (rules().parse(lines[i].text).kind == IniLine::Kind::Section)
            headers.append(i);
    }
    QList<int> blockStarts;
    for (int h = 0; h < headers.size(); ++h) {
        int begin = headers[h];
        // The walk stops below the previous header at the latest, so blocks cannot overlap.
        const int floor = h > 0 ? headers[h - 1] + 1 : 0;
        while (begin > floor && isComment(lines[begin - 1].text))
            --begin;
        blockStarts.append(begin);
    }
    m_preamble = lines.mid(0, blockStarts.isEmpty() ? lines.size() : blockStarts.first());
    for (int h = 0; h < headers.size(); ++h) {
        const int begin = blockStarts[h];
        const int end = h + 1 < headers.size() ? blockStarts[h + 1] : int(lines.size());
        Section section;
        section.lines = lines.mid(begin, end - begin);
        // Header and entry positions count from the block's first line, so a block can move
        // without renumbering.
        section.header = headers[h] - begin;
        section.readName = rules().decode(rules().parse(section.lines[section.header].text).name);
        // Repeated keys are all recorded in file order; value() answers with the first.
        for (int i = section.header + 1; i < section.lines.size(); ++i) {
            const QByteArrayView line(section.lines[i].text);
            const IniLine parsed = rules().parse(line);
            if (parsed.kind == IniLine::Kind::Entry)
                section.readEntries.append(
                    {rules().decode(parsed.name), rules().decode(rules().value(line, parsed.eq)), i});
        }
        m_sections.append(std::move(section));
    }
}

QString AliasFile::name(int section) const
{
    const Section &s = m_sections[section];
    return s.newName ? *s.newName : s.readName;
}

QString AliasFile::value(int section, const QString &key) const
{
    const Section &s = m_sections[section];
    // Edits come first, even an empty one, which hides the read value of a removed key. A key
    // found nowhere gives an empty string as well.
    for (const auto &[k, v] : s.newValues) {
        if (sameName(k, key))
            return v;
    }
    for (const ReadEntry &entry : s.readEntries) {
        if (sameName(entry.key, key))
            return entry.value;
    }
    return {};
}

AliasFile::Entries AliasFile::entries(int section) const
{
    const Section &s = m_sections[section];
    Entries result;
    for (const ReadEntry &entry : s.readEntries)
        result.append({entry.key, value(section, entry.key)});
    for (const auto &[k, v] : s.newValues) {
        // Edits of keys the file already has are left out here, as value() has put them in the
        // read entries' places above.
        const bool read = std::any_of(s.readEntries.cbegin(), s.readEntries.cend(),
                                      [&](const ReadEntry &e) { return sameName(e.key, k); });
        if (!read)
            result.append({k, v});
    }
    // A key whose line an edit removes is no entry any more.
    result.removeIf([](const QPair<QString, QString> &entry) { return entry.second.isEmpty(); });
    return result;
}

bool AliasFile::isShadowed(int section) const
{
    const QString own = name(section);
    if (own.isEmpty())
        return true;
    // Compares current names, so renaming or moving one section can change the answer for another.
    for (int i = 0; i < section; ++i) {
        if (sameName(name(i), own))
            return true;
    }
    return false;
}

void AliasFile::setName(int section, const QString &name)
{
    // An unchanged name must not count as an edit, or render would rewrite the header line.
    if (name == this->name(section))
        return;
    m_sections[section].newName = name;
    m_modified = true;
}

void AliasFile::setValue(int section, const QString &key, const QString &value)
{
    // Compares with the current value, edits included, so clearing a key that does not exist
    // records nothing.
    if (value == this->value(section, key))
        return;
    Entries &edits = m_sections[section].newValues;
    for (auto &[k, v] : edits) {
        if (sameName(k, key)) {
            // Overwrites the earlier edit in place, so the key keeps its turn among the added
            // lines.
            v = value;
            m_modified = true;
            return;
        }
    }
    edits.append({key, value});
    m_modified = true;
}

int AliasFile::insert(int position, const QString &name, const Entries &entries)
{
    // header stays -1, which marks the section as new, and newName is set, as render needs it.
    // Empty values are left out below because an empty edit stands for removal.
    Section section;
    section.newName = name;
    for (const auto &[k, v] : entries) {
        if (!v.isEmpty())
            section.newValues.append({k, v});
    }
    position = std::clamp(position, 0, count());
    m_sections.insert(position, std::move(section));
    m_modified = true;
    return position;
}

void AliasFile::remove(int section)
{
    m_sections.removeAt(section);
    m_modified = true;
}

void AliasFile::move(int from, int to)
{
    // A target out of range is ignored, so moving the first section up does nothing. from itself
    // must be valid.
    if (from == to || to < 0 || to >= count())
        return;
    m_sections.move(from, to);
    m_modified = true;
}

// Checks only what was edited, so a file that already holds a duplicate or empty name can still be
// saved while that section keeps its name. Gives the first problem in section order, name before
// values.
std::optional<AliasFile::Refusal> AliasFile::refusal(const std::function<QString(const QString &)> &label) const
{
    for (int i = 0; i < count(); ++i) {
        const Section &s = m_sections[i];
        const QString own = name(i);
        if (s.newName || isNew(i)) {
            if (own.isEmpty())
                return Refusal{i, {}, QString::fromUtf8("エリアス名が入力されていません")};
            if (hasLineBreak(own))
                return Refusal{i, {}, QString::fromUtf8("エリアス名に改行を含めることはできません")};
            // The reader trims, so outer blanks would be lost when the file is read back.
            if (rules().trimmed(own) != own) {
                return Refusal{i, {}, QString::fromUtf8("エリアス名 '%1' の先頭と末尾に空白を置くことはできません").arg(own)};
            }
            for (int j = 0; j < count(); ++j) {
                // Untouched sections are compared too, since a new name can clash with one of
                // them.
                if (j != i && sameName(name(j), own)) {
                    return Refusal{i, {},
                                   QString::fromUtf8("エリアス名 '%1' はエリアス '%2' と同じです"
                                                     " (大文字と小文字は区別されません)")
                                       .arg(own, name(j))};
                }
            }
        }
        for (const auto &[key, value] : s.newValues) {
            if (hasLineBreak(value)) {
                return Refusal{i, key, QString::fromUtf8("エリアス '%1' の%2に改行を含めることはできません").arg(own, label(key))};
            }
            if (rules().trimmed(value) != value) {
                return Refusal{i, key,
                               QString::fromUtf8("エリアス '%1' の%2の先頭と末尾に空白を置くことはできません")
                                   .arg(own, label(key))};
            }
        }
    }
    return std::nullopt;
}

// Works on copies and leaves the section as it is, so bytes can be called again after further
// edits.
QList<AliasFile::Line> AliasFile::render(const Section &section) const
{
    if (section.header < 0) {
        QList<Line> lines{{'[' + section.newName->toUtf8() + ']', m_lineEnd}};
        for (const auto &[k, v] : section.newValues)
            lines.append({k.toUtf8() + '=' + v.toUtf8(), m_lineEnd});
        return lines;
    }

    QList<Line> lines = section.lines;
    // Replaces the whole header text but keeps the line's own end.
    if (section.newName)
        lines[section.header].text = '[' + section.newName->toUtf8() + ']';
    // Dropped lines are only marked here; erasing them now would shift the positions held in
    // readEntries.
    QList<bool> dropped(lines.size(), false);
    QList<QByteArray> added;
    for (const auto &[key, value] : section.newValues) {
        // Finds the first line of a repeated key, the one value() reads.
        const auto read = std::find_if(section.readEntries.cbegin(), section.readEntries.cend(),
                                       [&](const ReadEntry &e) { return sameName(e.key, key); });
        if (read == section.readEntries.cend()) {
            if (!value.isEmpty())
                added.append(key.toUtf8() + '=' + value.toUtf8());
        } else if (value.isEmpty()) {
            dropped[read->line] = true;
        } else {
            Line &line = lines[read->line];
            const qsizetype eq = rules().parse(line.text).eq;
            // Keeps the key's spelling and the blanks before the value, so "Driver = A" set to B
            // becomes "Driver = B".
            line.text = line.text.first(valueStart(line.text, eq)) + value.toUtf8();
        }
    }
    // New keys go after the section's last entry, before the blank lines and
    // comments that end its block.
    int after = section.header;
    // Without entries this stays at the header, and new keys go right below it.
    for (const ReadEntry &entry : section.readEntries)
        after = std::max(after, entry.line);
    QList<Line> result;
    for (int i = 0; i < lines.size(); ++i) {
        if (!dropped[i])
            result.append(lines[i]);
        // Holds even when this line was dropped, as the new keys still belong here. The header is
        // never dropped, so result.last() exists.
        if (i == after && !added.isEmpty()) {
            // Without an end, the line would run into the first added key.
            if (result.last().end.isEmpty())
                result.last().end = m_lineEnd;
            for (const QByteArray &text : added)
                result.append({text, m_lineEnd});
            if (i + 1 == lines.size() && lines[i].end.isEmpty())
                result.last().end.clear(); // the file ended without a line end: so it still does
        }
    }
    return result;
}

QByteArray AliasFile::bytes() const
{
    QList<Line> lines = m_preamble;
    bool afterNew = false;
    for (const Section &section : m_sections) {
        const QList<Line> block = render(section);
        // The file's last line may lack an end, and after a move or an insert another block can
        // follow it.
        if (!lines.isEmpty() && lines.last().end.isEmpty())
            lines.last().end = m_lineEnd;
        // A blank line sets a new section apart, as the file's own are.
        const bool isNew = section.header < 0;
        // afterNew gives the block behind a new section its blank line too. Blanks already there
        // are not doubled, and none is put before the very first line.
        if ((isNew || afterNew) && !lines.isEmpty() && !isBlank(lines.last().text) && !isBlank(block.first().text))
            lines.append({{}, m_lineEnd});
        lines.append(block);
        afterNew = isNew;
    }
    // The prefix stays in front whatever the order of the sections, so a byte-order mark remains
    // at the start.
    QByteArray out = m_prefix;
    for (const Line &line : lines)
        out += line.text + line.end;
    return out;
}
