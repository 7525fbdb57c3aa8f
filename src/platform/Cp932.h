#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Windows code page 932, the Japanese code page of every file the program
// itself reads or writes, as Windows' own table has it.
//
// - Bytes below 0x80 are themselves; 0xA1-0xDF are half-width katakana.
// - 0x80, 0xA0 and 0xFD-0xFF decode to U+0080 and U+F8F0-U+F8F3 and encode back.
// - A lead byte (0x81-0x9F, 0xE0-0xFC) takes the next byte with it: with a
//   trail byte (0x40-0x7E, 0x80-0xFC) it forms one character. A pair without
//   a character, or whose second byte is no trail byte, decodes to U+30FB,
//   which encodes as 0x81 0x45: these are the only bytes that do not
//   round-trip. A lead byte at the end or before a NUL decodes to nothing.
//   (Readers find line ends and "=" in the bytes before decoding, so a lead
//   byte never takes one of those.)
namespace Cp932 {

QString decode(QByteArrayView bytes);
// nullopt when the text holds a character CP932 cannot represent.
std::optional<QByteArray> encode(const QString &text);
// As Windows converts text to the code page: each character CP932 cannot
// represent (a surrogate pair being one character) becomes "?", so such text
// decodes back different.
QByteArray encodeSubstituting(const QString &text);

bool isLeadByte(char byte);

} // namespace Cp932
