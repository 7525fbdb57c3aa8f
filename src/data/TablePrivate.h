#pragma once

#include <QVariantList>
#include <QVector>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/Field.h"
#include "data/RowWindow.h"
#include "data/Table.h"
#include "engine/KeyPlace.h"
#include "engine/RowWriter.h"
#include "engine/TableReader.h"

class Connection;

struct Table::Private {
    Private(Table &owner, Session &session) : q(owner), session(session) {}

    Table &q;
    Session &session;
    QString databaseName;
    QString tableName;

    Database *database = nullptr;
    std::unique_ptr<TableReader> reader;
    std::unique_ptr<RowWriter> writer;
    std::unique_ptr<RowWindow> window;
    std::vector<std::unique_ptr<Field>> fields;

    State state = dsInactive;
    bool bof = true;
    bool eof = true;
    // Prior() or Next() landed on the first or last row: the table stands at
    // that end although Bof/Eof, as datasets keep them, are not yet set.
    bool steppedToFirst = false;
    bool steppedToLast = false;
    int requestedBuffer = 1;

    // The row being edited or inserted: its values and which ones the user set.
    QVariantList editValues;
    QVector<bool> modified;
    // The edited row as it was read, as its write will name it (RowWriter::asRead).
    Row editRow;

    // The place of a row estimated from its key; read at open, kept in memory.
    std::unique_ptr<KeyPlace> place;
    // The place of a row in a sorted view, estimated from its sort value.
    std::unique_ptr<KeyPlace> sortPlace;
    int sortField = -1;
    bool sortDescending = false;
    bool sorted() const { return sortField >= 0; }
    // The estimated place of the current row in a sorted view, and a jump.
    double sortedPosition() const;
    void moveToSortedPosition(double fraction);
    // The view's filter as the user typed it, one text per field; empty
    // when unfiltered.
    QStringList filterTexts;
    bool filtered() const { return !reader->filter().isEmpty(); }
    // The sort value of the view's first row, kept from its first page
    // until the last row's is known: the scroll bar's scale needs both.
    // Reading the last one costs a second sort where no index serves the
    // column, so it waits until the cursor leaves the first rows.
    QVariant sortStart;
    bool sortEndsKnown = false;
    // A sorted view was read from its first row: its place starts anew.
    void startSortPlace();
    // The last row's value when the window holds it (a short view, Last).
    void learnSortEnd();
    // The same read from the view (a long statement) when the window does
    // not hold it; before a move leaves the first rows, so a cancel keeps
    // the view and its row.
    void needSortPlace();
    void placeSortBetween(const QVariant &first, const QVariant &last);
    // The view was read again from its first row (a new order or filter).
    void viewReadFromFirst();
    // A table without a key (a view) is placed by offset over its row count,
    // counted when first needed and dropped when rows change.
    std::optional<qint64> rowCount;

    const TableSchema &schema() const { return reader->schema(); }
    Connection &connection() const;
    bool editing() const { return state == dsEdit || state == dsInsert; }

    // "<objectName>: message", as the program's messages name the component.
    QString prefixed(const QString &message) const;
    void checkActive() const;
    // What names the table (its database, its table) changes only while it is closed.
    void checkInactive() const;
    void checkCanModify() const;
    void checkEditing() const;
    // Before any move: a changed row is posted, an untouched one cancelled.
    void checkBrowseMode();
    void forgetFigures();
    // The leading key part of the current row; invalid when there is none.
    QVariant currentLeading() const;
    // After First or Last: the window's end is the table's.
    void noteEnds();
    void resetEdit();
    // The estimate of a row's place from its key, read from the view's two
    // ends and the key's statistics.
    void readPlace();
    // The engine's statistics of the key: the table's, whatever the filter;
    // read when the table opens and again after a bulk write.
    std::optional<KeyStatistics> keyStatistics;
    void teardown();

    // The current row's value as held: a long value may be held in part.
    QVariant fieldValue(int index) const;
    // The same value read whole when it is held in part.
    QVariant wholeFieldValue(int index) const;
    // Generated columns and binary values are never written: raises the
    // field's "cannot be changed" error for them.
    void checkWritable(int index) const;
    void setFieldValue(int index, const QVariant &value);

    // The last value read whole, kept while the row stays as it is (any
    // post, cancel or delete drops it), so an editor refreshed on every change
    // does not read a long value again and again.
    mutable QVariantList wholeKey;
    mutable int wholeColumn = -1;
    mutable QVariant wholeCache;
};
