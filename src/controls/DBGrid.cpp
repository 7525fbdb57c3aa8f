#include "controls/DBGrid.h"

#include "controls/DataLink.h"
#include "controls/FilterRow.h"
#include "controls/GridDelegate.h"
#include "controls/GridModel.h"
#include "controls/GridScrollBar.h"
#include "controls/IndicatorHeader.h"
#include "controls/TitleHeader.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "platform/Application.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent),
      m_model(new GridModel(this)),
      m_delegate(new GridDelegate([this](QKeyEvent *e) { return handleKey(e, true); }, this)),
      m_titles(new TitleHeader(this)),
      m_indicator(new IndicatorHeader(this)),
      m_scrollBar(new GridScrollBar(this)),
      m_link(new DataLink(this, [this] { UpdateData(); }))
{
    setHorizontalHeader(m_titles);
    setVerticalHeader(m_indicator);
    setModel(m_model);
    setItemDelegate(m_delegate);

    setEditTriggers(QAbstractItemView::NoEditTriggers); // the grid opens its editor itself
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    // A click on a title sorts by its column: ascending, descending, then
    // key order again. A drag still moves the column; a press selects
    // nothing (the grid has a current cell, never a selected column).
    titles->setSectionsClickable(true);
    titles->setSortIndicatorClearable(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setSortIndicatorShown(true);
    disconnect(titles, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(titles, &QHeaderView::sectionEntered, this, nullptr);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The view's own vertical bar would scroll model rows; all of them always
    // fit, so it stays hidden and the table-position bar takes its place.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->hide();
    addScrollBarWidget(m_scrollBar, Qt::AlignBottom);

    connect(m_model, &GridModel::windowChanged, this, &DBGrid::syncFromTable);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_editor = nullptr; // a reset releases every editor
        // Every open starts unfiltered: the boxes start empty.
        const Table *table = activeTable();
        m_titles->filterRow()->reset(m_model->columnCount(), table && table->isFiltered());
        resetColumnWidths();
        // Titles are often set right after the table opens, and a field does not
        // announce a new title: size the columns again once that handler is done.
        QTimer::singleShot(0, this, &DBGrid::refreshTitles);
    });
    connect(m_delegate, &GridDelegate::textEdited, this, &DBGrid::onTextEdited);
    connect(m_delegate, &GridDelegate::editorCreated, this, [this](QLineEdit *editor) { m_editor = editor; });
    connect(m_indicator, &IndicatorHeader::rowClicked, this, [this](int row) {
        Application::instance().guard([&] { goToRow(row); });
    });
    connect(m_scrollBar, &GridScrollBar::stepRequested, this, [this](int rows) {
        Application::instance().guard([&] { moveRows(rows); });
    });
    connect(m_scrollBar, &GridScrollBar::pageRequested, this, [this](int direction) {
        Application::instance().guard([&] { moveRows(direction * VisibleRowCount()); });
    });
    connect(m_scrollBar, &GridScrollBar::positionRequested, this, [this](double where) {
        Application::instance().guard([&] {
            Table *table = activeTable();
            if (!table)
                return;
            UpdateData();
            if (where <= 0.0)
                table->First();
            else if (where >= 1.0)
                table->Last();
            else
                table->moveToPosition(where);
        });
    });
    connect(m_scrollBar, &GridScrollBar::dragFinished, this, [this] {
        // The place of the current row may have to be read from the database.
        Application::instance().guard([this] {
            if (Table *table = activeTable())
                showScrollPosition(table);
        });
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QHeaderView::customContextMenuRequested, this, [this, titles](const QPoint &pos) {
        const int section = titles->logicalIndexAt(pos);
        bool moved = true;
        if (section >= 0) {
            moved = false;
            Application::instance().guard([&] {
                setSelectedIndex(section);
                moved = true;
            });
        }
        if (moved)
            Q_EMIT menuRequested(titles->viewport()->mapToGlobal(pos));
    });
    connect(titles, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        Application::instance().guard([&] { sortByTitle(section, order); });
    });
    FilterRow *filters = m_titles->filterRow();
    connect(filters, &FilterRow::applyRequested, this, [this] { Application::instance().guard([this] { applyFilter(); }); });
    connect(filters, &FilterRow::clearRequested, this, [this](int column) {
        Application::instance().guard([&] { clearFilterBox(column); });
    });
    connect(filters, &FilterRow::leaveRequested, this, [this] { setFocus(Qt::OtherFocusReason); });

    applyFontMetrics();
}

DBGrid::~DBGrid()
{
    disconnect(qApp, nullptr, this, nullptr);
}

DataSource *DBGrid::dataSource() const
{
    return m_model->dataSource();
}

void DBGrid::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
    m_model->setDataSource(source);
}

Table *DBGrid::activeTable() const
{
    return m_model->activeTable();
}

Field *DBGrid::SelectedField() const
{
    return m_model->field(m_column);
}

void DBGrid::setSelectedIndex(int column)
{
    if (column < 0 || column >= m_model->columnCount() || column == m_column)
        return;
    UpdateData(); // the typed text belongs to the cell being left
    m_column = column;
    syncFromTable();
}

int DBGrid::VisibleRowCount() const
{
    const int rowHeight = qMax(1, m_indicator->defaultSectionSize());
    return qMax(1, viewport()->height() / rowHeight);
}

QLineEdit *DBGrid::cellEditor() const
{
    return m_editor && !m_editor->isHidden() ? m_editor.data() : nullptr;
}

bool DBGrid::hasFocusWithin() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool DBGrid::focusInFilterRow() const
{
    return m_titles->filterRow()->hasFocusWithin();
}

// --- following the table ------------------------------------------------------

void DBGrid::syncFromTable()
{
    try {
        Table *table = activeTable();
        showSortIndicator();
        if (!table) {
            m_sizedTable = nullptr;
            closeCellEditor();
            m_scrollBar->showInactive();
            return;
        }
        if (applyBufferCount(table))
            return; // the re-read window has been shown already
        const int row = m_model->currentRow();
        if (row < 0) {
            closeCellEditor();
            return;
        }
        m_column = qBound(0, m_column, m_model->columnCount() - 1);
        const QModelIndex target = m_model->index(row, m_column);
        if (currentIndex() != target)
            setCurrentCell(row, m_column);
        else if (!m_keepEditorText)
            reloadEditor();
        scrollTo(target);
        showScrollPosition(table);
        if (!m_suppressEditor)
            ensureEditor();
        m_indicator->viewport()->update();
    } catch (const std::exception &e) {
        // Called from the table's signals: never let an error travel back into them.
        Application::instance().deferException(e);
    }
}

bool DBGrid::applyBufferCount(Table *table)
{
    const int rows = VisibleRowCount();
    if (m_sizedTable == table && m_requestedRows == rows)
        return false;
    m_sizedTable = table;
    m_requestedRows = rows;
    table->setBufferCount(rows);
    m_model->reread(); // the table does not signal a new size; this re-enters syncFromTable
    return true;
}

void DBGrid::showScrollPosition(Table *table)
{
    m_scrollBar->showPosition(table->Bof(), table->Eof(), table->position());
}

void DBGrid::setCurrentCell(int row, int column)
{
    QScopedValueRollback<bool> quiet(m_suppressEditor, true);
    closeCellEditor();
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect);
}

// --- the cell editor ------------------------------------------------------------

void DBGrid::ensureEditor()
{
    // A filter box keeps the focus it has; the cell's editor opens on the way back.
    if (m_suppressEditor || !hasFocusWithin() || focusInFilterRow() || !isVisible())
        return;
    Table *table = activeTable();
    const QModelIndex index = currentIndex();
    if (!table || !index.isValid() || !table->CanModify())
        return;
    if (QLineEdit *editor = cellEditor()) {
        if (hasFocus()) // the grid itself was given the focus: it belongs in the cell
            editor->setFocus();
        return;
    }
    QScopedValueRollback<bool> quiet(m_suppressEditor, true);
    edit(index);
}

void DBGrid::closeCellEditor()
{
    QLineEdit *editor = cellEditor();
    m_editor = nullptr;
    if (!editor)
        return;
    QScopedValueRollback<bool> quiet(m_suppressEditor, true);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::reloadEditor()
{
    if (QLineEdit *editor = cellEditor()) {
        editor->setModified(false);
        m_delegate->setEditorData(editor, currentIndex());
    }
}

void DBGrid::UpdateData()
{
    QLineEdit *editor = cellEditor();
    if (!editor || !editor->isModified())
        return;
    const QModelIndex index = currentIndex();
    {
        // On a refusal the editor keeps what the user typed.
        QScopedValueRollback<bool> keep(m_keepEditorText, true);
        m_model->writeCell(index.row(), index.column(), editor->text());
    }
    reloadEditor();
}

void DBGrid::onTextEdited()
{
    Application::instance().guard([this] {
        Table *table = activeTable();
        if (!table)
            return;
        if (table->state() == Table::dsBrowse) {
            try {
                QScopedValueRollback<bool> keep(m_keepEditorText, true);
                m_model->beginCellEdit(currentIndex().row(), currentIndex().column());
            } catch (...) {
                reloadEditor();
                throw;
            }
        }
        m_indicator->viewport()->update();
    });
}

void DBGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    if (!old || !now || m_leaving)
        return;
    const bool wasInside = old == this || isAncestorOf(old);
    const bool isInside = now == this || isAncestorOf(now);
    if (!wasInside || isInside || now->window() != window())
        return;
    QScopedValueRollback<bool> once(m_leaving, true);
    Application::instance().guard([this] {
        Table *table = activeTable();
        if (!table)
            return;
        try {
            if (insertUntouched())
                table->Cancel();
            else
                UpdateData();
        } catch (...) {
            setFocus(); // the user must see the refused cell
            throw;
        }
    });
}

bool DBGrid::insertUntouched() const
{
    // The table keeps its own "changed" marks private; a new row in which
    // every field is still blank and no text waits in the editor counts as
    // untouched, which is what the user sees.
    Table *table = activeTable();
    if (!table || table->state() != Table::dsInsert)
        return false;
    if (QLineEdit *editor = cellEditor(); editor && editor->isModified() && !editor->text().isEmpty())
        return false;
    const int row = table->activeRecord();
    for (int column = 0; column < table->FieldCount(); ++column) {
        const QVariant value = table->bufferValue(row, column);
        if (value.isValid() && !value.isNull())
            return false;
    }
    return true;
}

// --- looks ----------------------------------------------------------------------

void DBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (activeTable())
        syncFromTable();
}

void DBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // A click beside the editor moves the focus from it to the grid before
    // the click is handled: what was typed there is still the user's.
    const QLineEdit *editor = cellEditor();
    QScopedValueRollback<bool> keep(m_keepEditorText, m_keepEditorText || (editor && editor->isModified()));
    if (!m_suppressEditor && activeTable())
        syncFromTable();
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        horizontalHeader()->setFont(font());
        applyFontMetrics();
        resetColumnWidths();
        updateGeometries(); // the filter row's height follows the font
    } else if (event->type() == QEvent::PaletteChange) {
        applyHeaderPalette();
    }
}

void DBGrid::applyFontMetrics()
{
    const int rowHeight = QFontMetrics(font()).height() + 6;
    m_indicator->setMinimumSectionSize(qMin(rowHeight, m_indicator->minimumSectionSize()));
    m_indicator->setDefaultSectionSize(rowHeight);
    if (activeTable())
        syncFromTable();
}

void DBGrid::applyHeaderPalette()
{
    // Titles follow the window font's colour, as the cells do.
    QPalette titles = horizontalHeader()->palette();
    titles.setColor(QPalette::ButtonText, palette().color(QPalette::Text));
    horizontalHeader()->setPalette(titles);
}

void DBGrid::resetColumnWidths()
{
    const QFontMetrics metrics(font());
    const QFontMetrics titleMetrics(horizontalHeader()->font());
    // Digits are wider than the average character of a Japanese face.
    const int charWidth = qMax(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const Field *field = m_model->field(column);
        if (!field)
            continue;
        int chars = 10;
        switch (field->Kind()) {
        case FieldKind::String: chars = field->Size() > 0 ? field->Size() : 20; break;
        case FieldKind::Integer: chars = 10; break; // a key of ten million rows fits whole
        case FieldKind::Boolean: chars = 5; break;
        case FieldKind::DateTime: chars = 19; break;
        case FieldKind::Blob: chars = 26; break; // "0x89504E47… (2,048 バイト)" whole
        default: break;
        }
        const int title = titleMetrics.horizontalAdvance(field->DisplayLabel()) + 12;
        setColumnWidth(column, qBound(40, qMax(title, chars * charWidth + 8), 240));
    }
}
