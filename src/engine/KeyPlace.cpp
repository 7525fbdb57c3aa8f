#include "engine/KeyPlace.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

// Text is read as a number in base "one more than the last code point": the
// first characters after the shared prefix are its digits. Three digits are
// all a double keeps.
constexpr double textBase = 0x110000;
constexpr int textDigits = 3;

bool isUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// "(block,item)" of a PostgreSQL ctid.
double addressOf(const QString &text)
{
    const QStringList parts = text.mid(1, text.size() - 2).split(u',');
    return parts.value(0).toDouble() + parts.value(1).toDouble() / 1024.0;
}

QString sharedPrefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n) == b.at(n))
        ++n;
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
    if (schema.keyKind == RowKeyKind::Columns && !schema.keyColumns.isEmpty())
        kind = schema.columns[size_t(schema.keyColumns.first())].kind;
    if (schema.keyKind == RowKeyKind::PhysicalRowId) {
        m_scale = Scale::PhysicalAddress;
    } else if (schema.keyKind == RowKeyKind::RowId || kind == ColumnKind::Integer || kind == ColumnKind::Float) {
        m_scale = Scale::Number;
        m_integer = schema.keyKind == RowKeyKind::RowId || kind == ColumnKind::Integer;
    } else {
        switch (m_first.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            m_scale = Scale::DateTime;
            break;
        default:
            m_scale = isUuid(m_first.toString()) && isUuid(m_last.toString()) ? Scale::Uuid : Scale::Text;
            break;
        }
    }
    refreshPrefix();
}

void KeyPlace::refreshPrefix()
{
    if (m_scale == Scale::Text) {
        m_prefix = m_first.toString();
        for (const QVariant &value : std::as_const(m_statistics.bounds))
            m_prefix = sharedPrefix(m_prefix, value.toString());
        m_prefix = sharedPrefix(m_prefix, m_last.toString());
    }
    m_boundCoordinates.clear();
    for (const QVariant &value : std::as_const(m_statistics.bounds))
        m_boundCoordinates.append(coordinate(value));
    // Bounds in an order of the engine's own (a collation) that does not
    // follow ours are only good as jump targets.
    if (!std::is_sorted(m_boundCoordinates.cbegin(), m_boundCoordinates.cend()))
        m_boundCoordinates.clear();
}

double KeyPlace::coordinate(const QVariant &value) const
{
    switch (m_scale) {
    case Scale::Number:
        return value.toDouble();
    case Scale::PhysicalAddress:
        return addressOf(value.toString());
    case Scale::DateTime:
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
    case Scale::Uuid: {
        // The first 13 hex digits: as many as a double holds.
        const QString hex = value.toString().remove(u'-').left(13);
        return double(hex.toLongLong(nullptr, 16));
    }
    case Scale::Text:
        break;
    }
    const QString text = value.toString();
    if (!text.startsWith(m_prefix))
        return text < m_prefix ? -1.0 : 2.0; // outside every key seen: beyond either end
    const QList<uint> points = QStringView(text).mid(m_prefix.size(), 2 * textDigits).toUcs4();
    double result = 0.0;
    double scale = 1.0;
    for (int i = 0; i < textDigits; ++i) {
        scale /= textBase;
        result += double(points.value(i)) * scale;
    }
    return result;
}

QVariant KeyPlace::valueAt(double coordinate) const
{
    switch (m_scale) {
    case Scale::Number:
        if (m_integer)
            return qlonglong(std::llround(coordinate));
        return coordinate;
    case Scale::PhysicalAddress:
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
    case Scale::Uuid: {
        const QString hex =
            QStringLiteral("%1").arg(qulonglong(std::max(0.0, coordinate)), 13, 16, QLatin1Char('0')).left(13)
            + QString(19, u'0');
        return QString(hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-'
                       + hex.mid(20));
    }
    case Scale::Text:
        break;
    }
    QString text = m_prefix;
    double rest = std::max(0.0, coordinate);
    for (int i = 0; i < textDigits; ++i) {
        rest *= textBase;
        double digit = std::floor(rest);
        rest -= digit;
        uint point = uint(std::clamp(digit, 0.0, textBase - 1));
        if (point == 0)
            break; // a shorter text sorts first; NUL is no character of a key
        if (point >= 0xD800 && point <= 0xDFFF)
            point = 0xE000; // surrogates are no characters either
        text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1);
    }
    return text;
}

double KeyPlace::fractionOf(const QVariant &leading) const
{
    if (!m_first.isValid() || !leading.isValid())
        return 0.0;
    const double at = coordinate(leading);
    if (m_scale == Scale::PhysicalAddress) {
        const double pages = std::max(double(m_statistics.pages), std::floor(coordinate(m_last)) + 1.0);
        return std::clamp(at / pages, 0.0, 1.0);
    }
    if (m_boundCoordinates.size() >= 2) {
        const auto &bounds = m_boundCoordinates;
        const qsizetype shares = bounds.size() - 1;
        if (at <= bounds.first())
            return 0.0;
        if (at >= bounds.last())
            return 1.0;
        const qsizetype upper = std::upper_bound(bounds.cbegin(), bounds.cend(), at) - bounds.cbegin();
        const double low = bounds[upper - 1];
        const double high = bounds[upper];
        const double within = high > low ? (at - low) / (high - low) : 0.0;
        return std::clamp((double(upper - 1) + within) / double(shares), 0.0, 1.0);
    }
    const double low = coordinate(m_first);
    const double high = coordinate(m_last);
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
        const double place = fraction * double(bounds.size() - 1);
        const qsizetype share = std::min(qsizetype(place), bounds.size() - 2);
        if (m_boundCoordinates.size() == bounds.size()) {
            const double low = m_boundCoordinates[share];
            const double high = m_boundCoordinates[share + 1];
            if (high > low)
                return valueAt(low + (place - double(share)) * (high - low));
        }
        return bounds[share + (place - double(share) >= 0.5 ? 1 : 0)];
    }
    const double low = coordinate(m_first);
    const double high = coordinate(m_last);
    if (!(high > low))
        return m_first;
    return valueAt(low + fraction * (high - low));
}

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
    if (!m_first.isValid()) {
        m_first = m_last = leading;
        refreshPrefix();
        return;
    }
    const double at = coordinate(leading);
    if (at < coordinate(m_first))
        setFirst(leading);
    else if (at > coordinate(m_last))
        setLast(leading);
}
