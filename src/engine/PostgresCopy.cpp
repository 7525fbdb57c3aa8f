/*
 * Turns rows into COPY text and sends them in batches over the connection's own libpq handle, with
 * at most one batch awaiting its answer. Rows gather in m_batch with their caller's lines in
 * m_lines; flush first collects the previous batch's answer, then sends the new one and moves its
 * lines to m_sentLines. A refusal can therefore surface in a later add, flush or finish than the
 * one that sent the row. The caller has to end with finish, since destruction drops rows not yet
 * sent and ignores the last answer.
 */
#include "engine/PostgresCopy.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QTime>
#include <cmath>
#include <libpq-fe.h>
#include <memory>
#include <utility>

#include "engine/Connection.h"
#include "engine/PostgresHandle.h"
#include "engine/StatementCounter.h"
#include "engine/TableSchema.h"

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Tabs and newlines delimit COPY's fields and rows and a backslash starts an escape, so raw ones
// would split or alter the value. A text that reads \N goes out as \\N and stays distinct from
// NULL.
void appendEscaped(QByteArray &out, const QByteArray &text)
{
    for (const char c : text) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            out.append(c);
        }
    }
}

QString field(const PGresult *result, int code)
{
    return QString::fromUtf8(PQresultErrorField(result, code));
}

} // namespace

bool PostgresCopy::available(const Connection &connection)
{
    return PostgresHandle::of(connection) != nullptr;
}

// The indexes in `columns` must be valid positions in schema.columns, and each row given to add
// must hold its values in this same order. With no columns the list is left out, and COPY expects
// all the table's columns in table order.
PostgresCopy::PostgresCopy(Connection &connection, const TableSchema &schema, const QVector<int> &columns)
    : m_connection(connection)
{
    QStringList names;
    for (const int column : columns) {
        m_columnNames.append(schema.columns[size_t(column)].name);
        names.append(connection.quoteIdentifier(schema.columns[size_t(column)].name));
    }
    m_sql = QStringLiteral("COPY ") + schema.quotedName
        + (names.isEmpty() ? QString() : QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')'))
        + QStringLiteral(" FROM STDIN");
}

void PostgresCopy::appendText(QByteArray &out, const QVariant &value)
{
    // Tested before the type, since a typed null would otherwise be written as a real value such
    // as 0 or f.
    if (!value.isValid() || value.isNull()) {
        out.append("\\N");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        // These are two backslashes and an x on the wire: COPY unescapes them to \x, which opens
        // bytea's hex form. The byte 0x0A is sent as \\x0a.
        out.append("\\\\x");
        out.append(value.toByteArray().toHex());
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? 't' : 'f');
        return;
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isnan(number))
            out.append("NaN");
        else if (std::isinf(number))
            out.append(number < 0 ? "-Infinity" : "Infinity");
        else
            out.append(QString::number(number, 'g', QLocale::FloatingPointShortest).toLatin1());
        return;
    }
    case QMetaType::QDate:
        out.append(value.toDate().toString(Qt::ISODate).toLatin1());
        return;
    case QMetaType::QTime:
        out.append(value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1());
        return;
    case QMetaType::QDateTime:
        // The clock time is written as the value holds it, without a zone offset.
        out.append(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        return;
    default:
        appendEscaped(out, value.toString().toUtf8());
    }
}

void PostgresCopy::add(const QVariantList &values, qint64 line)
{
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_batch.append('\t');
        appendText(m_batch, values.at(i));
    }
    m_batch.append('\n');
    // One entry per row keeps m_lines in step with the batch, so the server's line n is entry n -
    // 1.
    m_lines.append(line);
    if (m_lines.size() >= batchRows)
        flush();
}

PostgresCopy::~PostgresCopy()
{
    // A batch still in flight (a cancel or a fault came in between) is read
    // to its end, so that the savepoint's rollback finds the connection idle.
    if (!m_inFlight)
        return;
    if (PGconn *handle = PostgresHandle::of(m_connection)) {
        while (PGresult *raw = PQgetResult(handle))
            PQclear(raw);
    }
}

void PostgresCopy::flush()
{
    // Comes before the empty test, so that a flush without new rows still waits for the batch in
    // flight. If that batch was refused, this throws and the rows gathered since are dropped.
    collect();
    if (m_lines.isEmpty())
        return;
    m_connection.checkUsable();
    PGconn *handle = PostgresHandle::of(m_connection);
    StatementCounter::record(m_sql);
    Result start(PQexec(handle, m_sql.toUtf8().constData()), &PQclear);
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        refused(field(start.get(), PG_DIAG_MESSAGE_PRIMARY), {}, m_lines);
    // Set before the data goes out, so that collect or the destructor reads the answer even when
    // sending fails.
    m_inFlight = true;
    // The lines travel with their batch, because m_lines fills with the next rows before the
    // server answers.
    std::swap(m_sentLines, m_lines);
    m_lines.clear();
    const bool sent = PQputCopyData(handle, m_batch.constData(), int(m_batch.size())) == 1
        && PQputCopyEnd(handle, nullptr) == 1;
    m_batch.clear();
    if (!sent)
        collect();
}

void PostgresCopy::collect()
{
    if (!m_inFlight)
        return;
    // Cleared before anything can throw, so the destructor does not wait for the same answer
    // again.
    m_inFlight = false;
    PGconn *handle = PostgresHandle::of(m_connection);
    // Kept for a connection that breaks without giving a failed result; otherwise the first failed
    // result's own message replaces it.
    QString message = QString::fromUtf8(PQerrorMessage(handle));
    QString context;
    bool failed = false;
    // Every result is read, so that Qt finds the connection idle again.
    while (PGresult *raw = PQgetResult(handle)) {
        const Result result(raw, &PQclear);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && !failed) {
            failed = true;
            message = field(raw, PG_DIAG_MESSAGE_PRIMARY);
            context = field(raw, PG_DIAG_CONTEXT);
        }
    }
    if (!failed && PQstatus(handle) == CONNECTION_BAD)
        failed = true;
    const QVector<qint64> lines = std::exchange(m_sentLines, {});
    if (failed)
        refused(message, context, lines);
}

void PostgresCopy::finish()
{
    flush();
    // flush has only sent the last batch; this waits for its answer.
    collect();
    // A deferred constraint would otherwise fail only at COMMIT, long after
    // the import's savepoint is gone.
    try {
        m_connection.execute(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"));
    } catch (const EDatabaseError &refusal) {
        if (m_connection.isLost())
            throw;
        throw EBulkRefused(refusal.Message(), 0);
    }
}

// `lines` is taken by value because flush passes m_lines itself, which is cleared below before the
// lookup.
void PostgresCopy::refused(const QString &message, const QString &context, QVector<qint64> lines)
{
    PGconn *handle = PostgresHandle::of(m_connection);
    m_batch.clear();
    m_lines.clear();
    if (!handle || PQstatus(handle) == CONNECTION_BAD)
        m_connection.raiseFailure({}, QSqlError(message, {}, QSqlError::ConnectionError), false);
    // "COPY items, line 3, column qty: ..." names the batch's line and column.
    static const QRegularExpression where(QStringLiteral("line (\\d+)(?:, column ([^:]+))?"));
    const auto match = where.match(context);
    qint64 line = 0;
    QString column;
    if (match.hasMatch()) {
        line = lines.value(match.captured(1).toLongLong() - 1);
        column = match.captured(2);
    }
    throw EBulkRefused(message, line, column);
}
