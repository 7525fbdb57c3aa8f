// quorvel_readers_bench: the program's file readers and writers on big files,
// each at two sizes ten times apart, so that linear time shows as a tenfold
// figure. Beside each, raw_ms: reading the same file's bytes and finding its
// line ends as many times as the case reads it, and for writes also writing
// the bytes back as a write does (the floor any reader or writer pays).
//
//   build/bench/quorvel_readers_bench [--repeat N]
//
// One JSON line per case and size: {"case": ..., "size": ..., "ms": ..., "raw_ms": ..., "ms_per_1000": ...}
#include "Measure.h"

#include "editing/ColumnTitleFile.h"
#include "engine/AliasRegistry.h"
#include "platform/RegularFile.h"
#include "platform/TIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The fourteen keys of the settings file, as start-up reads them and the close writes them.
const QStringList kSettingsKeys{
    QStringLiteral("Top"),          QStringLiteral("Left"),          QStringLiteral("Height"),
    QStringLiteral("Width"),        QStringLiteral("PanelWidth"),    QStringLiteral("FontName"),
    QStringLiteral("FontSize"),     QStringLiteral("FontColor"),     QStringLiteral("FontBold"),
    QStringLiteral("FontItalic"),   QStringLiteral("FontUnderline"), QStringLiteral("FontStrikeOut"),
    QStringLiteral("DefToolBar"),   QStringLiteral("FontToolBar")};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray settingsFile()
{
    QByteArray bytes("[MainForm]\r\n");
    for (const QString &key : kSettingsKeys)
        bytes += key.toLatin1() + "=1\r\n";
    return bytes;
}

// Other programs' sections first, so every access walks past them.
QByteArray settingsAfterSections(int sections)
{
    QByteArray bytes;
    for (int i = 0; i < sections; ++i)
        bytes += "[Other" + QByteArray::number(i) + "]\r\nkey=value " + QByteArray::number(i) + "\r\n";
    return bytes + settingsFile();
}

QByteArray settingsWithLongLine(int megabytes)
{
    return "[Foreign]\r\nlong=" + QByteArray(megabytes * 1024 * 1024, 'x') + "\r\n" + settingsFile();
}

QByteArray aliasFile(int sections)
{
    QByteArray bytes;
    for (int i = 0; i < sections; ++i)
        bytes += "[Alias" + QByteArray::number(i) + "]\nDriver=SQLITE\nDatabase=db" + QByteArray::number(i) + ".db\n";
    return bytes;
}

QByteArray titleLines(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "\x97\xF1" + QByteArray::number(i) + "\r\n"; // 列<n>
    return bytes;
}

// The floor: read the file and find its line ends, `times` times.
void rawRead(const QString &path, int times)
{
    for (int i = 0; i < times; ++i) {
        const QByteArray bytes = RegularFile::read(path).bytes;
        volatile qsizetype lines = bytes.count('\n');
        (void)lines;
    }
}

// The floor of a write: read the file and write its bytes back, `times` times.
void rawRewrite(const QString &path, int times)
{
    for (int i = 0; i < times; ++i) {
        const QByteArray bytes = RegularFile::read(path).bytes;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qFatal("cannot write %s", qPrintable(path));
    }
}

void print(const char *name, int size, double ms, double rawMs)
{
    std::printf("{\"case\": \"%s\", \"size\": %d, \"ms\": %.3f, \"raw_ms\": %.3f, \"ms_per_1000\": %.4f}\n", name, size,
                ms, rawMs, ms / size * 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int repeat = 5;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--repeat")); i >= 0 && i + 1 < args.size())
        repeat = args.at(i + 1).toInt();

    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("Quorvel.ini"));
    const QString aliases = folder.filePath(QStringLiteral("aliases.ini"));
    const QString titles = folder.filePath(QStringLiteral("t.txt"));
    const auto readSettings = [&] {
        TIniFile file(ini);
        for (const QString &key : kSettingsKeys)
            file.ReadString(QStringLiteral("MainForm"), key, QString());
    };
    const auto writeSettings = [&] {
        TIniFile file(ini);
        for (const QString &key : kSettingsKeys)
            file.WriteString(QStringLiteral("MainForm"), key, QStringLiteral("2"));
    };
    const int keys = int(kSettingsKeys.size());

    // Quorvel.ini behind other sections: start-up's fourteen reads, the close's fourteen writes.
    for (int sections : {10000, 100000}) {
        const QByteArray bytes = settingsAfterSections(sections);
        writeFile(ini, bytes);
        print("settings_read_after_sections", sections, Measure::medianMs(repeat, readSettings),
              Measure::medianMs(repeat, [&] { rawRead(ini, keys); }));
        print("settings_write_after_sections", sections,
              Measure::medianMs(repeat, writeSettings, [&] { writeFile(ini, bytes); }),
              Measure::medianMs(repeat, [&] { rawRewrite(ini, keys); }));
    }

    // Quorvel.ini holding one long foreign line (size in MB).
    for (int megabytes : {1, 10}) {
        const QByteArray bytes = settingsWithLongLine(megabytes);
        writeFile(ini, bytes);
        print("settings_read_long_line_mb", megabytes, Measure::medianMs(repeat, readSettings),
              Measure::medianMs(repeat, [&] { rawRead(ini, keys); }));
        print("settings_write_long_line_mb", megabytes,
              Measure::medianMs(repeat, writeSettings, [&] { writeFile(ini, bytes); }),
              Measure::medianMs(repeat, [&] { rawRewrite(ini, keys); }));
    }

    // aliases.ini with many sections: the alias list as start-up loads it.
    for (int sections : {10000, 100000}) {
        writeFile(aliases, aliasFile(sections));
        print("aliases_load_sections", sections, Measure::medianMs(repeat, [&] {
                  AliasRegistry registry(aliases);
                  registry.load();
              }),
              Measure::medianMs(repeat, [&] { rawRead(aliases, 1); }));
    }

    // A column-title file of many lines, and of one long line (size in MB).
    for (int lines : {10000, 100000}) {
        writeFile(titles, titleLines(lines));
        print("titles_read_lines", lines, Measure::medianMs(repeat, [&] { ColumnTitleFile::readLines(titles); }),
              Measure::medianMs(repeat, [&] { rawRead(titles, 1); }));
    }
    for (int megabytes : {1, 10}) {
        writeFile(titles, QByteArray(megabytes * 1024 * 1024, 'x'));
        print("titles_read_long_line_mb", megabytes,
              Measure::medianMs(repeat, [&] { ColumnTitleFile::readLines(titles); }),
              Measure::medianMs(repeat, [&] { rawRead(titles, 1); }));
    }
    return 0;
}
