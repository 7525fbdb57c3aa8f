/*
 * Copies the current row to the clipboard and sets the current cell to NULL. The triggered actions
 * call CopyRow() and SetNull(), which check the state again for themselves, as they are public and
 * the actions are only as current as the last updateActions(). Both need the grid to be visible.
 * rowData() builds the text and HTML forms in one pass over the columns from shownColumns(), so
 * the two agree in content and order.
 */
#include "editing/RowCommands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>

#include "controls/DBGrid.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/CsvWriter.h"

namespace {

// Escaping comes first, or it would turn the added <br> tags into text. CRLF is replaced before
// the single LF, which would otherwise leave a stray CR: "a<b\r\nc" becomes "a&lt;b<br>c".
QString htmlCell(const QString &text)
{
    return text.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

RowCommands::RowCommands(Table *table, DBGrid *grid, QObject *parent)
    : QObject(parent), m_table(table), m_grid(grid),
      m_copyRow(new QAction(QString::fromUtf8("行をコピー"), this)),
      m_setNull(new QAction(QString::fromUtf8("NULL にする"), this))
{
    m_copyRow->setObjectName(QStringLiteral("CopyRow_GridMenu"));
    m_setNull->setObjectName(QStringLiteral("SetNull_GridMenu"));
    connect(m_copyRow, &QAction::triggered, this, guarded([this] { CopyRow(); }));
    connect(m_setNull, &QAction::triggered, this, guarded([this] { SetNull(); }));
    updateActions();
}

// Walks the header by visual position and returns logical indexes. With column 2 dragged to the
// front and column 1 hidden, the visual order 2, 0, 1 gives {2, 0}.
QVector<int> RowCommands::shownColumns(const DBGrid &grid)
{
    const QHeaderView *titles = grid.horizontalHeader();
    QVector<int> columns;
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (!titles->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// Requires an open table with a current row, which CopyRow() checks beforehand. The logical column
// numbers serve as indexes into Fields(), so grid sections and fields must correspond one to one.
QMimeData *RowCommands::rowData() const
{
    QStringList titles;
    QStringList values;
    QString html = QStringLiteral("<table><tr>");
    const QVector<int> columns = shownColumns(*m_grid);
    for (const int column : columns) {
        const Field &field = *m_table->Fields().at(size_t(column));
        titles.append(CsvWriter::field(field.DisplayLabel(), u'\t'));
        html += QStringLiteral("<th>") + htmlCell(field.DisplayLabel()) + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr><tr>");
    for (const int column : columns) {
        const Field &field = *m_table->Fields().at(size_t(column));
        // Whole values: a NULL is an empty cell, the empty string a quoted one.
        const QString text = field.AsString();
        values.append(field.IsNull() ? QString() : CsvWriter::field(text, u'\t'));
        html += QStringLiteral("<td>") + htmlCell(text) + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr></table>");
    auto *data = new QMimeData;
    // Both lines end in CRLF. Titles ID and Name with the values 1 and NULL give
    // "ID\tName\r\n1\t\r\n": the tab remains, so the NULL keeps its column.
    data->setText(titles.join(u'\t') + QStringLiteral("\r\n") + values.join(u'\t') + QStringLiteral("\r\n"));
    data->setHtml(html);
    return data;
}

void RowCommands::CopyRow()
{
    if (!m_table->Active() || !m_grid->isVisible() || m_table->IsEmpty())
        return;
    // The clipboard takes ownership of the new object; any other caller of rowData() has to delete
    // it or pass it on.
    QGuiApplication::clipboard()->setMimeData(rowData());
}

// Whether the column can be NULL is decided in updateActions(), through the action's enabled
// state; here only visibility and a selected field count.
void RowCommands::SetNull()
{
    if (!m_grid->isVisible())
        return;
    Field *field = m_grid->SelectedField();
    if (!field)
        return;
    field->beginWrite();
    field->Clear();
}

void RowCommands::updateActions()
{
    const bool open = m_table->Active() && m_grid->isVisible();
    // An open table without rows leaves this enabled; CopyRow() then returns and the clipboard
    // keeps its contents.
    m_copyRow->setEnabled(open);
    const Field *field = open ? m_grid->SelectedField() : nullptr;
    m_setNull->setEnabled(field && field->CanBeNull());
}
