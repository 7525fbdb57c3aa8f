/*
 * Connects the grid's find keys and the find dialog to the grid's row search. The dialog is made
 * on first use and holds the search settings; both its buttons and the F3 actions end in search(),
 * which asks it for a fresh request each time. Repeating a search therefore also works with the
 * dialog closed, and follows changes made to its text or options since.
 */
#include "editing/FindCommands.h"

#include <QAction>
#include <QLineEdit>

#include "controls/DBGrid.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "editing/FindDialog.h"
#include "platform/Application.h"
#include "platform/MessageDlg.h"

namespace {

QAction *gridKey(DBGrid *grid, const char *caption, const QKeySequence &key)
{
    auto *action = new QAction(QString::fromUtf8(caption), grid);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(action); // the grid, its cell editor and its filter row hear the key
    return action;
}

} // namespace

FindCommands::FindCommands(DBGrid *grid)
    : QObject(grid), m_grid(grid),
      m_find(gridKey(grid, "検索...", QKeySequence(Qt::CTRL | Qt::Key_F))),
      m_next(gridKey(grid, "次を検索", QKeySequence(Qt::Key_F3))),
      m_previous(gridKey(grid, "前を検索", QKeySequence(Qt::SHIFT | Qt::Key_F3)))
{
    m_find->setObjectName(QStringLiteral("Find_GridMenu"));
    m_next->setObjectName(QStringLiteral("FindNext_GridMenu"));
    m_previous->setObjectName(QStringLiteral("FindPrevious_GridMenu"));
    connect(m_find, &QAction::triggered, this, guarded([this] { openDialog(); }));
    connect(m_next, &QAction::triggered, this, guarded([this] { findAgain(true); }));
    connect(m_previous, &QAction::triggered, this, guarded([this] { findAgain(false); }));
}

FindDialog *FindCommands::dialog() const
{
    return m_dialog;
}

void FindCommands::openDialog()
{
    if (!m_dialog) {
        // The grid's window owns the dialog. m_dialog is a QPointer and turns null if the window
        // deletes it, which is why the other methods test it.
        m_dialog = new FindDialog(m_grid->window());
        connect(m_dialog, &FindDialog::findRequested, this, [this](bool forward) {
            Application::instance().guard([&] { search(forward); });
        });
        // First shown at the grid's right end, where it hides the fewest cells;
        // afterwards where the user leaves it.
        m_dialog->adjustSize();
        // Needs the width that adjustSize() has just set: with the grid's right edge at x 1000 and
        // a dialog 400 wide, the dialog goes to x 560.
        const QPoint topRight = m_grid->mapToGlobal(QPoint(m_grid->width(), 0));
        m_dialog->move(topRight.x() - m_dialog->width() - 40, topRight.y() + 40);
    }
    m_dialog->present();
}

void FindCommands::findAgain(bool forward)
{
    // An emptied text box counts like no search at all, since there is nothing to repeat.
    if (!m_searched || !m_dialog || m_dialog->textBox()->text().isEmpty()) {
        openDialog();
        return;
    }
    search(forward);
}

void FindCommands::search(bool forward)
{
    const Table *table = m_grid->dataSource() ? m_grid->dataSource()->DataSet() : nullptr;
    // The dialog's buttons come here without passing through the actions, so the table can be
    // missing or closed although updateActions() has disabled those.
    if (!table || !table->Active() || !m_dialog)
        return;
    const FindRequest request = m_dialog->request(m_grid->SelectedIndex());
    if (request.text.isEmpty())
        return;
    // Set before the outcome is known: a search without a match can still be repeated with F3.
    m_searched = true;
    if (!m_grid->findRow(request, forward))
        MessageDlg(QString::fromUtf8("「%1」は見つかりません。").arg(request.text), mtInformation, {mbOK});
}

// Disabling an action also silences its shortcut, so this governs the keys as well as the menu
// items.
void FindCommands::updateActions()
{
    const Table *table = m_grid->dataSource() ? m_grid->dataSource()->DataSet() : nullptr;
    const bool active = table && table->Active();
    m_find->setEnabled(active);
    m_next->setEnabled(active);
    m_previous->setEnabled(active);
}
