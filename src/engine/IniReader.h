#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A small reader for UTF-8 INI text that keeps sections and keys in file order
// (QSettings sorts them, and the alias list must keep the administrator's order).
struct IniSection {
    QString name;
    QList<QPair<QString, QString>> entries; // key, value in file order

    // The value of the first key equal to `key` regardless of letter case.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
};

// Lines starting with ';' or '#' are comments; a value runs to the end of its
// line (surrounding blanks trimmed); keys outside any section are ignored.
QList<IniSection> parseIni(const QByteArray &utf8);
