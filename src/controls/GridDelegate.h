#pragma once

#include <QStyledItemDelegate>

class QKeyEvent;
class QLineEdit;

// Creates the grid's in-place cell editor and hands its navigation keys to the
// grid. Unlike Qt's default, losing the focus neither commits nor closes the
// editor: the grid decides when typed text reaches the field.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(QKeyEvent *)>;
    explicit GridDelegate(KeyHandler keys, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

Q_SIGNALS:
    void editorCreated(QLineEdit *editor);
    // The user changed the editor's text (typing, input method, undo).
    void textEdited();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    KeyHandler m_keys;
};
