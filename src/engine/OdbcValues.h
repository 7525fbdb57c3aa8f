#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariantList>
#include <sql.h>
#include <vector>

// Values bound to and read from an ODBC statement handle exactly as Qt's
// QODBC driver binds and reads them with high precision, so a statement run
// on a handle of its own gives the rows an ordinary statement gives: the same
// Qt types, reals and exact numbers as the driver's text, NULL as an invalid
// QVariant.
namespace OdbcValues {

// A result column as QODBC describes it.
struct Column {
    int type = QMetaType::UnknownType; // the QMetaType the driver maps the SQL type to
    SQLULEN size = 0;                  // SQLDescribeCol's column size
    SQLSMALLINT digits = 0;            // and decimal digits
};

// The columns of the result `statement` holds.
std::vector<Column> describe(SQLHSTMT statement);
// One value of the fetched row; `wide`: the driver hands text over as
// UTF-16 (QSqlDriver::Unicode).
QVariant read(SQLHSTMT statement, int column, const Column &info, bool wide);

// The values of a statement bound as QODBC binds them, kept alive while it runs.
class Parameters {
public:
    // `timestampDigits`: the driver's timestamp column size (QODBC's
    // datetime precision), read with timestampSize().
    Parameters(const QVariantList &values, bool wide, int timestampDigits);
    Parameters(const Parameters &) = delete;
    Parameters &operator=(const Parameters &) = delete;
    bool bind(SQLHSTMT statement);
    // Whether a value needs timestampSize() first.
    static bool needsTimestampSize(const QVariantList &values);
    // The size the driver gives its TIMESTAMP type, as QODBC asks it.
    static int timestampSize(SQLHDBC connection);

private:
    QVariantList m_values;
    bool m_wide;
    int m_timestampDigits;
    std::vector<QByteArray> m_storage;
    std::vector<SQLLEN> m_indicators;
};

} // namespace OdbcValues
