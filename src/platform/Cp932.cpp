/*
 * Converts between CP932 bytes and UTF-16, with arithmetic for single bytes and tables for pairs.
 * Decoding indexes one table by lead and trail byte; encoding tries the single-byte ranges first,
 * then searches a second table by character. Both public encoders share encodeInto and differ in
 * what an unmapped character does. Nothing is kept between calls, so a pair must not be split
 * across two of them.
 */
#include "platform/Cp932.h"

#include "platform/Cp932Table.h"

#include <algorithm>

namespace Cp932 {
namespace {

constexpr char16_t kUnassigned = 0x30FB;
constexpr char16_t kPrivateUseA0 = 0xF8F0; // then 0xFD, 0xFE, 0xFF

bool isTrailByte(unsigned char b)
{
    // 0x7F is no trail byte, yet the index in decode() does not skip it, so it still takes up a
    // column of the table.
    return b >= Cp932Table::kTrailFirst && b <= Cp932Table::kTrailLast && b != 0x7F;
}

int leadIndex(unsigned char b)
{
    // Closes the gap between the two lead ranges: 0x9F gives 30, 0xE0 gives 31 and 0xFC gives 59.
    // The argument must be a lead byte.
    return b <= 0x9F ? b - 0x81 : b - 0xE0 + (0x9F - 0x81 + 1);
}

// Any byte but a lead byte.
char16_t singleByte(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b == 0x80)
        return 0x80;
    if (b == 0xA0)
        return kPrivateUseA0;
    if (b >= 0xA1 && b <= 0xDF)
        return char16_t(0xFF61 + (b - 0xA1));
    return char16_t(kPrivateUseA0 + 1 + (b - 0xFD));
}

// The bytes of one UTF-16 unit: one byte, a pair (lead in the high half), or -1.
int encodeUnit(char16_t c)
{
    if (c < 0x80 || c == 0x80)
        return c;
    if (c >= 0xFF61 && c <= 0xFF9F)
        return 0xA1 + (c - 0xFF61);
    if (c == kPrivateUseA0)
        return 0xA0;
    if (c >= kPrivateUseA0 + 1 && c <= kPrivateUseA0 + 3)
        return 0xFD + (c - kPrivateUseA0 - 1);
    const auto *begin = Cp932Table::kEncodings;
    const auto *end = begin + Cp932Table::kEncodingCount;
    // The binary search needs kEncodings sorted by character. It may stop at a greater one, hence
    // the equality test below.
    const auto *found = std::lower_bound(begin, end, c, [](const Cp932Table::Encoding &e, char16_t x) {
        return e.character < x;
    });
    if (found == end || found->character != c)
        return -1;
    return found->pair;
}

// Appends the text's bytes. A character CP932 lacks becomes "?" when
// `substitute` is set; otherwise it ends the encoding with false.
bool encodeInto(const QString &text, bool substitute, QByteArray &bytes)
{
    bytes.reserve(bytes.size() + text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = encodeUnit(text[i].unicode());
        if (code < 0) {
            if (!substitute)
                return false;
            // A surrogate pair yields one "?", so its low half is skipped.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            bytes.append('?');
        } else {
            if (code > 0xFF)
                bytes.append(char(code >> 8));
            bytes.append(char(code & 0xFF));
        }
    }
    return true;
}

} // namespace

bool isLeadByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

QString decode(QByteArrayView bytes)
{
    // Each byte yields at most one unit, so this size is enough; the unused tail is cut off at the
    // end.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!isLeadByte(char(b))) {
            out[n++] = singleByte(b);
            continue;
        }
        // A NUL is not consumed here: the next turn decodes it by itself.
        if (i + 1 == bytes.size() || bytes[i + 1] == '\0')
            continue;
        // The second byte is taken even when it is no trail byte: 0x81 0x20 becomes one U+30FB and
        // no space.
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        out[n++] = isTrailByte(trail)
                       ? Cp932Table::kPairs[leadIndex(b) * Cp932Table::kTrailCount + (trail - Cp932Table::kTrailFirst)]
                       : kUnassigned;
    }
    text.truncate(n);
    return text;
}

std::optional<QByteArray> encode(const QString &text)
{
    QByteArray bytes;
    if (!encodeInto(text, false, bytes))
        return std::nullopt;
    return bytes;
}

QByteArray encodeSubstituting(const QString &text)
{
    QByteArray bytes;
    encodeInto(text, true, bytes);
    return bytes;
}

} // namespace Cp932
