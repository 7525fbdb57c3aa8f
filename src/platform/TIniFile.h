#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// One INI file of the program: CP932 text read and written by the rules of
// the Windows private-profile functions, one access at a time and nothing
// held between two accesses.
//
// - "[name]" starts a section; "key=value" is an entry whose key ends at the
//   first "=". Blanks and tabs around section names, keys and values do not count.
// - Section names and keys match regardless of letter case, compared on the
//   decoded text (so full-width Ａ matches ａ, and a trail byte is no letter).
// - A value is read up to 2047 bytes of the file, never half a character.
// - Every line that a write does not replace or add stays byte for byte.
class TIniFile {
public:
    explicit TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString &FileName() const { return m_fileName; }

    // The key's value, or `defaultValue` when the file, the section or the key is missing.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Replaces the key's value where it stands, or adds the key at the end of
    // its section, creating the section and the file when they are missing.
    // Raises Exception "<file> に書き込めません" when the file cannot be written,
    // or when the section, key or value holds a line break or a character CP932
    // cannot represent; the file is then left as it was.
    void WriteString(const QString &section, const QString &key, const QString &value);

    // Whether `text` can stand in a file as a section name, key or value:
    // representable in CP932 and on one line.
    static bool CanHold(const QString &text);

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
