#include "engine/IniReader.h"

QString IniSection::value(const QString &key) const
{
    for (const auto &entry : entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

bool IniSection::contains(const QString &key) const
{
    for (const auto &entry : entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<IniSection> parseIni(const QByteArray &utf8)
{
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);

    QList<IniSection> sections;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView raw : lines) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            const QStringView name = close > 0 ? line.sliced(1, close - 1) : line.sliced(1);
            sections.append(IniSection{name.trimmed().toString(), {}});
            continue;
        }
        if (sections.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        sections.last().entries.append({line.first(equals).trimmed().toString(),
                                        line.sliced(equals + 1).trimmed().toString()});
    }
    return sections;
}
