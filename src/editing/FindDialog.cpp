/*
 * Collects the search settings and reports when a search is wanted, without searching itself. The
 * buttons and the F3 keys lead to findRequested(), whose receiver calls request() to read the
 * widgets and passes in the current column, which the dialog does not know. Both search buttons
 * follow the text box and are disabled while it is empty. Closing only hides the dialog, so the
 * settings are still there at the next present().
 */
#include "editing/FindDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Hands the widget back with its own type, so that the constructor's initializers can create, name
// and store it in one expression. Names must be Latin-1.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

FindDialog::FindDialog(QWidget *parent)
    : QDialog(parent),
      m_text(named(new QLineEdit(this), "FindText")),
      m_currentColumn(named(new QRadioButton(u8("現在の列"), this), "CurrentColumn")),
      m_allColumns(named(new QRadioButton(u8("すべての列"), this), "AllColumns")),
      m_part(named(new QRadioButton(u8("部分"), this), "PartMatch")),
      m_whole(named(new QRadioButton(u8("完全"), this), "WholeMatch")),
      m_prefix(named(new QRadioButton(u8("前方"), this), "PrefixMatch")),
      m_caseSensitive(named(new QCheckBox(u8("大文字と小文字を区別する"), this), "CaseSensitive")),
      m_next(named(new QPushButton(u8("次を検索"), this), "FindNext")),
      m_previous(named(new QPushButton(u8("前を検索"), this), "FindPrevious")),
      m_close(named(new QPushButton(u8("閉じる"), this), "FindClose"))
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(u8("検索"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto *label = new QLabel(u8("検索する文字列"), this);
    label->setBuddy(m_text);
    m_text->setAccessibleName(label->text());

    auto *target = new QGroupBox(u8("対象"), this);
    auto *targetLayout = new QHBoxLayout(target);
    // Adding a radio button to this layout makes the group box its parent. Radio buttons exclude
    // each other among siblings, so the target and match choices stay independent; left as
    // children of the dialog, all five would form one group.
    targetLayout->addWidget(m_currentColumn);
    targetLayout->addWidget(m_allColumns);
    m_currentColumn->setChecked(true);

    auto *match = new QGroupBox(u8("一致"), this);
    auto *matchLayout = new QHBoxLayout(match);
    matchLayout->addWidget(m_part);
    matchLayout->addWidget(m_whole);
    matchLayout->addWidget(m_prefix);
    m_part->setChecked(true);

    auto *fields = new QVBoxLayout;
    fields->addWidget(label);
    fields->addWidget(m_text);
    fields->addWidget(target);
    fields->addWidget(match);
    fields->addWidget(m_caseSensitive);
    fields->addStretch(1);

    m_next->setDefault(true);
    // F3 and Shift+F3 search at once, as they do in the grid.
    for (QPushButton *button : {m_next, m_previous}) {
        // The grid's own F3 keys work only inside the grid, so this window needs its own. They go
        // through the button's click and thus share its enabled state and its signal: with an
        // empty text, F3 does nothing here.
        auto *key = new QAction(this);
        key->setShortcut(button == m_next ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3));
        button->setToolTip(key->shortcut().toString(QKeySequence::NativeText));
        connect(key, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        addAction(key);
    }
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_next);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_close);
    buttons->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents ask for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto followText = [this] {
        const bool any = !m_text->text().isEmpty();
        m_next->setEnabled(any);
        m_previous->setEnabled(any);
    };
    connect(m_text, &QLineEdit::textChanged, this, followText);
    // textChanged reports changes only, so the empty box at the start needs this call to disable
    // the two buttons.
    followText();
    connect(m_next, &QPushButton::clicked, this, [this] { Q_EMIT findRequested(true); });
    connect(m_previous, &QPushButton::clicked, this, [this] { Q_EMIT findRequested(false); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

FindRequest FindDialog::request(int currentColumn) const
{
    FindRequest request;
    request.text = m_text->text();
    // -1 stands for all columns. With column 2 current, the request carries 2 or -1 depending on
    // the radio button.
    request.column = m_allColumns->isChecked() ? -1 : currentColumn;
    // Part is the fallback when neither of the other two is checked, so a further kind of match
    // needs its own test before it.
    request.match = m_whole->isChecked()    ? FindRequest::Match::Whole
                    : m_prefix->isChecked() ? FindRequest::Match::Prefix
                                            : FindRequest::Match::Part;
    request.caseSensitive = m_caseSensitive->isChecked();
    return request;
}

// Works for the first showing and for a dialog already open behind its window: show() changes
// nothing then, while raising and activating bring it forward. Focus and selection are set each
// time, so typing replaces the old text.
void FindDialog::present()
{
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}
