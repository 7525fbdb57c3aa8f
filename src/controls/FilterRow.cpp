/*
 * Lays out a row of line edits under the header's sections and reports what the user asks of them.
 * A FilterBox turns Enter, Esc and Tab into signals; FilterRow passes the first two on and handles
 * Tab itself, by the visual order of the titles. The row applies no filter: its owner listens to
 * the signals and reads texts(). Boxes are held by logical column, so moving a title changes a
 * box's place but not its index.
 */
#include "controls/FilterRow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// What a box takes, as its tooltip shows it (rich text, so the forms line up).
QString grammarTip()
{
    static const char *const kRows[][2] = {
        {"abc", "文字列は abc を含む、数値は abc に等しい"},
        {"=abc", "abc に等しい"},
        {"<>abc", "abc と異なる"},
        {"<abc", "abc より小さい"},
        {"<=abc", "abc 以下"},
        {">abc", "abc より大きい"},
        {">=abc", "abc 以上"},
        {"~abc%", "パターンに一致（% は任意の文字列、_ は任意の 1 文字）"},
        {"=", "空の文字列"},
        {"IS NULL", "値がない (NULL)"},
        {"IS NOT NULL", "値がある"},
    };
    QString html = QStringLiteral("<p style='white-space:pre'>")
                   + QString::fromUtf8("絞り込みの条件（Enter で適用、Esc で消去）").toHtmlEscaped()
                   + QStringLiteral("</p><table>");
    // Escaping is needed because a form such as <abc would otherwise be read as a tag. Both texts
    // go into one arg() call, which replaces the markers in a single pass, so the % in the pattern
    // row is not taken for a marker.
    for (const auto &row : kRows)
        html += QStringLiteral("<tr><td style='padding-right:12px'>%1</td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(row[0]).toHtmlEscaped(), QString::fromUtf8(row[1]).toHtmlEscaped());
    html += QStringLiteral("</table><p>")
            + QString::fromUtf8("全角の ＝ ＜＞ ＜ ＜＝ ＞ ＞＝ も使えます。").toHtmlEscaped()
            + QStringLiteral("</p>");
    return html;
}

} // namespace

FilterBox::FilterBox(int column, QWidget *parent) : QLineEdit(parent), m_column(column)
{
    setObjectName(QStringLiteral("FilterBox%1").arg(column));
    setToolTip(grammarTip());
}

bool FilterBox::event(QEvent *event)
{
    // Tab moves along the row in the titles' order, not Qt's focus chain.
    if (event->type() == QEvent::KeyPress) {
        // Tab has to be caught in event(), because QWidget::event turns it into a focus change
        // before keyPressEvent would see it.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Tab && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            Q_EMIT tabbed(this, mods == Qt::NoModifier);
            return true;
        }
        // Shift+Tab usually arrives as Key_Backtab, but both forms go backwards. With Ctrl or Alt
        // held, the key is left to QLineEdit.
        if (key->key() == Qt::Key_Backtab && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            Q_EMIT tabbed(this, false);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void FilterBox::keyPressEvent(QKeyEvent *event)
{
    // The Enter key of the number pad carries KeypadModifier, which must not make it count as a
    // modified key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT applyRequested();
    } else if (plain && event->key() == Qt::Key_Escape) {
        Q_EMIT clearRequested(m_column);
    } else {
        QLineEdit::keyPressEvent(event);
    }
    // Whatever the box leaves is no cell command of the grid around it.
    event->accept();
}

FilterRow::FilterRow(QHeaderView *titles) : QWidget(titles), m_titles(titles)
{
    setObjectName(QStringLiteral("FilterRow"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    hide();
    // No layout manager places the boxes, so changes of the titles' geometry have to be followed
    // by hand.
    connect(titles, &QHeaderView::sectionResized, this, &FilterRow::layoutBoxes);
    connect(titles, &QHeaderView::sectionMoved, this, &FilterRow::layoutBoxes);
    connect(titles, &QHeaderView::sectionCountChanged, this, &FilterRow::layoutBoxes);
    connect(titles, &QHeaderView::geometriesChanged, this, &FilterRow::layoutBoxes);
}

void FilterRow::reset(int columns, bool keepTexts)
{
    // Boxes are rebuilt only when their number changes. With an equal number they stay, and with
    // them the focus and, if keepTexts is set, the typed text.
    if (columns != count()) {
        // Asked before the boxes are deleted, while the focused one still exists.
        const bool hadFocus = hasFocusWithin();
        qDeleteAll(m_boxes);
        m_boxes.clear();
        for (int column = 0; column < columns; ++column) {
            auto *box = new FilterBox(column, this);
            connect(box, &FilterBox::applyRequested, this, &FilterRow::applyRequested);
            connect(box, &FilterBox::clearRequested, this, &FilterRow::clearRequested);
            connect(box, &FilterBox::tabbed, this, &FilterRow::tabFrom);
            m_boxes.append(box);
        }
        // The box that had the focus is gone, so the owner is asked to put the focus elsewhere.
        if (hadFocus)
            Q_EMIT leaveRequested();
    } else if (!keepTexts) {
        for (FilterBox *box : std::as_const(m_boxes))
            box->clear();
    }
    layoutBoxes();
}

FilterBox *FilterRow::box(int column) const
{
    return column >= 0 && column < count() ? m_boxes.at(column) : nullptr;
}

QStringList FilterRow::texts() const
{
    QStringList out;
    // Blanks are dropped only when there is nothing else: boxes holding "ab", two spaces and " =x"
    // give "ab", a null string and " =x" with its blank kept.
    for (const FilterBox *box : m_boxes)
        out.append(box->text().trimmed().isEmpty() ? QString() : box->text());
    return out;
}

bool FilterRow::hasFocusWithin() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

// Names are refreshed even while the row is hidden; only the placing waits for showEvent.
void FilterRow::layoutBoxes()
{
    const QAbstractItemModel *model = m_titles->model();
    for (FilterBox *box : std::as_const(m_boxes)) {
        const int column = box->column();
        const QString title = model ? model->headerData(column, Qt::Horizontal).toString() : QString();
        const QString name = QString::fromUtf8("絞り込み: ") + title;
        if (box->accessibleName() != name)
            box->setAccessibleName(name);
        if (isHidden())
            continue; // placed when shown
        // There can be more boxes than sections until reset() is called with the new number.
        if (column >= m_titles->count() || m_titles->isSectionHidden(column)) {
            box->hide();
            continue;
        }
        // The position already takes scrolling into account: a section that starts at 100 in a
        // header scrolled by 30 gives x = 70. The row must therefore begin at the left edge of the
        // header's viewport.
        box->setGeometry(m_titles->sectionViewportPosition(column), 0, m_titles->sectionSize(column), height());
        box->show();
    }
}

QSize FilterRow::sizeHint() const
{
    // As tall as a box in the titles' font.
    if (m_height < 0) {
        // A throwaway line edit is measured, since the row may have no boxes yet. The result is
        // cached until the font or style changes.
        QLineEdit probe;
        probe.setFont(font());
        m_height = probe.sizeHint().height();
    }
    return QSize(m_titles->width(), m_height);
}

void FilterRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_height = -1;
}

void FilterRow::tabFrom(FilterBox *from, bool forward)
{
    int visual = m_titles->visualIndex(from->column());
    // Steps through visual positions. With the titles in the order 2, 0, 1, Tab from column 2
    // (position 0) goes to column 0, then to column 1, and then leaves the row at position 3.
    // Boxes of hidden sections are not visible and are passed over.
    for (visual += forward ? 1 : -1; visual >= 0 && visual < m_titles->count(); visual += forward ? 1 : -1) {
        FilterBox *next = box(m_titles->logicalIndex(visual));
        if (next && next->isVisible()) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            next->selectAll();
            return;
        }
    }
    Q_EMIT leaveRequested();
}

// The row no longer counts as hidden here, so layoutBoxes now places the boxes, including for
// title changes made while it was hidden.
void FilterRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutBoxes();
}

void FilterRow::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the row's empty end is nothing to click
}

void FilterRow::contextMenuEvent(QContextMenuEvent *event)
{
    // An ignored event would pass up to the parent widgets and could open a menu there.
    event->accept();
}
