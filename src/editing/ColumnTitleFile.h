#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The column-title file of a table: CP932 text in the executable's folder, one
// title per line.
namespace ColumnTitleFile {

// Whether an engine name can name a title file directly in the executable's
// folder. A name holding "/" or NUL, or being "." or "..", would reach another
// folder (or no file at all) and has no title file.
bool isPlainFileName(const QString &engineName);

// Splits raw bytes into lines: CR ends a line and an LF right after it belongs
// to that end; a lone LF is an ordinary character; 0x1A ends the text; a final
// line end starts no further line. Each line is then decoded from CP932. Line
// ends are found in the bytes, before a lead byte can take one as its trail.
QStringList splitLines(const QByteArray &bytes);

// Reads the whole file and splits it. A file that cannot be opened or read,
// is no regular file (a FIFO, a device) or is larger than 16 MiB raises
// EInOutError with the platform's text for the failure.
QStringList readLines(const QString &path);

} // namespace ColumnTitleFile
