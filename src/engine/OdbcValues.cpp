/*
 * Carries values between ODBC and QVariant in both directions, following QODBC's conversions so
 * that rows look the same whichever way they were read. For results, describe() runs once after
 * execution and gives each column a Qt type; read() then picks the SQLGetData conversion by that
 * type. For parameters, bind() copies each value into storage owned by Parameters and hands the
 * driver pointers to it, so the object must live until execution is over. Column indexes are
 * zero-based here and raised by one at each ODBC call.
 */
#include "engine/OdbcValues.h"

#include <QDateTime>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <sqlext.h>
#include <sqlucode.h>

#include "engine/OdbcHandle.h"

namespace OdbcValues {

namespace {

// readText() lets the driver write straight into a char16_t buffer, which works only while both
// types have the same width.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// The SQL type's QMetaType as QODBC maps it.
int metaTypeOf(SQLSMALLINT sqlType, bool isSigned)
{
    // Decimal types become Double here, though read() fetches those as text to keep their digits.
    // SQL_BIT arrives as an integer, and a type not listed is read as raw bytes.
    switch (sqlType) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_REAL:
        return QMetaType::Float;
    case SQL_SMALLINT:
        return isSigned ? QMetaType::Short : QMetaType::UShort;
    case SQL_INTEGER:
    case SQL_BIT:
        return isSigned ? QMetaType::Int : QMetaType::UInt;
    case SQL_TINYINT:
        return QMetaType::UInt;
    case SQL_BIGINT:
        return isSigned ? QMetaType::LongLong : QMetaType::ULongLong;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return QMetaType::QByteArray;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_GUID:
    case SQL_LONGVARCHAR:
        return QMetaType::QString;
    default:
        return QMetaType::QByteArray;
    }
}

// Drops one trailing NUL of a piece of text, as QODBC does: some drivers
// count the terminator in.
template <typename Char>
qsizetype withoutTerminator(const Char *text, qsizetype size)
{
    // The size test comes first so that an empty piece does not look in front of the buffer.
    return size > 0 && text[size - 1] == 0 ? size - 1 : size;
}

// Text read piece by piece in QODBC's buffer sizes, each piece converted on
// its own; `size` is the column's declared size.
QVariant readText(SQLHSTMT statement, int column, int size, bool wide)
{
    // One place is added for the terminator: a declared size of 20 gives 21. No size gives 256,
    // and 100000 is held to 65536, with the rest read in further pieces.
    int chunk = size <= 0 ? 256 : size > 65536 ? 65536 : size + 1;
    QString text;
    SQLLEN length = 0;
    if (wide) {
        // One read of the whole value where the driver tells its length.
        const SQLRETURN probe = SQLGetData(statement, SQLUSMALLINT(column + 1), SQL_C_WCHAR, nullptr, 0, &length);
        if (SQL_SUCCEEDED(probe) && length == SQL_NULL_DATA)
            return {};
        // The length is in bytes: 20 make 10 characters, and 11 places with the NUL. A negative
        // answer means the driver cannot tell, and the chunk chosen from the column size stays.
        if (SQL_SUCCEEDED(probe) && length > 0)
            chunk = int(length / SQLLEN(sizeof(SQLWCHAR)) + 1);
        QVarLengthArray<char16_t> buffer(chunk);
        const SQLLEN bytes = SQLLEN(chunk) * SQLLEN(sizeof(SQLWCHAR));
        for (;;) {
            const SQLRETURN r = SQLGetData(statement, SQLUSMALLINT(column + 1), SQL_C_WCHAR, buffer.data(), bytes, &length);
            // SQL_NO_DATA says the earlier pieces were the whole value. It does not count as
            // success, so it has to be tested before the failure check.
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r))
                return QString();
            if (length == SQL_NULL_DATA)
                return {};
            // The driver does not know how much is left, so the buffer is taken as full and the
            // next read decides whether more follows.
            if (length == SQL_NO_TOTAL) {
                text += QString::fromUtf16(buffer.data(), withoutTerminator(buffer.data(), chunk));
                continue;
            }
            // After a truncated read `length` tells what was left before the call, not what was
            // stored, so the full buffer is taken and its NUL dropped.
            const qsizetype got = r == SQL_SUCCESS_WITH_INFO ? chunk : qsizetype(length / SQLLEN(sizeof(SQLWCHAR)));
            text += QString::fromUtf16(buffer.data(), withoutTerminator(buffer.data(), qMin<qsizetype>(got, chunk)));
            // A length equal to the buffer still means a cut, because the terminator needed the
            // last place; only a smaller one ends the value.
            if (length < bytes)
                break;
        }
        return text;
    }
    QVarLengthArray<char> buffer(chunk);
    for (;;) {
        const SQLRETURN r = SQLGetData(statement, SQLUSMALLINT(column + 1), SQL_C_CHAR, buffer.data(), chunk, &length);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return QString();
        if (length == SQL_NULL_DATA)
            return {};
        if (length == SQL_NO_TOTAL)
            return QString();
        // Traced for 1000 ASCII characters in a 256-byte buffer: the lengths reported are 1000,
        // 745, 490 and 235. The first three reads yield 255 characters each after the NUL is
        // dropped, and the last one 235, which is below 256 and ends the loop.
        const qsizetype got = r == SQL_SUCCESS_WITH_INFO ? chunk : qsizetype(length);
        text += QString::fromUtf8(buffer.data(), withoutTerminator(buffer.data(), qMin<qsizetype>(got, chunk)));
        if (length < SQLLEN(chunk))
            break;
    }
    return text;
}

QVariant readBinary(SQLHSTMT statement, int column, SQLULEN size)
{
    // Binary data has no terminator, so the declared size needs no extra byte. The first piece is
    // at most 65536 bytes, or 255 when no size is known.
    SQLLEN chunk = size == 0 ? 255 : size > 65536 ? 65536 : SQLLEN(size);
    QByteArray bytes(chunk, Qt::Uninitialized);
    qsizetype read = 0;
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN r =
            SQLGetData(statement, SQLUSMALLINT(column + 1), SQL_C_BINARY, bytes.data() + read, chunk, &length);
        if (!SQL_SUCCEEDED(r))
            break;
        if (length == SQL_NULL_DATA)
            return {};
        // The piece filled its room and more is waiting. A 1000-byte value with no declared size
        // first gives 255 bytes; the buffer then grows by 65536, the second read appends 745 at
        // offset 255, and the result is trimmed to 1000.
        if (length > chunk || length == SQL_NO_TOTAL) {
            read += chunk;
            chunk = 65536;
        } else {
            read += length;
        }
        // Plain success, unlike success with info, marks the last piece; the unused tail of the
        // buffer is cut off.
        if (r == SQL_SUCCESS) {
            bytes.resize(read);
            break;
        }
        bytes.resize(bytes.size() + chunk);
    }
    return bytes;
}

// A value of fixed size; `convert` makes the QVariant of it.
template <typename Value, typename Convert>
QVariant readFixed(SQLHSTMT statement, int column, SQLSMALLINT cType, Convert convert)
{
    // One call is enough, since the C type's size is fixed. NULL and a failed read both give an
    // invalid QVariant.
    Value value{};
    SQLLEN length = 0;
    const SQLRETURN r = SQLGetData(statement, SQLUSMALLINT(column + 1), cType, &value, sizeof value, &length);
    if (!SQL_SUCCEEDED(r) || length == SQL_NULL_DATA)
        return {};
    return convert(value);
}

// `Value` is the C type the driver fills, `Result` the Qt type callers get; the two may be
// different types of the same width.
template <typename Value, typename Result>
QVariant readNumber(SQLHSTMT statement, int column, SQLSMALLINT cType)
{
    return readFixed<Value>(statement, column, cType, [](Value value) { return QVariant::fromValue(Result(value)); });
}

// QSqlResult's test of a bound value: a null string, array or date counts as NULL.
bool isNullValue(const QVariant &value)
{
    // A variant that wraps a null string or an invalid date is not null by itself, so the wrapped
    // value is examined too.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

// Copies the raw bytes of a number or ODBC struct, in the memory layout the driver expects behind
// a parameter pointer.
template <typename T>
QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

std::vector<Column> describe(SQLHSTMT statement)
{
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement, &count);
    // The count stays 0 when the statement has no result set or the driver refuses, and the empty
    // list tells the caller that there is nothing to fetch.
    std::vector<Column> columns(size_t(qMax<SQLSMALLINT>(count, 0)));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLSMALLINT nullable = 0;
        Column &column = columns[size_t(i)];
        // QODBC takes a description that came with a warning for none.
        if (SQLDescribeColW(statement, SQLUSMALLINT(i + 1), name, 256, &nameLength, &type, &column.size,
                            &column.digits, &nullable)
            != SQL_SUCCESS) {
            // The slot is kept, so that later columns do not move to another index.
            column = Column();
            continue;
        }
        // Signed is assumed when the driver does not answer, because the flag then keeps this
        // value.
        SQLLEN unsignedFlag = SQL_FALSE;
        SQLColAttributeW(statement, SQLUSMALLINT(i + 1), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &unsignedFlag);
        column.type = metaTypeOf(type, unsignedFlag == SQL_FALSE);
    }
    return columns;
}

// Must be called with the statement on a fetched row and with the `info` that describe() gave for
// the same column. Only text columns honour `wide`; numbers read as text are fetched in narrow
// characters.
QVariant read(SQLHSTMT statement, int column, const Column &info, bool wide)
{
    // QODBC's field length: the column size, or -1 for none.
    const int length = info.size == 0 ? -1 : int(info.size);
    switch (info.type) {
    case QMetaType::LongLong:
        return readNumber<SQLBIGINT, qlonglong>(statement, column, SQL_C_SBIGINT);
    case QMetaType::ULongLong:
        return readNumber<SQLUBIGINT, qulonglong>(statement, column, SQL_C_UBIGINT);
    // Short columns are widened, so they come back as int, and the unsigned ones below as uint.
    case QMetaType::Int:
    case QMetaType::Short:
        return readNumber<SQLINTEGER, int>(statement, column, SQL_C_SLONG);
    case QMetaType::UInt:
    case QMetaType::UShort:
        return readNumber<SQLUINTEGER, uint>(statement, column, SQL_C_ULONG);
    case QMetaType::QDate:
        return readFixed<DATE_STRUCT>(statement, column, SQL_C_DATE, [](const DATE_STRUCT &date) {
            return QVariant(QDate(date.year, date.month, date.day));
        });
    case QMetaType::QTime:
        return readFixed<TIME_STRUCT>(statement, column, SQL_C_TIME, [](const TIME_STRUCT &time) {
            return QVariant(QTime(time.hour, time.minute, time.second));
        });
    case QMetaType::QDateTime:
        return readFixed<TIMESTAMP_STRUCT>(statement, column, SQL_C_TIMESTAMP, [](const TIMESTAMP_STRUCT &stamp) {
            // The fraction counts nanoseconds and QTime keeps milliseconds: 123456789 becomes 123.
            return QVariant(QDateTime(QDate(stamp.year, stamp.month, stamp.day),
                                      QTime(stamp.hour, stamp.minute, stamp.second, int(stamp.fraction / 1000000))));
        });
    case QMetaType::QByteArray:
        return readBinary(statement, column, info.size);
    case QMetaType::QString:
        return readText(statement, column, length, wide);
    // The decimal point takes a place that the precision does not count: 10 digits with 2 decimals
    // ask for 11. With no size, -1 + 1 gives 0, which readText() treats as unknown too.
    case QMetaType::Double:
        // High precision: the driver's own text of the number.
        return readText(statement, column, length + (info.digits > 0 ? 1 : 0), false);
    default:
        return readText(statement, column, length, false);
    }
}

// Storage and indicators get their full length here and are not resized later, since bind() gives
// their addresses to the driver.
Parameters::Parameters(const QVariantList &values, bool wide, int timestampDigits)
    : m_values(values), m_wide(wide), m_timestampDigits(timestampDigits), m_storage(size_t(values.size())),
      m_indicators(size_t(values.size()), 0)
{
}

bool Parameters::needsTimestampSize(const QVariantList &values)
{
    return std::any_of(values.begin(), values.end(),
                       [](const QVariant &value) { return value.typeId() == QMetaType::QDateTime; });
}

int Parameters::timestampSize(SQLHDBC connection)
{
    // 19 is the length of "yyyy-mm-dd hh:mm:ss", a timestamp without a fraction. It is the answer
    // whenever the driver cannot describe its type.
    int size = 19;
    OdbcHandle statement(SQL_HANDLE_STMT, connection);
    if (!statement || !SQL_SUCCEEDED(SQLGetTypeInfo(statement.get(), SQL_TIMESTAMP))
        || !SQL_SUCCEEDED(SQLFetch(statement.get())))
        return size;
    // Column 3 of the type information is the column size; a type with milliseconds has 23.
    SQLINTEGER columnSize = 0;
    if (SQLGetData(statement.get(), 3, SQL_INTEGER, &columnSize, sizeof columnSize, nullptr) == SQL_SUCCESS)
        size = int(columnSize);
    return size;
}

// Must run before the statement is executed. The driver gets pointers, not values, and reads them
// only at execution, so neither the storage nor the indicators may change in between. It stops at
// the first parameter the driver does not take.
bool Parameters::bind(SQLHSTMT statement)
{
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const QVariant &value = m_values.at(i);
        const size_t at = size_t(i);
        QByteArray &storage = m_storage[at];
        SQLLEN *indicator = &m_indicators[at];
        const bool null = isNullValue(value);
        if (null)
            *indicator = SQL_NULL_DATA;
        // A fixed-size value needs no length, so a null pointer stands for "not NULL" and the
        // indicator is passed only to say NULL.
        SQLLEN *nullIndicator = null ? indicator : nullptr;
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        // Both helpers take the storage address when they are called, so each case has to fill
        // `storage` first.
        auto fixed = [&](SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits) {
            return SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, size, digits,
                                    storage.data(), 0, nullIndicator);
        };
        auto variable = [&](SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size) {
            // Text and bytes need their length in bytes. For NULL the indicator already holds
            // SQL_NULL_DATA and must not be overwritten.
            if (!null)
                *indicator = storage.size();
            return SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, size, 0, storage.data(),
                                    storage.size(), indicator);
        };
        SQLRETURN r = SQL_ERROR;
        switch (value.typeId()) {
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            // For an invalid date these fields mean nothing; the NULL indicator makes the driver
            // ignore them.
            storage = bytesOf(DATE_STRUCT{SQLSMALLINT(date.year()), SQLUSMALLINT(date.month()), SQLUSMALLINT(date.day())});
            r = fixed(SQL_C_DATE, SQL_DATE, 0, 0);
            break;
        }
        case QMetaType::QTime: {
            const QTime time = value.toTime();
            storage = bytesOf(TIME_STRUCT{SQLUSMALLINT(time.hour()), SQLUSMALLINT(time.minute()), SQLUSMALLINT(time.second())});
            r = fixed(SQL_C_TIME, SQL_TIME, 0, 0);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            const QDate date = stamp.date();
            const QTime time = stamp.time();
            // Fraction digits beyond those the type keeps are dropped (20: the
            // digits and separators up to the seconds' point).
            const int digits = m_timestampDigits - 20;
            SQLUINTEGER fraction = 0;
            if (digits > 0) {
                // Milliseconds become nanoseconds, then the digits the type lacks are cut. With
                // size 22, `digits` is 2 and `keep` is 10^7, so 123 ms goes from 123000000 to
                // 120000000. With 23 it stays 123000000, and with 19 the fraction is 0.
                fraction = SQLUINTEGER(time.msec()) * 1000000;
                const auto keep = SQLUINTEGER(std::pow(10.0, 9 - qMin(9, digits)));
                fraction = fraction / keep * keep;
            }
            storage = bytesOf(TIMESTAMP_STRUCT{SQLSMALLINT(date.year()), SQLUSMALLINT(date.month()),
                                               SQLUSMALLINT(date.day()), SQLUSMALLINT(time.hour()),
                                               SQLUSMALLINT(time.minute()), SQLUSMALLINT(time.second()), fraction});
            r = fixed(SQL_C_TIMESTAMP, SQL_TIMESTAMP, SQLULEN(m_timestampDigits), SQLSMALLINT(digits));
            break;
        }
        case QMetaType::Int:
            storage = bytesOf(SQLINTEGER(value.toInt()));
            r = fixed(SQL_C_SLONG, SQL_INTEGER, 0, 0);
            break;
        case QMetaType::UInt:
            storage = bytesOf(SQLUINTEGER(value.toUInt()));
            // Declared as a 15-digit NUMERIC, which has room for the ten digits of the largest
            // value, 4294967295.
            r = fixed(SQL_C_ULONG, SQL_NUMERIC, 15, 0);
            break;
        case QMetaType::Short:
            storage = bytesOf(SQLSMALLINT(value.value<short>()));
            r = fixed(SQL_C_SSHORT, SQL_SMALLINT, 0, 0);
            break;
        case QMetaType::UShort:
            storage = bytesOf(SQLUSMALLINT(value.value<ushort>()));
            r = fixed(SQL_C_USHORT, SQL_NUMERIC, 15, 0);
            break;
        case QMetaType::Double:
            storage = bytesOf(SQLDOUBLE(value.toDouble()));
            r = fixed(SQL_C_DOUBLE, SQL_DOUBLE, 0, 0);
            break;
        case QMetaType::Float:
            storage = bytesOf(SQLREAL(value.toFloat()));
            r = fixed(SQL_C_FLOAT, SQL_REAL, 0, 0);
            break;
        case QMetaType::LongLong:
            storage = bytesOf(SQLBIGINT(value.toLongLong()));
            r = fixed(SQL_C_SBIGINT, SQL_BIGINT, 0, 0);
            break;
        case QMetaType::ULongLong:
            storage = bytesOf(SQLUBIGINT(value.toULongLong()));
            r = fixed(SQL_C_UBIGINT, SQL_BIGINT, 0, 0);
            break;
        case QMetaType::QByteArray:
            // The array is shared with the variant at first; the non-const data() call in the
            // helper gives the storage a copy of its own.
            storage = value.toByteArray();
            r = variable(SQL_C_BINARY, SQL_LONGVARBINARY, SQLULEN(storage.size()));
            break;
        case QMetaType::Bool:
            storage = bytesOf(static_cast<unsigned char>(value.toBool()));
            r = fixed(SQL_C_BIT, SQL_BIT, 0, 0);
            break;
        case QMetaType::QString:
            if (m_wide) {
                const QString text = value.toString();
                // The bytes are copied because `text` ends with this block while the driver reads
                // them later. The size leaves out the terminator, as the indicator carries the
                // length.
                storage = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
                // The limit counts bytes, not characters: 127 UTF-16 units make 254 bytes and stay
                // WVARCHAR, while 128 make 256 and go out as the long type.
                r = variable(SQL_C_WCHAR, storage.size() > 254 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                             SQLULEN(storage.size()));
            } else {
                // The same limit applies to the UTF-8 bytes, so text outside ASCII reaches the
                // long type with fewer characters.
                storage = value.toString().toUtf8();
                r = variable(SQL_C_CHAR, storage.size() > 254 ? SQL_LONGVARCHAR : SQL_VARCHAR, SQLULEN(storage.size()));
            }
            break;
        default:
            // QODBC binds a value of any other type as an empty binary value
            // (NULL for an invalid QVariant).
            if (!null)
                *indicator = 0;
            r = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 1, 0,
                                 storage.data(), 1, indicator);
            break;
        }
        // A binding that succeeded with a warning is refused too, and the caller then reads the
        // diagnostics from the statement.
        if (r != SQL_SUCCESS)
            return false;
    }
    return true;
}

} // namespace OdbcValues
