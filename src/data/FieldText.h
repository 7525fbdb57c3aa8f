#pragma once

#include <QString>
#include <QVariant>

#include "data/Field.h"

struct ColumnInfo;

// A field's text form: how a value reads as text (AsString) and how text
// becomes a value of the field's kind.
namespace FieldText {

// Empty text for NULL.
QString format(const QVariant &value, FieldKind kind);
// Raises EConvertError with the program's messages when `text` is no value of
// the kind; `label` names the field in them.
QVariant parse(const QString &text, FieldKind kind, const ColumnInfo &column, const QString &label);
// The first `size` characters (code points: a surrogate pair is never split).
QString cut(const QString &text, int size);
// The value as it is bound to a statement: NULL typed after the column.
QVariant toParameter(const QVariant &value, const ColumnInfo &column);

} // namespace FieldText
