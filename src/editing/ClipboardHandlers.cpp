// Cell clipboard commands and the navigator's focus hook. Each command looks
// the selected field up in Table1 by name; Cut and Paste write it through the
// field's writeText, as typing does.
#include "editing/TableEditor.h"

#include "controls/DBGrid.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Exceptions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QString selectedFieldName(const DBGrid *grid)
{
    const Field *field = grid->SelectedField();
    return field ? field->FieldName() : QString();
}

} // namespace

void TableEditor::Cut_EditMenuClick()
{
    if (!DBGrid1->isVisible())
        return;
    Field *field = Table1->FieldByName(selectedFieldName(DBGrid1));
    QGuiApplication::clipboard()->setText(field->AsString());
    field->writeText([] { return QString(); });
}

void TableEditor::Copy_EditMenuClick()
{
    if (!DBGrid1->isVisible())
        return;
    const QString name = selectedFieldName(DBGrid1);
    QGuiApplication::clipboard()->setText(Table1->FieldByName(name)->AsString());
}

void TableEditor::Paste_EditMenuClick()
{
    if (!DBGrid1->isVisible())
        return;
    // No text on the clipboard (empty, or only a picture) reads as empty text.
    Table1->FieldByName(selectedFieldName(DBGrid1))->writeText([] { return QGuiApplication::clipboard()->text(); });
}

void TableEditor::DBNavigator1BeforeAction()
{
    if (!DBGrid1->isVisible() || !DBGrid1->isEnabled())
        throw Exception(QString::fromUtf8("無効/非表示ウィンドウにはフォーカスを設定できません"));
    DBGrid1->setFocus();
}
