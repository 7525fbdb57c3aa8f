#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

// The alias file as the manager edits it: the bytes it was read from and the
// edits made since. Writing it back rewrites only the lines an edit touches;
// every other byte (comments, blank lines, unknown keys, untouched sections,
// line ends, a byte-order mark) is copied as it was read.
//
// A section's block is its header, the comment lines directly above it (they
// describe it, so they move and go with it) and every line up to the next
// block. Lines before the first block stay at the top.
class AliasFile {
public:
    using Entries = QList<QPair<QString, QString>>;

    AliasFile() = default; // no file: no section, nothing to keep
    explicit AliasFile(QByteArray bytes);

    // The bytes the document was read from.
    const QByteArray &original() const { return m_original; }

    int count() const { return int(m_sections.size()); }
    QString name(int section) const;
    // The first key equal to `key` regardless of letter case, edits included.
    QString value(int section, const QString &key) const;
    Entries entries(int section) const;
    bool isNew(int section) const { return m_sections[section].header < 0; }
    // The engine ignores the section: its name is empty, or an earlier section
    // holds the name regardless of letter case.
    bool isShadowed(int section) const;

    void setName(int section, const QString &name);
    // An empty value removes the key's line.
    void setValue(int section, const QString &key, const QString &value);
    // A new section at `position`; returns its index.
    int insert(int position, const QString &name, const Entries &entries);
    void remove(int section);
    void move(int from, int to);
    bool isModified() const { return m_modified; }

    struct Refusal {
        int section = -1;
        QString key; // empty: the section's name
        QString message;
    };
    // Why the edits cannot be written, naming the field with `label` (given a
    // key); nullopt when they can.
    std::optional<Refusal> refusal(const std::function<QString(const QString &key)> &label) const;

    QByteArray bytes() const;

private:
    struct Line {
        QByteArray text;
        QByteArray end; // empty only for a last line without a line end
    };
    struct ReadEntry {
        QString key;
        QString value;
        int line;
    };
    struct Section {
        QList<Line> lines;
        int header = -1; // index into lines; -1 for a section not in the file
        QString readName;
        QList<ReadEntry> readEntries;
        std::optional<QString> newName;
        Entries newValues; // keys set since reading, in the order first set
    };

    QList<Line> render(const Section &section) const;

    QByteArray m_original;
    QByteArray m_prefix; // byte-order marks
    QList<Line> m_preamble;
    QList<Section> m_sections;
    QByteArray m_lineEnd = "\n";
    bool m_modified = false;
};
