#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Windows Japanese code page of every file the program itself reads or writes.
namespace Cp932 {

// Invalid bytes decode to U+001A (the codec's substitute), as the platform did.
QString decode(const QByteArray &bytes);
// nullopt when the text holds a character CP932 cannot represent: such text
// must never be written as substitute bytes.
std::optional<QByteArray> encode(const QString &text);
// Byte length of text once encoded (unrepresentable characters count as one byte).
qsizetype byteLength(const QString &text);

} // namespace Cp932
