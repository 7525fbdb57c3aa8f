#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include "engine/TableSchema.h"

// What the place of a row in a table is estimated from, read once when the
// table opens: the leading key part of its first and last rows and, where the
// engine keeps them, statistics of that part.
struct KeyStatistics {
    // Values of the leading key part splitting the table into equal shares,
    // lowest first (PostgreSQL's histogram bounds); empty when none are kept.
    QVariantList bounds;
    // Pages of the table, for a key that is a physical row address.
    qint64 pages = 0;
    // Text keys compare without regard to letter case (MariaDB's default collations).
    bool foldsCase = false;
};

// Maps the leading part of a row key to the row's approximate place in the
// table (0 first .. 1 last) and back, from memory only: a table is never
// counted. Numbers, dates and uuids are interpolated over their range, text
// over its leading characters (after the prefix every key shares), between the
// statistics' bounds where there are some, else between the first and the last
// key; a physical row address over the table's pages.
class KeyPlace {
public:
    KeyPlace(const TableSchema &schema, const QVariant &firstLeading, const QVariant &lastLeading,
             KeyStatistics statistics);

    double fractionOf(const QVariant &leading) const;
    // A value of the leading key part near `fraction`; the rows from it on
    // start about there. Invalid when the table held no rows at open.
    QVariant leadingAt(double fraction) const;

    // The ends move as the cursor finds them (First, Last) or a post writes
    // a key beyond them.
    void setFirst(const QVariant &leading);
    void setLast(const QVariant &leading);
    void include(const QVariant &leading);

private:
    enum class Scale { Number, Text, Uuid, DateTime, DateText, PhysicalAddress };
    double coordinate(const QVariant &value) const;
    QString textOf(const QVariant &value) const;
    QVariant valueAt(double coordinate) const;
    void refreshPrefix();

    Scale m_scale = Scale::Text;
    bool m_integer = false;
    QVariant m_first;
    QVariant m_last;
    KeyStatistics m_statistics;
    QVector<double> m_boundCoordinates;
    QString m_prefix; // shared by every text key seen at open
    // The alphabet of each character place after the prefix; `canEnd`: a
    // key may end there (one of the two ends is shorter), which sorts first.
    struct Place {
        char32_t low;
        char32_t high;
        bool canEnd;
        double base() const { return double(high - low) + (canEnd ? 2.0 : 1.0); }
    };
    QVector<Place> m_places;
};
