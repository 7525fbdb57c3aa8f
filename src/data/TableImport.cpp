/*
 * Loads CSV records into the open table through a BulkInsert. TableImport::read() works inside
 * Table::bulkWrite(), so an exception leaving its callback undoes the rows already added, and on
 * success the table is read again. Each record passes the field count check, then columnValue()
 * converts its mapped fields, then the insert takes the row. Faults of conversion, of the CSV text
 * and of the bulk insert are turned into EDatabaseError, with the record's line where it is known.
 */
#include "data/TableImport.h"

#include <QFile>
#include <QFileInfo>

#include "data/Field.h"
#include "data/FieldText.h"
#include "data/Table.h"
#include "engine/BulkInsert.h"
#include "engine/Connection.h"
#include "engine/TableSchema.h"
#include "platform/Exceptions.h"

namespace {

constexpr qint64 reportEvery = 1000;

// A record's fault as the box says it: its first line, the column, the message.
[[noreturn]] void badRecord(qint64 line, const QString &column, const QString &message)
{
    if (column.isEmpty())
        throw EDatabaseError(QString::fromUtf8("%1 行目: %2").arg(line).arg(message));
    // The line is filled in first, then column and message in one call, so a percent sign and
    // digit inside the column name is not taken for a placeholder.
    throw EDatabaseError(QString::fromUtf8("%1 行目、列 '%2': %3").arg(line).arg(column, message));
}

QByteArray binaryValue(const QString &text, const QString &label)
{
    // Only a quoted empty field gets here, as columnValue() has already made the unquoted one
    // NULL. The result is an empty array, not a null one.
    if (text.isEmpty())
        return QByteArray("");
    const QString digits = text.mid(2);
    // A bare "0x" passes and gives zero bytes, "0xABC" fails for its odd digit count, and text
    // shorter than two characters fails the prefix test.
    bool hex = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) && digits.size() % 2 == 0;
    for (const QChar c : digits)
        hex = hex && c.isDigit() | (c.toLower() >= u'a' && c.toLower() <= u'f');
    if (!hex)
        throw EConvertError(QString::fromUtf8("'%1' は項目 '%2' に適したバイナリ値ではありません").arg(text, label));
    return QByteArray::fromHex(digits.toLatin1());
}

// The value a field of the file gives a column.
QVariant columnValue(const CsvField &field, const ColumnInfo &column, const QString &label)
{
    if (!field.quoted && field.text.isEmpty())
        return FieldText::toParameter(QVariant(), column);
    if (column.kind == ColumnKind::Blob)
        return binaryValue(field.text, label);
    // A text that cutting would change is refused rather than shortened. A size of 0 or less sets
    // no limit.
    if (column.kind == ColumnKind::String && column.size > 0 && FieldText::cut(field.text, column.size) != field.text)
        throw EConvertError(QString::fromUtf8("値が項目 '%1' には長すぎます (%2 文字まで)").arg(label).arg(column.size));
    return FieldText::toParameter(FieldText::parse(field.text, column.kind, column, label), column);
}

} // namespace

namespace TableImport {

void openForReading(QFile &file)
{
    // A missing file passes this test on purpose of the next one: open() fails and supplies the
    // reason.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        throw EInOutError(QString::fromUtf8("'%1' はファイルではありません").arg(file.fileName()), 0);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QString::fromUtf8("ファイル '%1' を読めません: %2").arg(file.fileName(), file.errorString()), 0);
}

qint64 read(Table &table, const QString &path, const CsvImportOptions &options, const TransferProgress &progress)
{
    qint64 rows = 0;
    table.bulkWrite([&] {
        QFile file(path);
        openForReading(file);
        const TableSchema &schema = table.schema();
        QVector<int> columns;  // the table columns written, in the order of their file columns
        QVector<int> fromFile; // per written column, its file column
        QStringList labels;
        // The first file column mapped to a table column wins. Mapping {2, -1, 0, 2} gives columns
        // {2, 0} and fromFile {0, 2}; the last entry is dropped as a duplicate.
        for (int i = 0; i < options.mapping.size(); ++i) {
            const int column = options.mapping.at(i);
            if (column < 0 || columns.contains(column))
                continue;
            columns.append(column);
            fromFile.append(i);
            labels.append(table.Fields().at(size_t(column))->DisplayLabel());
        }
        const std::unique_ptr<BulkInsert> insert = BulkInsert::create(table.connection(), schema, columns);
        CsvReader reader(file, options.encoding, options.separator);
        CsvRecord record;
        QVariantList values(columns.size());
        bool header = options.headerRow;
        try {
            while (reader.next(record)) {
                if (header) {
                    header = false;
                    continue;
                }
                // Counted against the whole mapping, columns left out included, so that every
                // index in fromFile exists in the record. The header is skipped before this check.
                if (qsizetype(record.fields.size()) != options.mapping.size())
                    badRecord(record.line, {},
                              QString::fromUtf8("項目が %1 個あります (%2 個のはずです)")
                                  .arg(record.fields.size())
                                  .arg(options.mapping.size()));
                for (qsizetype i = 0; i < columns.size(); ++i) {
                    try {
                        values[i] = columnValue(record.fields.at(size_t(fromFile.at(i))),
                                                schema.columns[size_t(columns.at(i))], labels.at(i));
                    } catch (const EConvertError &e) {
                        badRecord(record.line, labels.at(i), e.Message());
                    }
                }
                insert->add(values, record.line);
                ++rows;
                if (!insert->holding())
                    progress.stepped(); // between rows or batches, never inside an insert
                if (rows % reportEvery == 0)
                    progress.done(rows);
            }
            // Rows the insert still holds are written here. It stays inside the try block so that
            // a refusal of them is reported like any other.
            insert->finish();
        } catch (const EBulkRefused &refused) {
            // Without a line number there is no record to name, so the message goes out alone.
            if (refused.line() <= 0)
                throw EDatabaseError(refused.Message());
            // Goes from the refused column's name to its field index and then to its place among
            // the written columns, to show the label. An unknown column gives -1 and keeps its own
            // name.
            const int at = columns.indexOf(table.FindField(refused.column()) ? table.FindField(refused.column())->Index() : -1);
            badRecord(refused.line(), at >= 0 ? labels.at(at) : refused.column(), refused.Message());
        } catch (const ECsvError &fault) {
            throw EDatabaseError(fault.Message());
        }
        // Reports the remainder too: 2500 rows are announced at 1000, 2000 and here.
        progress.done(rows);
    });
    return rows;
}

} // namespace TableImport
