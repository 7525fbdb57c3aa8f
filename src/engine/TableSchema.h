#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

enum class ColumnKind { String, Integer, Float, Boolean, Date, DateTime, Time, Blob, Other };

struct ColumnInfo {
    QString name;
    ColumnKind kind = ColumnKind::Other;
    int size = 0;              // declared characters of a character column, 0 when none
    bool required = false;     // NOT NULL and no default
    bool exactNumeric = false; // decimal: travels as text so no digit is lost
    bool generated = false;    // computed by the database, never written
    // A type Qt's values cannot hold exactly (times with microseconds,
    // infinity dates, uuid, json, arrays ...): read as the engine's own text
    // and written back as text cast to this type.
    QString castType;
    // Values may be too long to read whole for every page (text, json, binary).
    bool longValues = false;
    // Read and written as text (String) without being a character column:
    // SQLite's dates and times, a type an ODBC driver hands over as text.
    // Empty text stores NULL in it, as in any column but a character one.
    bool emptyTextIsNull = false;
};

// How the rows of a table are told apart and ordered.
enum class RowKeyKind {
    Columns,       // primary key or a unique not-null key: editable
    RowId,         // SQLite's rowid: editable
    PhysicalRowId, // e.g. PostgreSQL's ctid: ordered browsing only, read-only
    Offset,        // nothing usable (views): browsed by offset, read-only
};

struct TableSchema {
    QString name;       // the table name as listed
    QString quotedName; // ready to paste into SQL
    std::vector<ColumnInfo> columns;

    RowKeyKind keyKind = RowKeyKind::Offset;
    QStringList keyExpressions;  // SQL ordering and comparing each key part (quoted)
    QVector<int> keyColumns;     // for Columns: the column index of each key part
    QString keyParameterSuffix;  // appended to each key parameter, e.g. "::tid"
    // Per key part, where it differs: how the part is read (a timestamp with
    // microseconds read as text, so the row can be found again) and the
    // suffix its parameter takes (the cast back). Empty: keyExpressions and
    // keyParameterSuffix serve.
    QStringList keyReads;
    QStringList keyParameterSuffixes;
    // Per key part, where the engine casts with a function rather than a
    // suffix: the whole placeholder, e.g. "CAST(? AS DECIMAL(65,30))".
    QStringList keyParameters;
    bool readOnly = true;
    // Why a table with a key is read-only nonetheless (its engine cannot undo
    // a change): told the user at the first attempt to change it.
    QString readOnlyReason;
    // A condition finding the row this connection inserted last, for an
    // engine without RETURNING whose key the database chose; empty: the
    // dialect's lastInsertedRow() serves.
    QString insertedRow;
    // For RowId: another program may give the row's rowid to another row (a
    // table whose rowid is not its INTEGER PRIMARY KEY, which VACUUM
    // renumbers, or whose rows are written again). A write then finds its row
    // by the declared primary key (writeKeyColumns, in key order) or, without
    // one, by the rowid and every column's value as read.
    bool rowidMayMove = false;
    QVector<int> writeKeyColumns;
    // The declared primary key's columns where the row key does not name
    // them (SQLite's rowid tables): they take no NULL either.
    QVector<int> primaryKeyColumns;

    bool hasKey() const { return keyKind != RowKeyKind::Offset; }
    QString keyRead(qsizetype part) const
    {
        return part < keyReads.size() ? keyReads[part] : keyExpressions[part];
    }
    // The placeholder a key part's value binds to.
    QString keyParameter(qsizetype part) const
    {
        if (part < keyParameters.size())
            return keyParameters[part];
        return QStringLiteral("?")
            + (part < keyParameterSuffixes.size() ? keyParameterSuffixes[part] : keyParameterSuffix);
    }
};
