#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "engine/TableSchema.h"

class Table;

// A field is of its column's kind.
using FieldKind = ColumnKind;

// One column of an open table, reading and writing the table's current row.
// Owned by its Table; valid while the table stays open.
class Field {
public:
    Field(Table &table, int index, QString name, FieldKind kind, int size);

    QString FieldName() const { return m_name; }
    // The column title a grid shows: the field name until a title is set;
    // setting an empty title shows the field name again.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    int Index() const { return m_index; }
    FieldKind Kind() const { return m_kind; }
    // Declared size of a character field, in characters (0: none declared).
    int Size() const { return m_size; }

    // The whole value (a long one is read again from the table when needed).
    QVariant Value() const;
    bool IsNull() const;
    // Empty text for a blank field; a binary value reads whole, as "0x" and
    // two hexadecimal digits a byte (a cell shows its preview instead).
    QString AsString() const;
    // Needs the table in edit or insert state. The field's own text
    // (AsString) changes nothing. Empty text stores the empty string in a
    // character column and NULL in any other. Character fields take other
    // text cut to Size() characters; number fields raise EConvertError with
    // the program's messages when the text is no number of their kind. Binary
    // and generated fields raise "項目 '<name>' は変更できません".
    void setAsString(const QString &text);
    // The one way the user's text reaches a field (typing, Paste, Cut), with
    // the same refusals in the same order: a table that may not be modified,
    // then a field that cannot take text; then the row enters edit state (a
    // new row on an empty table), and only then is `text` asked for the text
    // (a refused paste never reads the clipboard), which is set as by
    // setAsString. An error leaves what the steps before it did.
    void writeText(const std::function<QString()> &text);
    // writeText's steps up to the edit, for an editor that begins an edit
    // before its text is known.
    void beginWrite();
    // Sets the field NULL; needs the table in edit or insert state, and the
    // field writable (raises the field's error otherwise).
    void Clear();
    // Whether Clear() may be asked of the field at all: the table may be
    // modified, the field written, and its column is neither part of the row
    // key nor NOT NULL without a default.
    bool CanBeNull() const;
    // False for a generated field and for a binary value (binary values have
    // no text form that gives them back byte for byte); checkCanModify raises
    // the field's error then.
    bool CanModify() const;
    void checkCanModify() const;

private:
    Table &m_table;
    int m_index;
    QString m_name;
    QString m_displayLabel;
    FieldKind m_kind;
    int m_size;
};
