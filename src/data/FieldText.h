#pragma once

#include <QString>
#include <QVariant>

#include "data/Field.h"

struct ColumnInfo;

// A field's text form: how a value reads as text (AsString) and how text
// becomes a value of the field's kind.
namespace FieldText {

// Empty text for NULL. Exact enough to be written back unchanged: reals in
// their shortest round-trip form, engine text as the engine gave it. A binary
// value reads as binaryText(); one held in part only as its preview.
QString format(const QVariant &value, FieldKind kind);
// A finite real as format() writes it (QString::number's shortest 'g'
// form), ASCII into `out`; returns the length. Infinities and NaN: 0.
int formatReal(double number, char (&out)[32]);
// What a cell shows: the first line of format(), at most displayLength
// characters, with "…" when more follows (another line, more characters, or
// a long value held in part); a binary value's preview.
QString display(const QVariant &value, FieldKind kind);
constexpr int displayLength = 200;
// "0x89504E47… (2,048 バイト)": the first bytes in hexadecimal and the size.
QString binaryPreview(const QByteArray &head, qint64 size);
// "0x89504E470D0A…": every byte in hexadecimal.
QString binaryText(const QByteArray &bytes);
bool isBinary(const QVariant &value);
// Raises EConvertError with the program's messages when `text` is no value of
// the kind; `label` names the field in them.
QVariant parse(const QString &text, FieldKind kind, const ColumnInfo &column, const QString &label);
// The first `size` characters (code points: a surrogate pair is never split).
QString cut(const QString &text, int size);
// The value as it is bound to a statement: NULL typed after the column.
QVariant toParameter(const QVariant &value, const ColumnInfo &column);

} // namespace FieldText
