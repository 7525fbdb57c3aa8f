#include "engine/SqliteTextHeads.h"

#include <QStringDecoder>
#include <sqlite3.h>

#include "engine/Connection.h"
#include "engine/LongValue.h"
#include "engine/SqliteDialect.h"
#include "engine/SqliteSetup.h"
#include "engine/TableSchema.h"

namespace {

// A text of at most textHead UTF-16 units takes at most three bytes a unit,
// so a longer value is held in part, and the bytes left after dropping a
// character split by the cut still hold more than textHead units.
constexpr int kHeadBytes = 4 * LongValues::textHead;
// Enough for textHead characters of one or two bytes each, and mostly in
// the record's own page.
constexpr int kFirstBytes = LongValues::textHead + 64;

// The text of the first bytes of a value; `cut`: more follows, and the last
// character is dropped whole, since the cut may have split it. Nothing when
// the bytes are not UTF-8.
std::optional<QString> decodeStart(QByteArrayView bytes, bool cut)
{
    if (cut) {
        qsizetype end = bytes.size() - 1;
        while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    // SQLite reads these two noncharacters (EF BF BE, EF BF BF) as U+FFFD.
    if (bytes.contains("\xEF\xBF")) {
        text.replace(QChar(0xFFFE), QChar(0xFFFD));
        text.replace(QChar(0xFFFF), QChar(0xFFFD));
    }
    return text;
}

// Numbers are read as they are. A column declared no longer than a page
// shows (VARCHAR(40)) keeps substr(): its texts are short in practice, and a
// handle per value would cost more than it saves.
bool coverable(const ColumnInfo &column)
{
    if (column.kind == ColumnKind::String && column.size > 0 && column.size <= LongValues::textHead)
        return false;
    return column.kind != ColumnKind::Integer && column.kind != ColumnKind::Float
        && column.kind != ColumnKind::Boolean;
}

// Asked of the engine directly: a question about the file, not a statement
// of the table's reading.
bool plainUtf8Table(sqlite3 *db, const QString &table)
{
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT (SELECT encoding FROM pragma_encoding), type, wr FROM pragma_table_list "
                      "WHERE schema = 'main' AND name = ?";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    bool plain = false;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto text = [&](int column) {
            return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
        };
        plain = text(0) == "UTF-8" && text(1) == "table" && sqlite3_column_int(statement, 2) == 0;
    }
    sqlite3_finalize(statement);
    return plain;
}

} // namespace

std::unique_ptr<TextHeads> SqliteTextHeads::create(Connection &connection, const TableSchema &schema)
{
    if (schema.keyKind != RowKeyKind::RowId)
        return {};
    bool anyCovered = false;
    for (const ColumnInfo &column : schema.columns) {
        if (column.generated)
            return {};
        anyCovered = anyCovered || coverable(column);
    }
    sqlite3 *db = SqliteSetup::handleOf(connection);
    if (!anyCovered || !db || !plainUtf8Table(db, schema.name))
        return {};
    return std::unique_ptr<TextHeads>(new SqliteTextHeads(db, schema));
}

SqliteTextHeads::SqliteTextHeads(sqlite3 *db, const TableSchema &schema) : m_db(db), m_table(schema.name.toUtf8())
{
    for (const ColumnInfo &column : schema.columns)
        m_columns.push_back(coverable(column) ? column.name.toUtf8() : QByteArray());
    m_blobs.assign(m_columns.size(), nullptr);
}

SqliteTextHeads::~SqliteTextHeads()
{
    release();
}

bool SqliteTextHeads::covers(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() && !m_columns[size_t(column)].isEmpty();
}

SqlDialect::ColumnRead SqliteTextHeads::displayRead(const QString &quoted, int bytes) const
{
    return SqliteDialect::cutRead(quoted, -1, bytes);
}

std::optional<QVariant> SqliteTextHeads::read(int column, const QVariantList &key)
{
    bool isRowid = false;
    const qint64 rowid = key.value(0).toLongLong(&isRowid);
    if (!covers(column) || key.size() != 1 || !isRowid)
        return std::nullopt;
    sqlite3_blob *&blob = m_blobs[size_t(column)];
    const int opened = blob ? sqlite3_blob_reopen(blob, rowid)
                            : sqlite3_blob_open(m_db, "main", m_table.constData(), m_columns[size_t(column)].constData(),
                                                rowid, 0, &blob);
    const auto failed = [&] {
        // A handle that failed to move is spent.
        sqlite3_blob_close(blob);
        blob = nullptr;
        return std::nullopt;
    };
    if (opened != SQLITE_OK)
        return failed();
    const int size = sqlite3_blob_bytes(blob);
    char bytes[kHeadBytes];
    int had = 0;
    QString text;
    // The first bytes decide most texts, and the record's own page often
    // holds them; the rest up to kHeadBytes comes from the overflow pages.
    for (const int want : {kFirstBytes, kHeadBytes}) {
        const int take = qMin(size, want);
        if (sqlite3_blob_read(blob, bytes + had, take - had, had) != SQLITE_OK)
            return failed();
        had = take;
        std::optional<QString> decoded = decodeStart(QByteArrayView(bytes, take), take < size);
        // Bytes that are not UTF-8 are read by SQLite's own rules, through SQL.
        if (!decoded)
            return std::nullopt;
        text = *std::move(decoded);
        if (take == size || text.size() > LongValues::textHead)
            break;
    }
    return LongValues::held(text, -1);
}

void SqliteTextHeads::release()
{
    for (sqlite3_blob *&blob : m_blobs) {
        sqlite3_blob_close(blob);
        blob = nullptr;
    }
}
