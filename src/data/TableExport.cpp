/*
 * Streams the view's rows from a single SELECT into a CSV file. TableExport::write() settles the
 * columns, selectSql() builds the statement, and LongStatement hands rows to one of two sinks: one
 * takes QVariant rows through addValue(), the other engine batches through addRaw(). Both finish a
 * row in rowDone() and store an exception instead of letting it pass through the running
 * statement. The target file is replaced only by the commit at the end, after any stored exception
 * has been raised again.
 */
#include "data/TableExport.h"

#include <QSaveFile>
#include <charconv>
#include <exception>

#include "data/Field.h"
#include "data/FieldText.h"
#include "data/Table.h"
#include "data/ViewFilterSql.h"
#include "engine/ColumnList.h"
#include "engine/Connection.h"
#include "engine/LongStatement.h"
#include "engine/RawRows.h"
#include "engine/SqlDialect.h"
#include "engine/TableSchema.h"
#include "platform/CsvWriter.h"
#include "engine/ViewOrder.h"
#include "platform/Exceptions.h"

namespace {

// Rows between two progress calls. It is also how often rowDone() gives a cancel the chance to
// stop the export.
constexpr qint64 reportEvery = 1000;

// Reads the columns in the order given, so position i of a result row belongs to entry i of the
// caller's list: columns {2, 0} put the table's third column first. The parameters are replaced by
// the filter's and must be passed along with the returned text.
QString selectSql(Table &table, const QVector<int> &columns, QVariantList &parameters)
{
    const TableSchema &schema = table.schema();
    const ColumnList list(table.connection(), schema);
    QStringList reads;
    for (const int column : columns)
        reads.append(list.whole(column));
    QString sql = QStringLiteral("SELECT ") + reads.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + schema.quotedName;
    // The grid's rows: those its filter lets through.
    const SqlCondition filter = ViewFilterSql::filter(table.connection(), schema, table.filter());
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter.sql;
    parameters = filter.parameters;
    // A negative sort field means no sort column. The key then gives the order, and a table
    // without a key gets no ORDER BY, leaving the order to the engine.
    if (table.sortField() >= 0) // the grid's order: its sort column, the key breaking ties
        sql += QStringLiteral(" ORDER BY ")
            + ViewOrder(schema, table.connection().dialect(), table.sortField(), table.sortDescending()).orderBy(true);
    else if (schema.hasKey())
        sql += QStringLiteral(" ORDER BY ") + schema.keyExpressions.join(QStringLiteral(", "));
    return sql;
}

// A value as FieldText::format() writes it, the common kinds without a
// QString in between.
void addValue(CsvWriter &writer, const QVariant &value, FieldKind kind)
{
    if (!value.isValid()) {
        writer.addNull();
        return;
    }
    // Room enough for any 64-bit integer, whose longest form, -9223372036854775808, takes 20
    // characters.
    char digits[32];
    switch (value.typeId()) {
    case QMetaType::QString:
        writer.addText(*static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Leaving the switch here reaches FieldText::format() at the end, which knows the field's
        // kind.
        if (kind == FieldKind::Boolean || kind == FieldKind::Float)
            break; // 0 and 1 read as False and True; a real column's integer reads as a real
        {
            const auto end = std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr;
            writer.addAscii(QByteArrayView(digits, end - digits));
        }
        return;
    case QMetaType::Double:
        // A length of 0 means there is no short form to use, and the value goes to the general
        // formatting below.
        if (const int length = FieldText::formatReal(value.toDouble(), digits)) {
            writer.addAscii(QByteArrayView(digits, length));
            return;
        }
        break;
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        // Only the digits are put in upper case, the prefix keeps its small x: bytes 10 and 255
        // become 0x0AFF.
        writer.addAscii(QByteArray(QByteArray("0x") + bytes.toHex().toUpper()));
        return;
    }
    default:
        break;
    }
    writer.addText(FieldText::format(value, kind));
}

// A value in the engine's own form, written as addValue() writes the
// QVariant the general reading makes of it.
void addRaw(CsvWriter &writer, const RawRows &rows, qsizetype row, int column, FieldKind kind, QByteArray &hex)
{
    char digits[32];
    switch (rows.type(row, column)) {
    case RawRows::Type::Null:
        writer.addNull();
        return;
    case RawRows::Type::Integer:
        // These kinds need the field's formatting, so the integer takes the same way as in the
        // QVariant reading; otherwise the two sinks could write different text.
        if (kind == FieldKind::Boolean || kind == FieldKind::Float) {
            addValue(writer, qlonglong(rows.integer(row, column)), kind);
        } else {
            const auto end = std::to_chars(digits, digits + sizeof digits, rows.integer(row, column)).ptr;
            writer.addAscii(QByteArrayView(digits, end - digits));
        }
        return;
    case RawRows::Type::Real:
        if (const int length = FieldText::formatReal(rows.real(row, column), digits))
            writer.addAscii(QByteArrayView(digits, length));
        else
            addValue(writer, rows.real(row, column), kind);
        return;
    case RawRows::Type::Text:
        writer.addUtf8(rows.bytes(row, column));
        return;
    case RawRows::Type::Blob: {
        static const char upper[] = "0123456789ABCDEF";
        const QByteArrayView bytes = rows.bytes(row, column);
        // Two characters for the prefix and two per byte, so 3 bytes take 8. Setting the exact
        // size also cuts off what a longer value left in the shared buffer.
        hex.resize(2 + 2 * bytes.size());
        char *out = hex.data();
        *out++ = '0';
        *out++ = 'x';
        // The high half of the byte comes first: for 0xA7 the shift gives 10, written as A, and
        // the mask gives 7.
        for (const char byte : bytes) {
            *out++ = upper[(uchar(byte) >> 4) & 0xF];
            *out++ = upper[uchar(byte) & 0xF];
        }
        writer.addAscii(hex);
        return;
    }
    case RawRows::Type::Value:
        addValue(writer, rows.value(row, column), kind);
        return;
    }
}

EInOutError fileError(const QSaveFile &file)
{
    return EInOutError(QString::fromUtf8("ファイル '%1' に書き込めません: %2").arg(file.fileName(), file.errorString()),
                       0);
}

} // namespace

qint64 TableExport::write(Table &table, const QString &path, const CsvExportOptions &options,
                          const TransferProgress &progress)
{
    QVector<int> columns = options.columns;
    // An empty list means all fields, 0 to FieldCount() - 1. From here on the list is never
    // replaced, and the kinds, titles and SELECT all follow its order.
    if (columns.isEmpty()) {
        for (int i = 0; i < table.FieldCount(); ++i)
            columns.append(i);
    }
    QStringList names;
    QStringList titles;
    QVector<FieldKind> kinds;
    for (const int column : columns) {
        const Field &field = *table.Fields().at(size_t(column));
        names.append(field.FieldName());
        titles.append(field.DisplayLabel());
        kinds.append(field.Kind());
    }

    // QSaveFile writes to a temporary file and discards it when destroyed without a commit, so the
    // exceptions thrown below need no cleanup of their own.
    QSaveFile file(path);
    file.setDirectWriteFallback(false); // never a half-written file in the old one's place
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(file);

    qint64 rows = 0;
    CsvWriter writer(file, options.format, titles);
    if (options.titles)
        writer.writeHeader(options.headers.isEmpty() ? titles : options.headers);
    // A fault of the file or a cancel between rows stops the statement; it
    // is raised once the statement has given the connection back.
    std::exception_ptr stopped;
    // Must be called inside a sink's try block, since stepped() may throw to cancel.
    const auto rowDone = [&] {
        writer.endRow();
        ++rows;
        if (rows % reportEvery == 0) {
            progress.done(rows);
            progress.stepped();
        }
    };
    const auto sink = [&](QVariantList &&row) {
        try {
            for (qsizetype i = 0; i < columns.size(); ++i)
                addValue(writer, row.at(i), kinds.at(i));
            rowDone();
            return true;
        } catch (...) {
            stopped = std::current_exception();
            return false;
        }
    };
    QByteArray hex; // a binary value's text, its room kept from value to value
    const int count = int(columns.size());
    // Takes a whole batch per call, while the other sink takes one row. Returning false ends the
    // reading in both.
    const auto rawSink = [&](const RawRows &batch) {
        try {
            for (qsizetype row = 0; row < batch.rows(); ++row) {
                for (int i = 0; i < count; ++i)
                    addRaw(writer, batch, row, i, kinds.at(i), hex);
                rowDone();
            }
            return true;
        } catch (...) {
            stopped = std::current_exception();
            return false;
        }
    };
    QVariantList parameters;
    const QString sql = selectSql(table, columns, parameters);
    // An empty raw sink leaves only the QVariant sink to receive rows.
    LongStatement::runRaw(table.connection(), sql, parameters, QString::fromUtf8("CSV に書き出せません"), sink,
                          options.engineRows ? LongStatement::RawSink(rawSink) : LongStatement::RawSink());
    // This has to come before the flush and commit, or an interrupted export would replace the old
    // file with a part of the rows.
    if (stopped)
        std::rethrow_exception(stopped);
    // Text still buffered in the writer has to reach the file before the commit renames it.
    writer.flush();
    progress.done(rows);
    progress.stepped(); // a cancel that came with the last rows still leaves no file
    if (!file.commit())
        throw fileError(file);
    return rows;
}
