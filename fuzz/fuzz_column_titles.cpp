// The column-title line splitter against any bytes: one title per line end
// found in the raw bytes before the first 0x1A, and no line end inside a title.
#include "FuzzSupport.h"
#include "editing/ColumnTitleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = ColumnTitleFile::splitLines(bytes);

    QByteArray text = bytes;
    if (const qsizetype end = text.indexOf('\x1A'); end >= 0)
        text.truncate(end);
    // CR ends a line, an LF right after it belongs to that end, and a final
    // line end starts no further line.
    qsizetype expected = text.count('\r');
    const qsizetype lastCr = text.lastIndexOf('\r');
    const QByteArray tail = text.mid(lastCr + 1);
    if (lastCr < 0 ? !text.isEmpty() : !(tail.isEmpty() || (tail == "\n")))
        ++expected;
    if (lines.size() != expected)
        fuzz::fail("one title per line", QStringLiteral("%1 lines for %2, expected %3")
                                              .arg(lines.size())
                                              .arg(QString::fromLatin1(bytes.toHex(' ')))
                                              .arg(expected));
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\r')))
            fuzz::fail("no line end inside a title", fuzz::shown(line));
    }
    return 0;
}
