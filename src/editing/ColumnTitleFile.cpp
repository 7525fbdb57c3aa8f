/*
 * Reads a table's column titles as CP932 lines and reports a failed read as an EInOutError.
 * readLines fetches the whole file and hands its bytes to splitLines, which cuts them first and
 * decodes each piece on its own.
 */
#include "editing/ColumnTitleFile.h"

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/RegularFile.h"

#include <cerrno>

namespace ColumnTitleFile {

bool isPlainFileName(const QString &engineName)
{
    return !engineName.contains(QLatin1Char('/')) && !engineName.contains(QChar(u'\0'))
           && engineName != QLatin1String(".") && engineName != QLatin1String("..");
}

QStringList splitLines(const QByteArray &bytes)
{
    QByteArrayView text(bytes);
    // The text is cut at 0x1A before any line is looked for, so nothing after it can yield a
    // title.
    const qsizetype endOfText = text.indexOf('\x1A');
    if (endOfText >= 0)
        text = text.first(endOfText);
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype cr = text.indexOf('\r', pos);
        if (cr < 0) {
            lines << Cp932::decode(text.sliced(pos).toByteArray());
            break;
        }
        lines << Cp932::decode(text.sliced(pos, cr - pos).toByteArray());
        pos = cr + 1;
        // The bounds test covers a CR as the last byte. "A", CR, LF, LF, "B" gives two lines, the
        // second starting with the lone LF.
        if (pos < text.size() && text.at(pos) == '\n')
            ++pos;
    }
    return lines;
}

namespace {

// The error number travels with each message, so a handler can still tell apart failures that
// share a text, such as EACCES and EPERM.
[[noreturn]] void raiseInOutError(int error)
{
    switch (error) {
    case ENOENT:
        throw EInOutError(QString::fromUtf8("ファイルが見つかりません"), error);
    case ENOTDIR:
        throw EInOutError(QString::fromUtf8("パスが見つかりません"), error);
    case EACCES:
    case EPERM:
        throw EInOutError(QString::fromUtf8("アクセスが拒否されました"), error);
    case EMFILE:
    case ENFILE:
        throw EInOutError(QString::fromUtf8("開いているファイルが多すぎます"), error);
    default:
        throw EInOutError(QString::fromUtf8("I/O エラー (%1)").arg(error), error);
    }
}

} // namespace

QStringList readLines(const QString &path)
{
    const RegularFile::Result file = RegularFile::read(path);
    if (!file.ok())
        raiseInOutError(file.error);
    return splitLines(file.bytes);
}

} // namespace ColumnTitleFile
