#pragma once

#include <QString>

// One field's condition in the view's filter, as the user types it:
//   abc            contains (text columns) or equals (other columns)
//   =abc <>abc <abc <=abc >abc >=abc   and their full-width forms
//   ~pattern       a LIKE pattern: % and _ are wildcards only here
//   =              the empty string
//   IS NULL, IS NOT NULL   in any letter case
// Surrounding spaces, and spaces between an operator and its value, are
// not part of the value.
struct FilterCondition {
    enum class Op { None, Plain, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like, IsNull, IsNotNull };

    Op op = Op::None;
    QString value;

    static FilterCondition parse(const QString &text);
};

// LIKE patterns with '!' as the escape character (a backslash means
// something else in some engines' string literals).
namespace LikePattern {
constexpr char16_t escape = u'!';
// `text` matching itself only: %, _ and ! escaped.
QString literal(const QString &text);
// A pattern the user wrote (its % and _ are wildcards): only ! escaped.
QString userPattern(const QString &text);
} // namespace LikePattern
