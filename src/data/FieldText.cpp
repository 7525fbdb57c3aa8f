/*
 * Turns field values into text and text back into values. format() looks first at how a value is
 * held (null, long, bytes, real) and only then at the column's kind, and display() shortens that
 * text to what fits a cell. parse() goes the other way: it yields a value of the kind, a NULL
 * where blank text means one, or an EConvertError, and it hands text for columns with a cast type
 * on to the engine. toParameter() gives a NULL the type of its column for binding. Nothing here
 * keeps state between calls.
 */
#include "data/FieldText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/LongValue.h"
#include "engine/TableSchema.h"
#include "platform/Exceptions.h"

namespace FieldText {

namespace {

QString formatDouble(double number)
{
    // 32 characters are enough: the longest result is a sign, 17 digits, a point and an exponent
    // such as e-308, 24 in all.
    char digits[32];
    // A length of 0 means NaN or an infinity, which QString::number below spells out.
    if (const int length = formatReal(number, digits))
        return QString::fromLatin1(digits, length);
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString formatFloat(const QVariant &value)
{
    // Text is passed through before any conversion, because going through a double would round
    // digits beyond its precision.
    if (value.typeId() == QMetaType::QString)
        return value.toString(); // exact decimal digits as the engine gave them
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    return formatDouble(number);
}

// NaN and the infinities as the engines and QString::number spell them.
std::optional<double> nonFinite(const QString &text)
{
    // Lower case and a split-off sign let one comparison serve "INF", "+inf" and "-Infinity". The
    // sign counts for the infinities only; a signed "nan" gives the same NaN as a plain one.
    QString word = text.toLower();
    double sign = 1;
    if (word.startsWith(u'-') || word.startsWith(u'+')) {
        sign = word.startsWith(u'-') ? -1 : 1;
        word = word.mid(1);
    }
    if (word == QStringLiteral("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (word == QStringLiteral("inf") || word == QStringLiteral("infinity"))
        return sign * std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// A number of the plain form -?d+(.d+)?([eE][+-]?d+)?, which the C locale
// reads alike, parsed without the locale's general machinery (an import
// reads millions). `ok` false: not of that form, or out of range.
double plainDecimal(QStringView text, bool &ok)
{
    ok = false;
    char digits[64];
    // Text of 64 or more characters is left to the caller's slower parser, so the copy below can't
    // overrun the buffer.
    if (text.size() >= qsizetype(sizeof digits))
        return 0;
    qsizetype at = 0;
    // Moves `at` past a run of digits and is false when there is none, which is how "-", "1." and
    // "1e" are refused.
    const auto digitRun = [&] {
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        return at > start;
    };
    if (at < text.size() && text[at] == u'-')
        ++at;
    if (!digitRun())
        return 0;
    if (at < text.size() && text[at] == u'.') {
        ++at;
        if (!digitRun())
            return 0;
    }
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        if (!digitRun())
            return 0;
    }
    // Anything left over, such as a unit or a second point, makes the text not plain.
    if (at != text.size())
        return 0;
    // Narrowing loses nothing: the checks above let only ASCII digits, signs, points and e or E
    // through.
    for (qsizetype i = 0; i < text.size(); ++i)
        digits[i] = char(text[i].unicode());
    double value = 0;
    // from_chars needs no terminator and ignores the locale. It reports a number outside the range
    // of a double in `ec`, which leaves `ok` false.
    const auto result = std::from_chars(digits, digits + text.size(), value);
    ok = result.ec == std::errc() && result.ptr == digits + text.size();
    return value;
}

// Keeps an integer such as 2 in a boolean column from reading as True. Text never passes, not even
// "1".
bool isZeroOrOne(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong() == 0 || value.toLongLong() == 1;
    default:
        return false;
    }
}

QString groupedDigits(qint64 number)
{
    QString digits = QString::number(number);
    // Works from the right so that earlier insertions don't move later places: 1234567 becomes
    // 1234,567 and then 1,234,567. A negative number stops one place sooner, so -123 doesn't turn
    // into -,123.
    for (qsizetype at = digits.size() - 3; at > (number < 0 ? 1 : 0); at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString formatDateTime(const QDateTime &value)
{
    // Milliseconds appear only when they are not zero, so whole seconds stay short and a fraction
    // is still not lost on writing back.
    return value.toString(value.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                              : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Reads decimal digits, or hexadecimal ones after a dollar sign: "$FF" gives 255 and "-$10" gives
// -16. Text that is no number and a number beyond 64 bits both give nullopt.
std::optional<qlonglong> parseInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (trimmed.startsWith(u'$'))
        value = trimmed.mid(1).toLongLong(&ok, 16);
    else if (trimmed.startsWith(QStringLiteral("-$")))
        value = -trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The first format that matches the whole text wins. An impossible value such as 30 February is
// invalid under each format and so ends in nullopt.
template <class T>
std::optional<T> parseWithFormats(const QString &text, std::initializer_list<const char *> formats)
{
    for (const char *format : formats) {
        const T value = T::fromString(text, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    return std::nullopt;
}

} // namespace

// Splits the shortest scientific form into digits and exponent, then lays the digits out again in
// the shorter form. 1500 arrives as 1.5e+03: digits 15, exponent 3, four characters as a decimal
// against seven with an exponent, so it is written 1500. 1e+20 would need 21 characters against
// five and keeps its exponent. The result has no terminating NUL; callers must use the returned
// length.
int formatReal(double number, char (&out)[32])
{
    if (!std::isfinite(number))
        return 0;
    if (number == 0) { // negative zero too, as Qt writes it
        out[0] = '0';
        return 1;
    }
    // The shortest digits that read back exactly, then whichever of the
    // decimal and the exponent form is shorter (the decimal one on a tie).
    char scientific[32];
    // Without a precision argument to_chars gives the fewest digits that read back as the same
    // double.
    const char *end = std::to_chars(scientific, scientific + sizeof scientific, number,
                                    std::chars_format::scientific).ptr;
    const char *at = scientific;
    char *o = out;
    if (*at == '-') {
        *o++ = '-';
        // The sign is written once here and left out of both lengths below, since it adds the same
        // to each.
        ++at;
    }
    const char *e = std::find(at, end, 'e');
    // A double needs at most 17 significant digits, so 20 places hold them.
    char digits[20];
    int count = 0;
    for (const char *c = at; c < e; ++c) {
        if (*c != '.')
            digits[count++] = *c;
    }
    int exponent = 0;
    // from_chars takes a minus but no plus, so a plus is stepped over: "+03" is read from the 0,
    // "-05" from its sign.
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    const int magnitude = std::abs(exponent);
    // Digits, a point if there is more than one digit, the e with its sign, and an exponent of at
    // least two digits.
    const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    // From 1 upwards, 123.45 has five digits and a point: six. Below 1 the leading "0." and the
    // zeros after it count too, so 0.05 takes 2 + 1 + 1 = 4 and beats the five of 5e-02.
    const int decimalLength = exponent >= 0 ? std::max(count, exponent + 1) + (count > exponent + 1 ? 1 : 0)
                                            : 2 + (-exponent - 1) + count;
    if (decimalLength <= exponentLength) {
        if (exponent >= 0) {
            // Runs to the units place even when the digits end before it, filling with zeros, and
            // puts the point in only when digits follow the units.
            for (int i = 0; i <= exponent || i < count; ++i) {
                if (i == exponent + 1)
                    *o++ = '.';
                *o++ = i < count ? digits[i] : '0';
            }
        } else {
            *o++ = '0';
            *o++ = '.';
            o = std::fill_n(o, -exponent - 1, '0');
            o = std::copy(digits, digits + count, o);
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            o = std::copy(digits + 1, digits + count, o);
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        // The third exponent digit is written only when needed, matching the length counted above.
        if (magnitude >= 100)
            *o++ = char('0' + magnitude / 100);
        *o++ = char('0' + magnitude / 10 % 10);
        *o++ = char('0' + magnitude % 10);
    }
    return int(o - out);
}

// `size` is passed apart from `head` because `head` may hold just the first bytes of a larger
// value. The ellipsis therefore depends on `size`, not on how many bytes are at hand.
QString binaryPreview(const QByteArray &head, qint64 size)
{
    constexpr int shown = 4;
    QString text = QStringLiteral("0x") + QString::fromLatin1(head.left(shown).toHex().toUpper());
    if (size > shown)
        text += QChar(0x2026);
    return text + QStringLiteral(" (") + groupedDigits(size) + QString::fromUtf8(" バイト)");
}

QString binaryText(const QByteArray &bytes)
{
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

bool isBinary(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return true;
    // A long value carries its own binary mark, since its head alone may be all that is held.
    return LongValues::isLong(value) && value.value<LongValue>().binary();
}

QString format(const QVariant &value, FieldKind kind)
{
    // An invalid value and a typed NULL both read as empty text.
    if (!value.isValid() || value.isNull())
        return {};
    if (LongValues::isLong(value)) {
        const LongValue held = value.value<LongValue>();
        if (held.binary())
            return binaryPreview(held.head.toByteArray(), held.size);
        // For a value held in part this is only its beginning; display() adds the ellipsis that
        // says so.
        return held.head.toString();
    }
    if (value.typeId() == QMetaType::QByteArray)
        return binaryText(value.toByteArray());
    // SQLite keeps a value's own storage class whatever the column's type.
    if (value.typeId() == QMetaType::Double)
        return formatDouble(value.toDouble());
    switch (kind) {
    case FieldKind::Float:
        return formatFloat(value);
    case FieldKind::Boolean:
        // Only the engine's truth values read as one; anything else a boolean
        // column holds reads as itself, so writing back what shows changes nothing.
        if (value.typeId() == QMetaType::Bool || isZeroOrOne(value))
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    case FieldKind::Date:
        // A value that did not arrive as a date is shown as the text it holds rather than as an
        // empty cell. The date-time and time cases do the same.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return formatDateTime(value.toDateTime());
        return value.toString();
    case FieldKind::Time:
        if (value.typeId() == QMetaType::QTime)
            return value.toTime().toString(value.toTime().msec() ? QStringLiteral("HH:mm:ss.zzz")
                                                                 : QStringLiteral("HH:mm:ss"));
        return value.toString();
    case FieldKind::Blob:
    case FieldKind::String:
    case FieldKind::Integer:
    case FieldKind::Other:
        break;
    }
    return value.toString();
}

QString display(const QVariant &value, FieldKind kind)
{
    // Caught before format(), which would write out every byte of the value.
    if (value.typeId() == QMetaType::QByteArray)
        return binaryPreview(value.toByteArray(), value.toByteArray().size());
    QString text = format(value, kind);
    // A binary preview already has its own ellipsis, so only long text is marked here.
    bool more = LongValues::isLong(value) && value.value<LongValue>().partial && !isBinary(value);
    const auto lineBreak = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    // A break at the very start gives 0, not -1, so the cell then shows the ellipsis alone.
    const qsizetype lineEnd = lineBreak == text.cend() ? -1 : lineBreak - text.cbegin();
    if (lineEnd >= 0) {
        text.truncate(lineEnd);
        more = true;
    }
    if (text.size() > displayLength) {
        text = cut(text, displayLength);
        more = true;
    }
    return more ? text + QChar(0x2026) : text;
}

QString cut(const QString &text, int size)
{
    // Size 0 means that no length was declared, so nothing is cut.
    if (size <= 0)
        return text;
    qsizetype at = 0;
    // Counts characters while `at` counts UTF-16 units. For "a", a surrogate pair and "b" with
    // size 2, `at` goes from 1 to 3 and the pair stays whole. A lone surrogate counts as one
    // character.
    for (int characters = 0; characters < size && at < text.size(); ++characters) {
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            at += 2;
        else
            at += 1;
    }
    return text.left(at);
}

// Each case either returns, raises, or breaks to the end, where the text itself is passed on for
// the engine to read. Kinds that parse their text break early when the column has a cast type.
// `label` and the untrimmed text go into the messages, so users see what they typed.
QVariant parse(const QString &text, FieldKind kind, const ColumnInfo &column, const QString &label)
{
    // Drivers end bound text at its first NUL and PostgreSQL refuses it in
    // text, so such a value would be stored cut without a word.
    if (text.contains(QChar(u'\0')))
        throw EConvertError(QString::fromUtf8("項目 '%1' に NUL 文字は書き込めません").arg(label));
    const QString trimmed = text.trimmed();
    switch (kind) {
    case FieldKind::String:
        // Empty text is the empty string in a character column, whatever
        // gave it (a cleared editor, Cut, an empty clipboard), and NULL in
        // any other column.
        if (text.isEmpty())
            return column.emptyTextIsNull ? QVariant() : QVariant(QStringLiteral(""));
        // The untrimmed text is stored, because spaces at the ends of a character value are data.
        return cut(text, column.size);
    case FieldKind::Integer: {
        // Beyond a 64-bit signed integer (unsigned, bits): the engine reads the digits.
        if (!column.castType.isEmpty())
            break;
        // Spaces alone count as blank here and give NULL, as in the other parsed kinds.
        if (trimmed.isEmpty())
            return {};
        const auto value = parseInteger(text);
        if (!value)
            throw EConvertError(QString::fromUtf8("'%1' は項目 '%2' に適した整数値ではありません").arg(text, label));
        return *value;
    }
    case FieldKind::Float: {
        if (trimmed.isEmpty())
            return {};
        bool ok = false;
        // The fast parser goes first. What it refuses, such as a leading plus, gets a second try
        // with the C locale's full parser.
        double value = plainDecimal(trimmed, ok);
        if (!ok)
            value = QLocale::c().toDouble(trimmed, &ok);
        // "nan", "inf" and "infinity" each hold an n.
        if (const auto special = trimmed.contains(u'n', Qt::CaseInsensitive) ? nonFinite(trimmed) : std::nullopt) {
            value = *special; // the engine says whether it stores it
            ok = true;
        }
        if (!ok)
            throw EConvertError(
                QString::fromUtf8("'%1' は項目 '%2' に適した浮動小数点数値ではありません").arg(text, label));
        if (column.exactNumeric)
            return trimmed; // the database reads the digits itself, losing none
        return value;
    }
    case FieldKind::Boolean: {
        if (!column.castType.isEmpty())
            break;
        if (trimmed.isEmpty())
            return {};
        // Case doesn't matter, so the "True" and "False" that format() writes are read back.
        const QString word = trimmed.toLower();
        if (word == QStringLiteral("true") || word == QStringLiteral("t") || word == QStringLiteral("yes")
            || word == QStringLiteral("y") || word == QStringLiteral("1"))
            return true;
        if (word == QStringLiteral("false") || word == QStringLiteral("f") || word == QStringLiteral("no")
            || word == QStringLiteral("n") || word == QStringLiteral("0"))
            return false;
        throw EConvertError(QString::fromUtf8("'%1' は有効なブール値ではありません").arg(text));
    }
    case FieldKind::Date: {
        if (!column.castType.isEmpty())
            break;
        if (trimmed.isEmpty())
            return {};
        // The form format() writes is tried first; the one-digit patterns then admit dates such as
        // 2024/3/5.
        if (const auto value = parseWithFormats<QDate>(trimmed, {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d"}))
            return *value;
        throw EConvertError(QString::fromUtf8("'%1' は有効な日付ではありません").arg(text));
    }
    case FieldKind::DateTime: {
        if (!column.castType.isEmpty())
            break;
        if (trimmed.isEmpty())
            return {};
        // The first two patterns are those format() writes. A date without a time is accepted last
        // and means midnight.
        if (const auto value = parseWithFormats<QDateTime>(
                trimmed, {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                          "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm", "yyyy-MM-dd", "yyyy/MM/dd"}))
            return *value;
        throw EConvertError(QString::fromUtf8("'%1' は有効な日付時刻ではありません").arg(text));
    }
    case FieldKind::Time: {
        if (!column.castType.isEmpty())
            break;
        if (trimmed.isEmpty())
            return {};
        if (const auto value = parseWithFormats<QTime>(trimmed, {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm", "H:mm:ss", "H:mm"}))
            return *value;
        throw EConvertError(QString::fromUtf8("'%1' は有効な時刻ではありません").arg(text));
    }
    case FieldKind::Blob:
    case FieldKind::Other:
        break;
    }
    // The engine's own text, read back by the engine: empty text is NULL.
    if (text.isEmpty())
        return {};
    return text;
}

// Real values pass unchanged. A NULL is rebuilt with a type, since an untyped one would tell the
// driver nothing about the column.
QVariant toParameter(const QVariant &value, const ColumnInfo &column)
{
    if (value.isValid() && !value.isNull())
        return value;
    switch (column.kind) {
    case ColumnKind::Integer:
        return QVariant(QMetaType::fromType<qlonglong>());
    case ColumnKind::Float:
        // Exact columns get a text NULL because parse() hands their values over as text as well.
        return column.exactNumeric ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<double>());
    case ColumnKind::Boolean:
        return QVariant(QMetaType::fromType<bool>());
    case ColumnKind::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case ColumnKind::DateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    case ColumnKind::Time:
        return QVariant(QMetaType::fromType<QTime>());
    case ColumnKind::Blob:
        return QVariant(QMetaType::fromType<QByteArray>());
    case ColumnKind::String:
    case ColumnKind::Other:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace FieldText
