#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// One INI file of the program: CP932 text read and written by the rules of
// the Windows private-profile functions, one access at a time and nothing
// held between two accesses.
//
// - A line ends at CR LF, CR or LF. A UTF-8 byte-order mark at the start is
//   skipped (and kept by writes).
// - "[name]" starts a section (the name runs to the last "]"); "key=value" is
//   an entry whose key ends at the first "=". Blanks, tabs, vertical tabs,
//   form feeds and 0x1A around section names, keys and values do not count;
//   a NUL ends a section name, a key or a value. 0x1A does not end the file.
// - Section names and keys match regardless of letter case, compared on the
//   decoded text (so full-width Ａ matches ａ, and a trail byte is no letter).
// - Quotes around a value are part of the value.
// - A value is read up to 2047 bytes of the file, never half a character.
// - Every line that a write does not replace or add stays byte for byte; new
//   lines end as the file's first line does (CR LF in a new file).
class TIniFile {
public:
    explicit TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString &FileName() const { return m_fileName; }

    // The key's value, or `defaultValue` when the file, the section or the key
    // is missing. A file that is no regular file, or is over 16 MiB, is missing.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Replaces the key's value where it stands, or adds the key at the end of
    // its section, creating the section and the file when they are missing.
    // The value is written as the Windows functions write it: each character
    // CP932 lacks becomes "?", so such a value reads back different.
    // Raises Exception "<file> に書き込めません" when the file cannot be written
    // or is no regular file, would grow past 16 MiB (a read would then find
    // it missing), when the section or key would not read back as itself (see
    // CanHoldSection, CanHoldKey), or when the value would not read back as
    // written (a line break, a NUL, more than 2047 bytes); the file is then
    // left byte for byte as it was, also when the disk fills up or the write
    // fails part way. Blanks around the three are dropped, as a read would
    // drop them.
    void WriteString(const QString &section, const QString &key, const QString &value);

    // A section name, key or value as a read sees it: the blanks around it
    // dropped.
    static QString Trimmed(const QString &text);

    // Whether `text` can stand in a file at all: representable in CP932, on
    // one line and without NUL.
    static bool CanHold(const QString &text);
    // Whether a written section name, key or value reads back as itself (once
    // trimmed of blanks): each one CanHold; a key holds no "=" and does not
    // start with "["; a value fits in 2047 bytes. A value that fails only for
    // characters CP932 lacks is still written, with "?" for each of them.
    static bool CanHoldSection(const QString &section);
    static bool CanHoldKey(const QString &key);
    static bool CanHoldValue(const QString &value);

    // Many keys of one section in one pass over the file. ReadStrings gives, for
    // each key, what ReadString would give; WriteStrings leaves exactly the bytes
    // that WriteString called for each entry in order would leave (a later entry
    // of an equal key wins), but writes the file once. When any entry cannot be
    // held, or the file cannot be written, it raises WriteString's error and
    // leaves the file as it was.
    QStringList ReadStrings(const QString &section, const QStringList &keys, const QString &defaultValue) const;
    void WriteStrings(const QString &section, const QList<std::pair<QString, QString>> &entries);

private:
    QString m_fileName;
};
