/*
 * Turns a leading key value into a number on a scale picked at construction and turns such a
 * number back into a value, so that a place in the table can be interpolated. coordinate() and
 * valueAt() are the two directions; fractionOf() and leadingAt() build on them, working between
 * the statistics' bounds or else between the two ends. The prefix, the places' alphabets and the
 * bounds' coordinates are derived state, and refreshPrefix() has to run after either end changes.
 * The ends move through setFirst(), setLast() and include(), while the scale stays as the
 * constructor chose it.
 */
#include "engine/KeyPlace.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Text is read as a number whose digits are its characters after the shared
// prefix. Where the first and the last key hold a digit or a letter of one
// case at a place, that place counts in that alphabet (codes such as
// "A0001"..."A9999" spread evenly); elsewhere in every code point. Digit 0
// stands for "the text has ended", which sorts first.
constexpr char32_t lastCodePoint = 0x10FFFF;

// Both ends belong to the class. The three classes classOf() knows do not overlap, so `low` alone
// tells them apart.
struct CharacterClass {
    char32_t low;
    char32_t high;
};

// Nothing comes back both for a text that has ended and for a character outside the three ASCII
// ranges; refreshPrefix() sorts out the first case before it asks.
std::optional<CharacterClass> classOf(std::optional<char32_t> c)
{
    if (!c)
        return std::nullopt;
    for (const CharacterClass &range : {CharacterClass{U'0', U'9'}, CharacterClass{U'A', U'Z'},
                                        CharacterClass{U'a', U'z'}}) {
        if (*c >= range.low && *c <= range.high)
            return range;
    }
    return std::nullopt;
}

// Nothing past the end of the text, which callers take as "the text has ended here".
std::optional<char32_t> pointAt(const QList<uint> &points, qsizetype i)
{
    return i < points.size() ? std::optional<char32_t>(points[i]) : std::nullopt;
}

bool isUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// "(block,item)" of a PostgreSQL ctid.
double addressOf(const QString &text)
{
    // The parentheses are cut off first. "(3,512)" gives 3 + 512/1024 = 3.5: the block leads, and
    // an item below 1024 keeps its order without reaching the next block.
    const QStringList parts = text.mid(1, text.size() - 2).split(u',');
    return parts.value(0).toDouble() + parts.value(1).toDouble() / 1024.0;
}

// An ISO date, or date and time, as text (a server's text of a type Qt's
// types cannot hold): its seconds since 1970, which a double holds to the
// microsecond, and which parts it has. Nothing for any other text.
struct IsoTime {
    double seconds;
    bool withTime;
    bool withFraction;
};

constexpr qint64 julianDayOf1970 = 2440588;

std::optional<IsoTime> isoTime(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    // Only whole texts of this form match: one with a time zone after it, or a year of more than
    // four digits, is no IsoTime and leaves the key to the Text scale.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?)?$"));
    const auto match = pattern.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt; // a zero date, say
    // Whole days first, then the time of day: "1970-01-02 00:00:01.5" becomes 86400 + 1 + 0.5 =
    // 86401.5. Dates before 1970 come out negative.
    double seconds = double(date.toJulianDay() - julianDayOf1970) * 86400.0;
    if (match.hasCaptured(2)) {
        const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HH:mm:ss"));
        seconds += double(time.msecsSinceStartOfDay() / 1000);
        // The captured fraction begins with its dot, so ".25" is read as "0.25".
        if (match.hasCaptured(3))
            seconds += QString(QLatin1Char('0') + match.captured(3)).toDouble();
    }
    return IsoTime{seconds, match.hasCaptured(2), match.hasCaptured(3)};
}

QString sharedPrefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n) == b.at(n))
        ++n;
    // Two characters beyond the basic plane can share their first half and differ in the second;
    // the prefix then steps back so that both halves stay with the rest of the key.
    if (n > 0 && a.at(n - 1).isHighSurrogate())
        --n; // never split a character
    return a.left(n);
}

} // namespace

KeyPlace::KeyPlace(const TableSchema &schema, const QVariant &firstLeading, const QVariant &lastLeading,
                   KeyStatistics statistics)
    : m_first(firstLeading), m_last(lastLeading), m_statistics(std::move(statistics))
{
    ColumnKind kind = ColumnKind::Other;
    // Only the first key column counts: places are estimated from the leading part alone, and rows
    // that agree in it share one place.
    if (schema.keyKind == RowKeyKind::Columns && !schema.keyColumns.isEmpty())
        kind = schema.columns[size_t(schema.keyColumns.first())].kind;
    if (schema.keyKind == RowKeyKind::PhysicalRowId) {
        m_scale = Scale::PhysicalAddress;
    } else if (schema.keyKind == RowKeyKind::RowId || kind == ColumnKind::Integer || kind == ColumnKind::Float) {
        m_scale = Scale::Number;
        m_integer = schema.keyKind == RowKeyKind::RowId || kind == ColumnKind::Integer;
    } else {
        // For other column kinds the type the driver delivered decides. Text must look like a uuid
        // or an ISO time at both ends to get that scale; one end that does not match makes it
        // plain Text.
        switch (m_first.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            m_scale = Scale::DateTime;
            break;
        default:
            if (isUuid(m_first.toString()) && isUuid(m_last.toString()))
                m_scale = Scale::Uuid;
            else if (isoTime(m_first) && isoTime(m_last))
                m_scale = Scale::DateText;
            else
                m_scale = Scale::Text;
            break;
        }
    }
    refreshPrefix();
}

// A key as the engine's collation orders it: where letter case is ignored,
// "abc" and "ABC" are one place, and '_' sorts after every letter as it does
// after the capitals.
QString KeyPlace::textOf(const QVariant &value) const
{
    return m_statistics.foldsCase ? value.toString().toUpper() : value.toString();
}

// Rebuilds all that is derived from the ends and the bounds. The order matters: the places are
// counted from behind the prefix, and the bounds' coordinates need both.
void KeyPlace::refreshPrefix()
{
    if (m_scale == Scale::Text) {
        m_prefix = textOf(m_first);
        // Each bound can only shorten the prefix. The bounds are compared too, since under an
        // engine's own collation a key between the ends need not begin as they do.
        for (const QVariant &value : std::as_const(m_statistics.bounds))
            m_prefix = sharedPrefix(m_prefix, textOf(value));
        m_prefix = sharedPrefix(m_prefix, textOf(m_last));
        // The alphabet of each place, as many places as a double keeps apart,
        // from every key known.
        QList<QList<uint>> keys;
        for (const QVariant &key : QVariantList{m_first, m_last} + m_statistics.bounds)
            keys.append(QStringView(textOf(key)).mid(m_prefix.size(), 32).toUcs4());
        m_places.clear();
        // The product of the places' bases, kept below about 2^53 so that a double still tells
        // neighbouring texts apart. Places of plain digits have base 10, so 15 of them fit (1e15)
        // and a 16th would not; of places open to every code point only two fit.
        double span = 1.0;
        for (qsizetype i = 0; i < 32; ++i) {
            bool anyPresent = false;
            bool anyEnded = false;
            bool oneClass = true;
            std::optional<CharacterClass> range;
            for (const QList<uint> &key : std::as_const(keys)) {
                const auto point = pointAt(key, i);
                anyPresent = anyPresent || point.has_value();
                anyEnded = anyEnded || !point;
                if (!point)
                    continue;
                const auto kind = classOf(point);
                // A character outside the classes, or of another class than the one before it,
                // opens the place to every code point. Once false, oneClass stays false for this
                // place.
                if (!kind || (range && range->low != kind->low))
                    oneClass = false;
                range = kind;
            }
            // No known key reaches this far, so further places would tell nothing.
            if (!anyPresent)
                break;
            const CharacterClass alphabet = oneClass && range ? *range : CharacterClass{1, lastCodePoint};
            // One known key ending here, a bound included, is enough to reserve digit 0 for the
            // end; the base then grows by one.
            const Place place{alphabet.low, alphabet.high, anyEnded};
            span *= place.base();
            if (span > 9.0e15 && !m_places.isEmpty())
                break;
            m_places.append(place);
        }
    }
    // Filled last, because coordinate() reads the prefix and the places. While this list is empty,
    // fractionOf() interpolates between the ends and leadingAt() returns a bound as it stands.
    m_boundCoordinates.clear();
    for (const QVariant &value : std::as_const(m_statistics.bounds))
        m_boundCoordinates.append(coordinate(value));
    // Bounds in an order of the engine's own (a collation) that does not
    // follow ours are only good as jump targets.
    if (!std::is_sorted(m_boundCoordinates.cbegin(), m_boundCoordinates.cend()))
        m_boundCoordinates.clear();
}

// The unit depends on the scale: the number itself, pages, days, seconds, the leading hex digits
// as an integer, or for text a fraction from 0 to 1. Coordinates compare only within one KeyPlace,
// and text coordinates only until the next refreshPrefix().
double KeyPlace::coordinate(const QVariant &value) const
{
    switch (m_scale) {
    case Scale::Number:
        return value.toDouble();
    case Scale::PhysicalAddress:
        return addressOf(value.toString());
    case Scale::DateTime:
        // All three are in days but count from different origins, so they compare only among
        // values of one type.
        switch (value.typeId()) {
        case QMetaType::QDate:
            return double(value.toDate().toJulianDay());
        case QMetaType::QDateTime:
            return double(value.toDateTime().toMSecsSinceEpoch()) / 86400000.0;
        case QMetaType::QTime:
            return double(value.toTime().msecsSinceStartOfDay()) / 86400000.0;
        default:
            return 0.0;
        }
    case Scale::DateText: {
        const auto time = isoTime(value);
        return time ? time->seconds : -1.0;
    }
    case Scale::Uuid: {
        // The first 13 hex digits: as many as a double holds.
        const QString hex = value.toString().remove(u'-').left(13);
        return double(hex.toLongLong(nullptr, 16));
    }
    case Scale::Text:
        break;
    }
    const QString text = textOf(value);
    if (!text.startsWith(m_prefix))
        return text < m_prefix ? -1.0 : 2.0; // outside every key seen: beyond either end
    // A character may take two UTF-16 units, hence twice as many units as there are places.
    const QList<uint> points = QStringView(text).mid(m_prefix.size(), 2 * m_places.size()).toUcs4();
    double result = 0.0;
    double scale = 1.0;
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        const Place &place = m_places[i];
        // Each place weighs its base less than the one before. With prefix "A" and four digit
        // places, "A2500" gives 2/10 + 5/100 = 0.25.
        scale /= place.base();
        const auto point = pointAt(points, i);
        // An ended text adds nothing more, so it sorts before every longer text that begins the
        // same.
        if (!point)
            break;
        // A character off the alphabet counts as its nearest edge: a letter in a place of digits
        // counts as '9'. Where a key can end, the characters move up by one to leave 0 for the
        // end.
        result += double(std::clamp<char32_t>(*point, place.low, place.high) - place.low + (place.canEnd ? 1 : 0))
            * scale;
        if (*point < place.low || *point > place.high) // off this place's alphabet: nothing finer tells
            break;
    }
    return result;
}

// The way back from coordinate(), in the same units. The result takes the form of the first key,
// so that it can be bound where a real key would be.
QVariant KeyPlace::valueAt(double coordinate) const
{
    switch (m_scale) {
    case Scale::Number:
        if (m_integer)
            return qlonglong(std::llround(coordinate));
        return coordinate;
    case Scale::PhysicalAddress:
        // Item 0 comes before the first row of a page, as PostgreSQL numbers items from 1, so the
        // whole page lies behind this address.
        return QStringLiteral("(%1,0)").arg(qlonglong(std::floor(std::max(0.0, coordinate))));
    case Scale::DateTime:
        switch (m_first.typeId()) {
        case QMetaType::QDate:
            return QDate::fromJulianDay(qint64(std::llround(coordinate)));
        case QMetaType::QDateTime:
            return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(coordinate * 86400000.0)), Qt::UTC);
        default:
            return QTime::fromMSecsSinceStartOfDay(int(std::llround(coordinate * 86400000.0)));
        }
    case Scale::DateText: {
        qint64 micros = std::llround(coordinate * 1e6);
        const qint64 perDay = qint64(86400) * 1000000;
        // Division rounded down, also before 1970: -1 microsecond gives day -1, and the remainder
        // below becomes the last microsecond of that day instead of a negative time.
        const qint64 day = micros >= 0 ? micros / perDay : (micros - perDay + 1) / perDay;
        micros -= day * perDay;
        const QDate date = QDate::fromJulianDay(day + julianDayOf1970);
        // The text is written with the parts the first key has: the date alone, with the time, or
        // with six fraction digits as well.
        const auto first = isoTime(m_first);
        if (first && !first->withTime)
            return date.toString(Qt::ISODate);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(micros / 1000000 * 1000));
        QString text = date.toString(Qt::ISODate) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
        if (first && first->withFraction)
            text += QStringLiteral(".%1").arg(micros % 1000000, 6, 10, QLatin1Char('0'));
        return text;
    }
    case Scale::Uuid: {
        // The 13 digits coordinate() read, padded with zeros to 32: the lowest uuid with that
        // beginning. Coordinate 1 gives 00000000-0000-1000-0000-000000000000.
        const QString hex =
            QStringLiteral("%1").arg(qulonglong(std::max(0.0, coordinate)), 13, 16, QLatin1Char('0')).left(13)
            + QString(19, u'0');
        return QString(hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-'
                       + hex.mid(20));
    }
    case Scale::Text:
        break;
    }
    // Peels off one digit per place: with prefix "A" and four digit places, 0.25 gives 2, 5, 0, 0
    // and so "A2500".
    QString text = m_prefix;
    double rest = std::max(0.0, coordinate);
    for (const Place &place : m_places) {
        const double base = place.base();
        rest *= base;
        // The clamp keeps coordinate 1.0 within the alphabet: 10 becomes 9 at each place, which
        // gives "A9999".
        const double digit = std::clamp(std::floor(rest), 0.0, base - 1);
        rest -= digit;
        if (place.canEnd && digit < 1.0)
            break; // the text ends here
        char32_t point = place.low + char32_t(digit) - (place.canEnd ? 1 : 0);
        if (point >= 0xD800 && point <= 0xDFFF)
            point = 0xE000; // surrogates are no characters
        text += QString::fromUcs4(&point, 1);
    }
    return text;
}

double KeyPlace::fractionOf(const QVariant &leading) const
{
    if (!m_first.isValid() || !leading.isValid())
        return 0.0;
    const double at = coordinate(leading);
    if (m_scale == Scale::PhysicalAddress) {
        // The page count may be missing or behind the table, so the page of the last known row
        // sets the least: a last row "(9,3)" makes it at least 10 pages.
        const double pages = std::max(double(m_statistics.pages), std::floor(coordinate(m_last)) + 1.0);
        return std::clamp(at / pages, 0.0, 1.0);
    }
    if (m_boundCoordinates.size() >= 2) {
        const auto &bounds = m_boundCoordinates;
        const qsizetype shares = bounds.size() - 1;
        // Both ends are answered first, so that the search below finds a bound on either side.
        if (at <= bounds.first())
            return 0.0;
        if (at >= bounds.last())
            return 1.0;
        // Each pair of neighbouring bounds holds an equal share of the rows. With coordinates 0,
        // 10, 100 a key at 55 is halfway through the second of two shares: (1 + 0.5) / 2 = 0.75.
        const qsizetype upper = std::upper_bound(bounds.cbegin(), bounds.cend(), at) - bounds.cbegin();
        const double low = bounds[upper - 1];
        const double high = bounds[upper];
        const double within = high > low ? (at - low) / (high - low) : 0.0;
        return std::clamp((double(upper - 1) + within) / double(shares), 0.0, 1.0);
    }
    const double low = coordinate(m_first);
    const double high = coordinate(m_last);
    // One key at both ends, or ends too alike to tell apart; written as a negation so that a NaN
    // ends here too.
    if (!(high > low))
        return 0.0;
    return std::clamp((at - low) / (high - low), 0.0, 1.0);
}

QVariant KeyPlace::leadingAt(double fraction) const
{
    if (!m_first.isValid())
        return {};
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (m_scale == Scale::PhysicalAddress) {
        const double pages = std::max(double(m_statistics.pages), std::floor(coordinate(m_last)) + 1.0);
        return valueAt(fraction * pages);
    }
    const QVariantList &bounds = m_statistics.bounds;
    if (bounds.size() >= 2) {
        // With five bounds 0.6 gives place 2.4: share 2, and 0.4 of the way through it. At 1.0 the
        // share is held to the last one, whose upper bound is then reached.
        const double place = fraction * double(bounds.size() - 1);
        const qsizetype share = std::min(qsizetype(place), bounds.size() - 2);
        if (m_boundCoordinates.size() == bounds.size()) {
            const double low = m_boundCoordinates[share];
            const double high = m_boundCoordinates[share + 1];
            if (high > low)
                return valueAt(low + (place - double(share)) * (high - low));
        }
        // The coordinates are of no use here, or both bounds fall on one, so the nearer bound
        // itself is returned.
        return bounds[share + (place - double(share) >= 0.5 ? 1 : 0)];
    }
    const double low = coordinate(m_first);
    const double high = coordinate(m_last);
    if (!(high > low))
        return m_first;
    return valueAt(low + fraction * (high - low));
}

// Takes the value as it is, even inside the old range; only include() checks that the range
// widens. An unchanged end is skipped to save the rebuild.
void KeyPlace::setFirst(const QVariant &leading)
{
    if (!leading.isValid() || leading == m_first)
        return;
    m_first = leading;
    refreshPrefix();
}

void KeyPlace::setLast(const QVariant &leading)
{
    if (!leading.isValid() || leading == m_last)
        return;
    m_last = leading;
    refreshPrefix();
}

void KeyPlace::include(const QVariant &leading)
{
    if (!leading.isValid())
        return;
    // The first key of a table that was empty at open is both ends at once.
    if (!m_first.isValid()) {
        m_first = m_last = leading;
        refreshPrefix();
        return;
    }
    // Text without the shared prefix has coordinate -1 or 2, outside what any end can have, so it
    // moves an end and the prefix is worked out anew.
    const double at = coordinate(leading);
    if (at < coordinate(m_first))
        setFirst(leading);
    else if (at > coordinate(m_last))
        setLast(leading);
}
