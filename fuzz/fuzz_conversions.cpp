// StrToInt and StringToColor against any text: a number or EConvertError,
// plain decimal text read as the number it spells, and every number and colour
// written by IntToStr/ColorToString read back as itself.
#include "FuzzSupport.h"
#include "platform/Conversions.h"
#include "platform/Exceptions.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QRegularExpression>
#include <limits>
#include <optional>

namespace {

// Turns EConvertError into an empty optional, which compares unequal to every number, so the
// checks below treat a refusal as a mismatch. Any other exception escapes and ends the run.
std::optional<int> strToInt(const QString &text)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// Catches only EConvertError, as strToInt does.
std::optional<TColor> stringToColor(const QString &text)
{
    try {
        return StringToColor(text);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The order and types of these reads decide how input bytes map to values; changing them gives
    // saved inputs another meaning.
    FuzzedDataProvider input(data, size);
    const int number = input.ConsumeIntegral<int>();
    const bool utf8 = input.ConsumeBool();
    const std::string raw = input.ConsumeRemainingBytesAsString();
    // Latin-1 maps each byte to one character, while UTF-8 can reach characters beyond U+00FF.
    const QString text = utf8 ? QString::fromUtf8(raw.data(), qsizetype(raw.size()))
                              : QString::fromLatin1(raw.data(), qsizetype(raw.size()));

    if (strToInt(IntToStr(number)) != number)
        fuzz::fail("IntToStr reads back", QString::number(number));
    if (stringToColor(ColorToString(number)) != number)
        fuzz::fail("ColorToString reads back", ColorToString(number));

    const std::optional<int> parsed = strToInt(text);
    // Thirty digits go well past 64 bits, so overflow is tried too.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]{1,30}")));
    if (decimal.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong wide = text.toLongLong(&ok); // false beyond 64 bits as well
        const bool fits = ok && wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max();
        // A number in int range must be read exactly, and one outside it must be refused:
        // 2147483648 parses as wide but does not fit, so parsed has to be empty.
        if (fits ? parsed != int(wide) : parsed.has_value())
            fuzz::fail("decimal text reads as its number",
                       QStringLiteral("%1 read as %2").arg(fuzz::shown(text),
                                                           parsed ? QString::number(*parsed) : QStringLiteral("error")));
    }
    // Also covers accepted text that the decimal pattern does not match.
    if (parsed && strToInt(IntToStr(*parsed)) != parsed)
        fuzz::fail("a number read reads back", fuzz::shown(text));

    // Refused text is no failure here.
    if (const std::optional<TColor> colour = stringToColor(text)) {
        if (stringToColor(ColorToString(*colour)) != colour)
            fuzz::fail("a colour read reads back", fuzz::shown(text));
    }
    return 0;
}
