/*
 * Builds the bar of tool buttons and turns clicks into calls on the table of a DataSource. A click
 * goes through guard to BtnClick, which acts on the table but does not touch the buttons' states.
 * Those follow from the source's signals, which all lead to updateButtons, where the states are
 * worked out afresh from the table.
 */
#include "controls/DBNavigator.h"

#include "controls/DataLink.h"
#include "controls/Resources.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/MessageDlg.h"
#include "platform/WaitCursor.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace {
struct ButtonLook {
    const char *picture;
    const char *hint;
};

// Indexed by NavigateBtn, so the entries must stay in the order of that enum, one for each value.
constexpr ButtonLook kLooks[] = {
    {"nav_first", "最初のレコード"},  {"nav_prior", "前のレコード"},   {"nav_next", "次のレコード"},
    {"nav_last", "最後のレコード"},   {"nav_insert", "レコードの挿入"}, {"nav_delete", "レコードの削除"},
    {"nav_edit", "レコードの編集"},   {"nav_post", "レコードの登録"},   {"nav_cancel", "編集の取り消し"},
    {"nav_refresh", "データ更新"},
};
constexpr int kButtonWidth = 26;
constexpr int kHeight = 23;
} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    // Comes before the loop, whose icons are loaded from the :/controls/ resources.
    initResources();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        auto *b = new QToolButton(this);
        const ButtonLook &look = kLooks[i];
        b->setObjectName(QString::fromLatin1(look.picture));
        b->setIcon(QIcon(QStringLiteral(":/controls/%1.svg").arg(QLatin1String(look.picture))));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus); // pressing a button leaves the focus where it was
        b->setFixedSize(kButtonWidth, kHeight);
        Application::setWidgetHint(b, QString::fromUtf8(look.hint));
        b->setEnabled(false);
        // Copied into the lambda by value, since i is gone by the time a click arrives.
        const auto which = NavigateBtn(i);
        connect(b, &QToolButton::clicked, this, [this, which] {
            Application::instance().guard([this, which] { BtnClick(which); });
        });
        layout->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    m_buttons[nbRefresh]->hide();
    // nbRefresh is 9, the number of buttons before the hidden one, so the bar is 26 * 9 = 234
    // pixels wide.
    setFixedSize(kButtonWidth * nbRefresh, kHeight);
}

void DBNavigator::setDataSource(DataSource *source)
{
    if (m_dataSource == source)
        return;
    // Drops the connections to the old source, whose signals would otherwise go on updating the
    // buttons.
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (source) {
        // The braced list needs one common pointer type, so a signal added here must have the same
        // signature as the others.
        for (auto signal : {&DataSource::dataSetChanged, &DataSource::stateChanged, &DataSource::dataChanged,
                            &DataSource::scrolled, &DataSource::layoutChanged})
            connect(source, signal, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

QAbstractButton *DBNavigator::button(NavigateBtn which) const
{
    if (which < nbFirst || which > nbRefresh)
        return nullptr;
    return m_buttons[size_t(which)];
}

// Shows what the table allows at this moment. For example, on the first of several rows of a
// modifiable table that is not being edited, First, Prior, Post and Cancel are off and the others
// are on. Once editing starts, Post and Cancel go on while Edit goes off.
void DBNavigator::updateButtons()
{
    auto enable = [this](NavigateBtn which, bool on) { m_buttons[size_t(which)]->setEnabled(on); };
    Table *table = m_dataSource ? m_dataSource->DataSet() : nullptr;
    if (!table || !table->Active()) {
        for (QToolButton *b : m_buttons)
            b->setEnabled(false);
        return;
    }
    try {
        const bool canModify = table->CanModify();
        const bool editing = table->state() == Table::dsEdit || table->state() == Table::dsInsert;
        const bool atStart = table->AtBeginning();
        const bool atEnd = table->AtEnd();
        enable(nbFirst, !atStart);
        enable(nbPrior, !atStart);
        enable(nbNext, !atEnd);
        enable(nbLast, !atEnd);
        enable(nbInsert, canModify);
        // An empty table still takes an insert but has no row to delete.
        enable(nbDelete, canModify && !table->IsEmpty());
        enable(nbEdit, canModify && !editing);
        enable(nbPost, editing);
        enable(nbCancel, editing);
        enable(nbRefresh, !editing);
    } catch (const std::exception &e) {
        Application::instance().deferException(e); // reached from the table's signals
    }
}

// The order matters: BeforeAction, then the pending text, then the table's own call. An exception
// from one step keeps the later ones from running, so text refused by a field stops the move or
// the post. The click handler catches such an exception in guard; a direct caller has to deal with
// it.
void DBNavigator::BtnClick(NavigateBtn which)
{
    Table *table = m_dataSource ? m_dataSource->DataSet() : nullptr;
    if (!table || !table->Active())
        return;
    if (BeforeAction)
        BeforeAction(which);
    const WaitCursor wait; // each action reaches the database
    // Typed text in a grid cell belongs to the row before it moves or posts.
    if (which != nbCancel && which != nbDelete && which != nbEdit)
        DataLink::updateRecord(m_dataSource);
    switch (which) {
    case nbFirst: table->First(); break;
    case nbPrior: table->Prior(); break;
    case nbNext: table->Next(); break;
    case nbLast: table->Last(); break;
    case nbInsert: table->Insert(); break;
    // Typed text has not been written at this point, because a row about to be deleted does not
    // need it.
    case nbDelete:
        if (MessageDlg(QString::fromUtf8("レコードを削除してもよいですか？"), mtConfirmation, {mbOK, mbCancel}) != mrCancel)
            table->Delete();
        break;
    case nbEdit: table->Edit(); break;
    case nbPost: table->Post(); break;
    case nbCancel: table->Cancel(); break;
    case nbRefresh: break; // hidden; the table re-reads its window on every move
    }
}
