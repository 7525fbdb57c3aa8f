// TIniFile against any file bytes and any section, key and value:
//  - a write that succeeds reads back (blanks around the value do not count);
//  - a write changes no other key's value;
//  - a refused write leaves the file byte for byte as it was.
#include "FuzzSupport.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/TIniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QPair>

namespace {

const QString kAbsent = QStringLiteral("\x01<absent>");

bool isBlank(QChar c)
{
    // What either reading of "blank" may trim: space and tab, and the control
    // characters Windows also trims.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
           || c == QChar(0x1A);
}

QString stripBlanks(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool sameName(const QString &a, const QString &b)
{
    return stripBlanks(a).compare(stripBlanks(b), Qt::CaseInsensitive) == 0;
}

// The section and key names a reader of the file may see, in file order.
QList<QPair<QString, QString>> namesIn(const QByteArray &bytes)
{
    QList<QPair<QString, QString>> names;
    QString section;
    QByteArray normalised = bytes;
    normalised.replace("\r\n", "\n").replace('\r', '\n');
    for (const QByteArray &raw : normalised.split('\n')) {
        const QString line = stripBlanks(Cp932::decode(raw));
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            section = line.mid(1, close < 0 ? -1 : close - 1);
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            names.append({section, line.left(eq)});
            if (names.size() >= 32)
                break;
        }
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool targetExisting = input.ConsumeBool();
    QString section = Cp932::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(48)));
    QString key = Cp932::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(48)));
    const QString value = Cp932::decode(QByteArray::fromStdString(input.ConsumeRandomLengthString(400)));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray before = QByteArray::fromStdString(rest);

    const QString path = fuzz::scratchFolder() + QStringLiteral("/fuzz.ini");
    fuzz::writeFile(path, before);
    TIniFile ini(path);

    const QList<QPair<QString, QString>> names = namesIn(before);
    if (targetExisting && !names.isEmpty()) {
        const auto &pick = names.at(int(section.size() + key.size()) % names.size());
        section = pick.first;
        key = pick.second;
    }
    QStringList valuesBefore;
    for (const auto &name : names)
        valuesBefore << ini.ReadString(name.first, name.second, kAbsent);

    try {
        ini.WriteString(section, key, value);
    } catch (const Exception &) {
        const QByteArray after = fuzz::readFile(path);
        if (after != before)
            fuzz::fail("a refused write leaves the file as it was",
                       QStringLiteral("before %1\nafter  %2").arg(QString::fromLatin1(before.toHex(' ')),
                                                                  QString::fromLatin1(after.toHex(' '))));
        return 0;
    }

    // Other keys first: a line that reads back as something else often shadows one.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto &name = names.at(i);
        if (sameName(name.first, section) && sameName(name.second, key))
            continue;
        const QString now = ini.ReadString(name.first, name.second, kAbsent);
        if (now != valuesBefore.at(i))
            fuzz::fail("a write changes no other key",
                       QStringLiteral("writing [%1] %2 = %3 changed [%4] %5 from %6 to %7")
                           .arg(fuzz::shown(section), fuzz::shown(key), fuzz::shown(value), fuzz::shown(name.first),
                                fuzz::shown(name.second), fuzz::shown(valuesBefore.at(i)), fuzz::shown(now)));
    }

    const QString readBack = ini.ReadString(section, key, kAbsent);
    if (stripBlanks(readBack) != stripBlanks(value))
        fuzz::fail("a written value reads back",
                   QStringLiteral("[%1] %2 = %3 read back as %4\nfile %5")
                       .arg(fuzz::shown(section), fuzz::shown(key), fuzz::shown(value), fuzz::shown(readBack),
                            QString::fromLatin1(fuzz::readFile(path).toHex(' '))));
    return 0;
}
