// Cell clipboard commands and the navigator's focus hook. Each command looks
// the selected field up in Table1 by name every time it needs it.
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

// A binary or generated field refuses before the row is put into edit state,
// so the row stays as it was; a table that refuses edit state says so first.
void checkFieldTakesText(Table &table, const QString &name)
{
    if (table.CanModify())
        table.FieldByName(name)->checkCanModify();
}

} // namespace

void TableEditor::Cut_EditMenuClick()
{
    if (!DBGrid1->isVisible())
        return;
    const QString name = selectedFieldName(DBGrid1);
    QGuiApplication::clipboard()->setText(Table1->FieldByName(name)->AsString());
    checkFieldTakesText(*Table1, name);
    Table1->Edit();
    Table1->FieldByName(name)->setAsString(QString());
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
    checkFieldTakesText(*Table1, selectedFieldName(DBGrid1));
    Table1->Edit();
    // No text on the clipboard (empty, or only a picture) reads as empty text.
    const QString text = QGuiApplication::clipboard()->text();
    Table1->FieldByName(selectedFieldName(DBGrid1))->setAsString(text);
}

void TableEditor::DBNavigator1BeforeAction()
{
    if (!DBGrid1->isVisible() || !DBGrid1->isEnabled())
        throw Exception(QString::fromUtf8("無効/非表示ウィンドウにはフォーカスを設定できません"));
    DBGrid1->setFocus();
}
