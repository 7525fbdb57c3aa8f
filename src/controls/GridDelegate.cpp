#include "controls/GridDelegate.h"

#include "controls/GridModel.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

GridDelegate::GridDelegate(KeyHandler keys, QObject *parent)
    : QStyledItemDelegate(parent), m_keys(std::move(keys))
{
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("GridCellEditor"));
    editor->setFrame(false);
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
    const QString text = index.data(Qt::EditRole).toString();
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
    case QEvent::KeyPress:
        return m_keys && m_keys(static_cast<QKeyEvent *>(event));
    case QEvent::ShortcutOverride: {
        // Cut, copy and paste belong to the window's menu, not to the editor.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste))
            return true;
        return false;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        return false;
    default:
        return QObject::eventFilter(object, event);
    }
}
