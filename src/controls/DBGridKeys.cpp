// What the user's keys, clicks and wheel do to the table under the grid.
#include "controls/DBGrid.h"

#include "controls/GridModel.h"
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/MessageDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

// Turns keys, clicks and the wheel into calls on the table, whose cursor decides the current row;
// the grid then shows that place through syncFromTable. Keys arrive in handleKey, from
// keyPressEvent or from the cell editor, and are passed on to the methods below it. Before the
// cursor moves, UpdateData writes the typed text, which belongs to the cell being left; a refusal
// leaves by exception and so stops the move. m_column is a field index, while neighbouring columns
// are looked up in screen order.
bool DBGrid::handleKey(QKeyEvent *event, bool fromEditor)
{
    Table *table = activeTable();
    if (!table)
        return false;
    // Other modifier bits are masked out, so an arrow on the keypad, which carries KeypadModifier,
    // still counts as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    const bool plain = mods == Qt::NoModifier;
    QLineEdit *editor = fromEditor ? cellEditor() : nullptr;
    // Answers true whatever became of the action, so `plain && run(...)` consumes the key exactly
    // when the modifiers fit, and otherwise runs nothing.
    auto run = [](auto action) {
        Application::instance().guard(action);
        return true;
    };

    switch (event->key()) {
    case Qt::Key_F10:
        if (mods != Qt::ShiftModifier)
            return false;
        Q_EMIT menuRequested(currentCellCentre());
        return true;
    case Qt::Key_Up:
        return plain && run([this] { priorRow(); });
    case Qt::Key_Down:
        return plain && run([this] { nextRow(); });
    case Qt::Key_PageUp:
        return plain && run([this] { moveRows(-VisibleRowCount()); });
    case Qt::Key_PageDown:
        return plain && run([this] { moveRows(VisibleRowCount()); });
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool end = event->key() == Qt::Key_End;
        if (ctrl)
            return run([this, end] {
                Table *t = activeTable();
                UpdateData();
                end ? t->Last() : t->First();
            });
        // In the editor plain Home and End are left to the line edit, which moves its caret.
        if (plain && !editor) {
            // Titles can be dragged, so the edge is found by screen position: with field 2 dragged
            // to the front, Home goes to field 2.
            const int edge = end ? horizontalHeader()->logicalIndex(m_model->columnCount() - 1)
                                 : horizontalHeader()->logicalIndex(0);
            return run([this, edge] { setSelectedIndex(edge); });
        }
        return false;
    }
    case Qt::Key_Tab:
        if (mods == Qt::ShiftModifier) // some platforms send Shift+Tab rather than Backtab
            return run([this] { tabTo(false); });
        return plain && run([this] { tabTo(true); });
    case Qt::Key_Backtab:
        return (plain || mods == Qt::ShiftModifier) && run([this] { tabTo(false); });
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!plain)
            return false;
        const bool right = event->key() == Qt::Key_Right;
        if (editor) {
            // Inside the text the arrows move the caret; at its edge, the cell.
            if (editor->hasSelectedText() && editor->selectedText() != editor->text())
                return false;
            // With "abc", Right leaves the cell when the caret is at 3 and only moves the caret
            // when it is at 2. A wholly selected text has no caret test, so either arrow leaves at
            // once.
            const int edge = right ? int(editor->text().size()) : 0;
            if (!editor->hasSelectedText() && editor->cursorPosition() != edge)
                return false;
        }
        // At the outermost column visualNeighbour gives -1, which setSelectedIndex ignores: the
        // key is consumed and the cell stays.
        return run([this, right] { setSelectedIndex(visualNeighbour(m_column, right ? 1 : -1)); });
    }
    case Qt::Key_Escape:
        return plain && run([this] { escape(); });
    case Qt::Key_Insert:
        return plain && run([this] { insertRow(); });
    case Qt::Key_Delete:
        return ctrl && run([this] { deleteRow(); });
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return run([this] {
            UpdateData();
            if (QLineEdit *e = cellEditor())
                e->selectAll();
        });
    default:
        // Typing into a table that cannot be changed, for a reason to tell.
        if (!editor && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !event->text().isEmpty()
            && event->text().at(0).isPrint() && !table->CanModify() && !table->ReadOnlyReason().isEmpty())
            return run([this] { refusedReadOnly(); });
        return false;
    }
}

bool DBGrid::refusedReadOnly()
{
    Table *table = activeTable();
    if (!table || table->CanModify())
        return false;
    const QString reason = table->ReadOnlyReason();
    const QString which = table->DatabaseName() + QLatin1Char('/') + table->TableName();
    // An empty reason still refuses, but silently and without being remembered. Only the last
    // table told is kept, so once another table's reason has been shown, the first one's is shown
    // again.
    if (reason.isEmpty() || m_toldReadOnly == which)
        return true;
    m_toldReadOnly = which;
    MessageDlg(reason, mtWarning, {mbOK});
    return true;
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, false))
        event->accept();
    else
        event->ignore(); // the window's shortcuts and parents may want it
}

// Moves the table's cursor; stops at either end.
void DBGrid::moveRows(int distance)
{
    Table *table = activeTable();
    if (!table || distance == 0)
        return;
    UpdateData();
    if (table->state() == Table::dsInsert && insertUntouched()) {
        table->Cancel(); // leaving an untouched new row drops it
        // Dropping the new row is the whole move; the distance is not applied on top of it.
        return;
    }
    table->MoveBy(distance);
}

// Kept apart from moveRows because this step may add a row, while Page Down and the wheel stop at
// the last one.
void DBGrid::nextRow()
{
    Table *table = activeTable();
    if (!table)
        return;
    UpdateData();
    if (table->state() == Table::dsInsert && insertUntouched()) {
        if (!table->Eof())
            table->Cancel();
        return; // an untouched new row at the end stays as it is
    }
    if (table->MoveBy(1) == 0 && table->CanModify())
        table->Append(); // Down past the last row adds a row after it
}

void DBGrid::priorRow()
{
    Table *table = activeTable();
    if (!table)
        return;
    UpdateData();
    if (table->state() == Table::dsInsert && insertUntouched())
        table->Cancel();
    else
        table->MoveBy(-1);
}

// Steps in screen order, skips hidden columns and returns a field index, or -1 past either edge.
// With fields shown as 2, 0, 1, the right neighbour of 2 is 0 and that of 1 is -1.
int DBGrid::visualNeighbour(int column, int step) const
{
    const QHeaderView *titles = horizontalHeader();
    int visual = titles->visualIndex(column) + step;
    while (visual >= 0 && visual < titles->count() && titles->isSectionHidden(titles->logicalIndex(visual)))
        visual += step;
    if (visual < 0 || visual >= titles->count())
        return -1;
    return titles->logicalIndex(visual);
}

void DBGrid::tabTo(bool forward)
{
    Table *table = activeTable();
    if (!table)
        return;
    const int next = visualNeighbour(m_column, forward ? 1 : -1);
    if (next >= 0) {
        setSelectedIndex(next);
        return;
    }
    // Past the row's last cell: the next row's first cell, and back again.
    const QHeaderView *titles = horizontalHeader();
    const int wrap = titles->logicalIndex(forward ? 0 : titles->count() - 1);
    UpdateData();
    if (forward) {
        // On the last row this can append one, so Tab from the last cell goes on into a new row.
        nextRow();
    } else {
        // Shift+Tab in the first cell of the first row stays put. A new row is excepted, since
        // priorRow may still have to drop it.
        const bool wasAtStart = table->Bof() && table->state() != Table::dsInsert;
        if (wasAtStart)
            return;
        priorRow();
    }
    // Set only after the row move, so a refusal leaves the column as it was. The move's own
    // signals may have shown the old column, hence the sync that follows.
    m_column = wrap;
    syncFromTable();
}

void DBGrid::goToRow(int row)
{
    Table *table = activeTable();
    // `row` counts within the table's buffered window, not within the whole table. Choosing the
    // current row does nothing, so its typed text stays in the editor.
    if (!table || row < 0 || row >= table->bufferCount() || row == table->activeRecord())
        return;
    UpdateData();
    table->moveToBufferRow(row); // posts a changed row, drops an untouched new one
}

void DBGrid::escape()
{
    Table *table = activeTable();
    if (!table)
        return;
    // First the typed text of the cell, then the whole row's edit.
    if (QLineEdit *editor = cellEditor(); editor && editor->isModified()) {
        // This also clears the modified mark, so a second Esc gets past this test and cancels the
        // row's edit.
        reloadEditor();
        return;
    }
    if (table->state() == Table::dsEdit || table->state() == Table::dsInsert)
        table->Cancel();
}

void DBGrid::insertRow()
{
    Table *table = activeTable();
    if (!table || refusedReadOnly())
        return;
    UpdateData();
    table->Insert();
}

void DBGrid::deleteRow()
{
    Table *table = activeTable();
    if (!table || refusedReadOnly())
        return;
    const bool inserting = table->state() == Table::dsInsert;
    // A new row in an empty table can still be discarded, so the empty test applies only outside
    // an insert.
    if (!inserting && table->IsEmpty())
        return;
    if (MessageDlg(QString::fromUtf8("レコードを削除してもよいですか？"), mtConfirmation, {mbOK, mbCancel}) != mrOk)
        return;
    // A row still being inserted is not stored yet, so it is cancelled rather than deleted.
    if (inserting)
        table->Cancel();
    else
        table->Delete();
}

// --- mouse ---------------------------------------------------------------------

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    // A click on a cell takes the focus from a filter box too.
    if (!hasFocus() && (!hasFocusWithin() || focusInFilterRow()))
        setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !activeTable()) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        event->accept();
        return;
    }
    Application::instance().guard([&] {
        Table *table = activeTable();
        UpdateData();
        if (index.row() != m_model->currentRow())
            goToRow(index.row());
        // Reached only when neither the write nor the row move threw, so a refused cell keeps both
        // its row and its column.
        if (table->Active()) {
            m_column = index.column();
            syncFromTable();
        }
    });
    event->accept();
}

void DBGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton) {
        event->accept(); // no drag selection: the current cell is the selection
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void DBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The press was handled without QTableView, so the release is kept from it too.
    event->accept();
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event, so it is treated as one more
    // click.
    mousePressEvent(event);
}

void DBGrid::wheelEvent(QWheelEvent *event)
{
    // One notch is 120 units, positive when turned away from the user: 240 gives 2, and
    // moveRows(-2) goes two rows up.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0 && activeTable())
        Application::instance().guard([&] { moveRows(-notches); });
    event->accept();
}
