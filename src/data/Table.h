#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class Connection;
struct FindRequest;
class Database;
class Field;
class Session;
struct TableSchema;

// A dataset over one table of an open database: a cursor over the rows in key
// order, read in pages (keyset queries), never the whole table at once.
//
// Events (set by the owner; an exception thrown from one propagates to the caller
// of the method that raised it):
//   AfterOpen   after Open() has made the table active at its first row
//   BeforeClose before an active table closes; throwing keeps it open
//   AfterClose  after it closed (state inactive, fields gone)
//   AfterPost   after a successful Post() of an edited or inserted row
//   AfterDelete after a successful Delete()
class Table : public QObject {
    Q_OBJECT
public:
    enum State { dsInactive, dsBrowse, dsEdit, dsInsert };

    explicit Table(Session &session, QObject *parent = nullptr);
    ~Table() override;

    // Set while the table is closed.
    QString DatabaseName() const;
    void setDatabaseName(const QString &name);
    QString TableName() const;
    void setTableName(const QString &name);

    void Open();
    // Drops an unposted edit or insert. Closing a closed table does nothing.
    void Close();
    bool Active() const;
    State state() const;

    void First();
    void Prior();
    void Next();
    void Last();
    // Moves by `distance` rows, stopping at either end; returns the rows moved.
    int MoveBy(int distance);
    // True right after Open and First(), and after a Prior() that found no row
    // before; Eof likewise at the other end. A Prior() that lands on the first
    // row leaves Bof false, so `while (!Bof()) { ...; Prior(); }` visits every
    // row. An empty table is Bof and Eof at once.
    bool Bof() const;
    bool Eof() const;
    // The table stands at its beginning: just opened, or moved to the first row
    // by First() or Prior(); AtEnd likewise at the last row by Last() or Next().
    // What a navigator enables its buttons by.
    bool AtBeginning() const;
    bool AtEnd() const;
    // 1-based position of the current row, -1 while inserting or when empty.
    // May count the rows before the current one: for callers that need the
    // number; nothing that navigates or displays asks for it.
    qint64 RecNo() const;
    // Rows in the table (a count query; never needed for display).
    qint64 RecordCount() const;
    bool IsEmpty() const;

    // Edit does nothing in edit or insert state and starts a new row on an empty table.
    void Edit();
    void Insert();
    // Like Insert, but the new row shows after the table's last row.
    void Append();
    // Runs inside a savepoint: a refused post raises EDatabaseError and leaves the
    // row in edit or insert state with the user's values; the transaction survives.
    void Post();
    void Cancel();
    void Delete();
    // False for a table without a row key (or a view): Edit, Insert and Delete
    // then raise "<objectName>: 書き込み禁止のデータは変更できません".
    bool CanModify() const;
    // Why a table with a row key cannot be changed nonetheless (its engine
    // cannot undo a change); empty otherwise. Edit, Insert and Delete add it
    // to their refusal.
    QString ReadOnlyReason() const;

    const std::vector<std::unique_ptr<Field>> &Fields() const;
    int FieldCount() const;
    // Raises EDatabaseError when there is no such field.
    Field *FieldByName(const QString &name) const;
    Field *FindField(const QString &name) const;

    // --- Row window for data-aware views --------------------------------------
    // A view asks for `count` rows; the buffer then holds up to that many rows
    // around the current one (the current row included), in key order.
    void setBufferCount(int count);
    int bufferCount() const;          // rows currently held (<= requested)
    int activeRecord() const;         // index of the current row in the buffer
    QVariant bufferValue(int row, int field) const; // current edits shown for the active row
    // What a cell shows of the value: the first line of its text form
    // (AsString), cut short with "…" when more follows. Long values are held
    // in part; the field reads the current row's value whole.
    QString bufferText(int row, int field) const;
    // Moves the cursor to a row of the buffer (posting a changed row first, as any move does).
    void moveToBufferRow(int row);
    // Approximate place of the current row, 0.0 (first) to 1.0 (last),
    // estimated from its key in memory; and a jump to such a place, one
    // keyset read. Neither counts rows (except on a view, which has no key).
    double position() const;
    void moveToPosition(double fraction);

    // --- Bulk work on the open table (export, import) -------------------------
    // The connection and schema the table reads through; valid while it is open.
    Connection &connection() const;
    const TableSchema &schema() const;
    // Runs `work` on the table's connection inside one savepoint, after posting
    // a changed row: a failure or a cancel (EAbort) undoes what `work` did and
    // keeps the rows posted before. Then the table is read again from its
    // first row and AfterPost is raised: the new rows count as posted. A table
    // that may not be modified raises its read-only error before `work` runs.
    void bulkWrite(const std::function<void()> &work);

    // --- The view's order ------------------------------------------------------
    // Sorts the view by `field` (the key breaking ties), ascending or
    // descending; -1 returns to key order. Posts a changed row first, then
    // reads the view again from its first row. Every Open starts in key
    // order. A page the engine must sort for runs as long work: a cancel
    // raises EAbort and leaves the view in the order it had. Raises
    // EDatabaseError for a field that cannot be sorted by (CanSort).
    void setSort(int field, bool descending);
    int sortField() const;
    bool sortDescending() const;
    // Reads the view again (rows others committed, posted rows to their
    // places), keeping the current row by its key where it still is.
    void Refresh();
    // Binary, json and xml fields do not sort.
    bool CanSort(int field) const;

    // --- The view's filter -------------------------------------------------------
    // One condition text per field, in field order (empty: no condition), all
    // combined with AND; the grammar is the filter row's (`abc`, `=abc`,
    // `<>abc`, `<abc`, `<=abc`, `>abc`, `>=abc`, their full-width forms,
    // `~pattern`, `=` alone, `IS NULL`, `IS NOT NULL`). Posts a changed row
    // first, then reads the view again from its first row; every Open starts
    // unfiltered. A value that does not convert by its column's type raises
    // EDatabaseError naming the column, and the view keeps the filter it had;
    // a cancel raises EAbort likewise.
    void setFilter(const QStringList &conditions);
    // The conditions as applied (one per field; empty when unfiltered).
    QStringList filter() const;
    bool isFiltered() const;
    bool isFieldFiltered(int field) const;

    // --- Finding -------------------------------------------------------------------
    // Moves to the next (`forward`) or previous row of the view after the
    // current one that matches, in the view's order, with one statement; does
    // not wrap. False, the cursor unmoved, when no row matches. Posts a
    // changed row first; a cancel raises EAbort and leaves the cursor.
    bool Find(const FindRequest &request, bool forward);

    std::function<void()> AfterOpen;
    std::function<void()> BeforeClose;
    std::function<void()> AfterClose;
    std::function<void()> AfterPost;
    std::function<void()> AfterDelete;

Q_SIGNALS:
    void stateChanged();   // open, close, edit, insert, post, cancel
    void dataChanged();    // a field of the current row changed, or rows were re-read
    void scrolled();       // the current row moved (the buffer may have shifted)
    void layoutChanged();  // the field list changed (open, close)

private:
    void startNewRow(bool atEnd);
    friend class Field;
    struct Private;
    std::unique_ptr<Private> d;
};
