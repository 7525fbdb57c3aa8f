// The parts of an import that come before it: the preview and the mapping.
#include <QFile>
#include <functional>

#include "data/Field.h"
#include "data/Table.h"
#include "data/TableImport.h"
#include "engine/TableSchema.h"
#include "platform/CsvReader.h"
#include "platform/Exceptions.h"

namespace TableImport {

CsvEncoding guessEncoding(const QString &path)
{
    // Only the first 64 KiB are read, so a huge file costs no more than a small one.
    QFile file(path);
    openForReading(file);
    return CsvReader::guessEncoding(file.read(64 * 1024));
}

// Reading is bounded twice, by bytes in the reader and by records in the loop, so one enormous
// record can't make the preview load the whole file.
Preview preview(const QString &path, CsvEncoding encoding, QChar separator)
{
    QFile file(path);
    openForReading(file);
    CsvReader reader(file, encoding, separator, previewBytes);
    Preview preview;
    CsvRecord record;
    // The count is tested before next(), so no record is taken from the reader and then dropped
    // when the preview is full.
    while (int(preview.records.size()) < previewRecords && reader.next(record))
        preview.records.push_back(record);
    // With a full preview, one more record is tried just to learn whether the file goes on; it is
    // not kept.
    preview.cut = reader.limitReached() || (int(preview.records.size()) == previewRecords && reader.next(record));
    return preview;
}

// Gives a field index for each file column, or -1 when the fields run out. No field is used twice.
// With fields id, name, age and headers NAME, x, y the result is 1, 0, 2: name matches ignoring
// case, and the others are filled by place.
QVector<int> guessMapping(const Table &table, const QStringList &headers, int fileColumns)
{
    const TableSchema &schema = table.schema();
    QVector<int> mapping(fileColumns, -1);
    QVector<bool> taken(table.FieldCount(), false);
    // Generated columns count as taken from the start, so nothing is mapped to them.
    for (int i = 0; i < table.FieldCount(); ++i)
        taken[i] = schema.columns[size_t(i)].generated;

    using Match = std::function<bool(const Field &, const QString &)>;
    const Match byName = [](const Field &field, const QString &header) { return field.FieldName() == header; };
    const Match byTitle = [](const Field &field, const QString &header) { return field.DisplayLabel() == header; };
    const Match ignoringCase = [](const Field &field, const QString &header) {
        return field.FieldName().compare(header, Qt::CaseInsensitive) == 0
            || field.DisplayLabel().compare(header, Qt::CaseInsensitive) == 0;
    };
    // Each rule runs over all headers before the next, looser one starts. Otherwise an early
    // column could take, by a loose match, the field a later column names exactly.
    for (const Match &match : {byName, byTitle, ignoringCase}) {
        for (int column = 0; column < fileColumns && column < headers.size(); ++column) {
            if (mapping[column] >= 0)
                continue;
            for (int field = 0; field < table.FieldCount(); ++field) {
                if (!taken[field] && match(*table.Fields().at(size_t(field)), headers.at(column).trimmed())) {
                    mapping[column] = field;
                    taken[field] = true;
                    break;
                }
            }
        }
    }
    // The rest by place, among the columns not yet taken.
    int next = 0;
    for (int column = 0; column < fileColumns; ++column) {
        if (mapping[column] >= 0)
            continue;
        // `next` never has to go back, because a taken field is never released.
        while (next < taken.size() && taken[next])
            ++next;
        if (next < taken.size()) {
            mapping[column] = next;
            taken[next] = true;
        }
    }
    return mapping;
}

} // namespace TableImport
