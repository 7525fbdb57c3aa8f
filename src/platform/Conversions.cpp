/*
 * Turns the settings' text into 32-bit integers and colours, and back. StringToColor tries the
 * name table first and hands everything else to StrToInt, while ColorToString searches the same
 * table by value and falls back to a "$" form that StrToInt can read. The parser reports bad text
 * with an empty optional, and StrToInt alone turns that into an exception, so both readers fail
 * with the same message.
 */
#include "platform/Conversions.h"

#include "platform/Exceptions.h"

#include <array>
#include <optional>

namespace {

struct ColorIdent {
    quint32 value;
    const char *name;
};

// Fixed colours are 0x00BBGGRR; system colours carry the top bit and their index.
constexpr std::array<ColorIdent, 42> kColorIdents{{
    {0x000000, "clBlack"},       {0x000080, "clMaroon"},      {0x008000, "clGreen"},
    {0x008080, "clOlive"},       {0x800000, "clNavy"},        {0x800080, "clPurple"},
    {0x808000, "clTeal"},        {0x808080, "clGray"},        {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},         {0x00FF00, "clLime"},        {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},        {0xFF00FF, "clFuchsia"},     {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0x80000000, "clScrollBar"}, {0x80000001, "clBackground"}, {0x80000002, "clActiveCaption"},
    {0x80000003, "clInactiveCaption"}, {0x80000004, "clMenu"}, {0x80000005, "clWindow"},
    {0x80000006, "clWindowFrame"}, {0x80000007, "clMenuText"}, {0x80000008, "clWindowText"},
    {0x80000009, "clCaptionText"}, {0x8000000A, "clActiveBorder"}, {0x8000000B, "clInactiveBorder"},
    {0x8000000C, "clAppWorkSpace"}, {0x8000000D, "clHighlight"}, {0x8000000E, "clHighlightText"},
    {0x8000000F, "clBtnFace"},   {0x80000010, "clBtnShadow"}, {0x80000011, "clGrayText"},
    {0x80000012, "clBtnText"},   {0x80000013, "clInactiveCaptionText"}, {0x80000014, "clBtnHighlight"},
    {0x80000015, "cl3DDkShadow"}, {0x80000016, "cl3DLight"},  {0x80000017, "clInfoText"},
    {0x80000018, "clInfoBk"},    {0x1FFFFFFF, "clNone"},
}};

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Only ASCII letters fold: "clBlac\u212A" (Kelvin sign) is no identifier.
bool sameAsciiText(const QString &text, const char *ident)
{
    // The text's size is checked before each access, so a text shorter than the name is a
    // mismatch, not an overrun.
    qsizetype i = 0;
    for (; ident[i]; ++i) {
        if (i >= text.size() || asciiLower(text[i].unicode()) != asciiLower(char16_t(ident[i])))
            return false;
    }
    // Refuses a longer text: "clRedX" agrees with all five letters of "clRed" but has six.
    return i == text.size();
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<qint32> parseInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Skips spaces alone: a tab, or a blank after the number, fails later as a non-digit.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    // The sign comes before the prefix, so "-$10" is -16 and "$-10" is refused.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // "", "-", "$" and "0x" all end here, with no digit left to read.
    if (i >= n)
        return std::nullopt;

    // The limit check after each digit keeps the value within 32 bits before the next
    // multiplication, so 64 bits cannot overflow however long the text is.
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const int digit = hex ? hexDigit(c) : ((c >= u'0' && c <= u'9') ? c - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + quint64(digit);
        // A hexadecimal value is a 32-bit pattern; a decimal one must fit signed.
        const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
        if (value > limit)
            return std::nullopt;
    }
    const quint32 bits = quint32(value);
    // Negating unsigned avoids signed overflow for "-2147483648", whose bits 0x80000000 negate to
    // themselves. "$FFFFFFFF" comes out as -1.
    return qint32(negative ? quint32(0u - bits) : bits);
}

} // namespace

int StrToInt(const QString &text)
{
    if (const auto value = parseInt(text))
        return *value;
    throw EConvertError(QString::fromUtf8("'%1' は整数ではありません").arg(text));
}

QString IntToStr(int value)
{
    return QString::number(value);
}

TColor StringToColor(const QString &text)
{
    for (const ColorIdent &ident : kColorIdents) {
        if (sameAsciiText(text, ident.name))
            return TColor(ident.value);
    }
    return StrToInt(text);
}

QString ColorToString(TColor color)
{
    for (const ColorIdent &ident : kColorIdents) {
        if (TColor(ident.value) == color)
            return QLatin1String(ident.name);
    }
    // The unsigned cast keeps a colour with the top bit set from printing a minus sign. 0x00ABCDEF
    // gives "$00ABCDEF".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}
