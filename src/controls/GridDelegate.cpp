#include "controls/GridDelegate.h"

#include "controls/GridModel.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <limits>

GridDelegate::GridDelegate(KeyHandler keys, QObject *parent)
    : QStyledItemDelegate(parent), m_keys(std::move(keys))
{
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("GridCellEditor"));
    editor->setFrame(false);
    // The right button and the Menu key ask for the grid's menu, not the editor's own.
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    // QLineEdit's own limit (32767) would cut a long text short.
    editor->setMaxLength(std::numeric_limits<int>::max());
    if (auto *model = qobject_cast<const GridModel *>(index.model())) {
        Field *field = model->field(index.column());
        if (field && field->Kind() == FieldKind::String && field->Size() > 0)
            editor->setMaxLength(field->Size());
    }
    connect(editor, &QLineEdit::textEdited, this, &GridDelegate::textEdited);
    Q_EMIT const_cast<GridDelegate *>(this)->editorCreated(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Qt refreshes editors on every change of the model; what the user has
    // typed stays until the grid itself takes it back.
    if (!line || line->isModified())
        return;
    // A field that cannot take text (binary, generated) begins no edit: its
    // editor ignores typing. Decided for each value the editor shows, since
    // the row under it changes.
    if (auto *model = qobject_cast<const GridModel *>(index.model()))
        line->setReadOnly(!model->cellTakesText(index.row(), index.column()));
    const QString text = index.data(Qt::EditRole).toString();
    // A value longer than its declared size is shown whole; typed text is
    // cut to the size when it reaches the field.
    if (text.size() > line->maxLength())
        line->setMaxLength(int(text.size()));
    if (line->text() != text)
        line->setText(text);
    line->setModified(false);
    line->selectAll();
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !line->isModified())
        return;
    if (model->setData(index, line->text(), Qt::EditRole))
        line->setModified(false);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        return m_keys && m_keys(key);
    }
    case QEvent::ShortcutOverride: {
        // Cut, copy and paste belong to the window's menu, not to the editor.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste))
            return true;
        return false;
    }
    case QEvent::InputMethod: {
        // Qt's read-only line edit still takes an input method's text.
        auto *line = qobject_cast<QLineEdit *>(object);
        return line && line->isReadOnly();
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        return false;
    default:
        return QObject::eventFilter(object, event);
    }
}
