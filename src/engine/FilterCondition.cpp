/*
 * Splits the text typed for one field into an operator and a value, and escapes text for LIKE. The
 * first rule of parse() that fits wins: blank, null test, leading operator, plain text. Patterns
 * from either LikePattern function need '!' declared as the escape character in the SQL.
 */
#include "engine/FilterCondition.h"

#include <QRegularExpression>
#include <array>
#include <utility>

FilterCondition FilterCondition::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Anchored at both ends, so "IS NULLABLE" is plain text. Group 1 is filled only when NOT is
    // there.
    static const QRegularExpression isNull(QStringLiteral("^IS\\s+(NOT\\s+)?NULL$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = isNull.match(trimmed); match.hasMatch())
        return {match.capturedLength(1) > 0 ? Op::IsNotNull : Op::IsNull, {}};

    // Longest first, so "<=" is not read as "<" followed by "=".
    static const std::array<std::pair<QString, Op>, 13> operators{{
        {QStringLiteral("<>"), Op::NotEqual},
        {QStringLiteral("<="), Op::LessEqual},
        {QStringLiteral(">="), Op::GreaterEqual},
        {QString::fromUtf8("＜＞"), Op::NotEqual},
        {QString::fromUtf8("＜＝"), Op::LessEqual},
        {QString::fromUtf8("＞＝"), Op::GreaterEqual},
        {QStringLiteral("="), Op::Equal},
        {QStringLiteral("<"), Op::Less},
        {QStringLiteral(">"), Op::Greater},
        {QString::fromUtf8("＝"), Op::Equal},
        {QString::fromUtf8("＜"), Op::Less},
        {QString::fromUtf8("＞"), Op::Greater},
        {QStringLiteral("~"), Op::Like},
    }};
    for (const auto &[token, op] : operators) {
        // Only one operator is taken off: ">= 10" gives GreaterEqual with "10", "==5" gives Equal
        // with "=5", and "=" alone gives Equal with an empty value.
        if (trimmed.startsWith(token))
            return {op, trimmed.mid(token.size()).trimmed()};
    }
    return {Op::Plain, trimmed};
}

namespace LikePattern {

QString literal(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The escape character needs escaping too, or it would swallow the character after it:
        // "a_b!" becomes "a!_b!!".
        if (c == u'%' || c == u'_' || c == QChar(escape))
            out.append(QChar(escape));
        out.append(c);
    }
    return out;
}

QString userPattern(const QString &text)
{
    QString out = text;
    return out.replace(QChar(escape), QStringLiteral("!!"));
}

} // namespace LikePattern
