/*
 * Builds the WHERE terms and their bound values for the view's filter and for a search. For a
 * filter, each column's text is parsed into an operator and a value, then condition turns it into
 * a NULL test, a LIKE on the column's text form, or a comparison with a converted value. A search
 * skips the parsing and tries one pattern on every column that can match. In both, parameters are
 * collected in the same order as the terms that hold their placeholders, and that order must be
 * kept.
 */
#include "data/ViewFilterSql.h"

#include "data/FieldText.h"
#include "engine/Connection.h"
#include "engine/FilterCondition.h"
#include "engine/FindRequest.h"
#include "engine/SqlDialect.h"
#include "engine/TableSchema.h"
#include "platform/Exceptions.h"

namespace {

using Op = FilterCondition::Op;

QString typeWord(const ColumnInfo &column)
{
    switch (column.kind) {
    case ColumnKind::Integer:
    case ColumnKind::Float:
        return QString::fromUtf8("数値");
    case ColumnKind::Boolean:
        return QString::fromUtf8("真偽値");
    case ColumnKind::Date:
        return QString::fromUtf8("日付");
    case ColumnKind::DateTime:
        return QString::fromUtf8("日付時刻");
    case ColumnKind::Time:
        return QString::fromUtf8("時刻");
    default:
        break;
    }
    if (!column.castType.isEmpty())
        return QString::fromUtf8("%1 型の値").arg(column.castType);
    return QString::fromUtf8("列の型の値");
}

EDatabaseError notConverted(const ColumnInfo &column, const QString &text)
{
    // The three-string arg() fills all places in one pass, so a "%3" typed by the user is shown as
    // it stands and not replaced.
    return EDatabaseError(QString::fromUtf8("列 '%1' の絞り込み条件 '%2' は%3に変換できません")
                              .arg(column.name, text, typeWord(column)));
}

QString comparison(Op op)
{
    switch (op) {
    case Op::NotEqual:
        return QStringLiteral(" <> ");
    case Op::Less:
        return QStringLiteral(" < ");
    case Op::LessEqual:
        return QStringLiteral(" <= ");
    case Op::Greater:
        return QStringLiteral(" > ");
    case Op::GreaterEqual:
        return QStringLiteral(" >= ");
    // Takes Equal and also Plain, which gets here only for columns that are not text: a Plain
    // value 5 on an Integer column compares with " = ".
    default:
        return QStringLiteral(" = ");
    }
}

// The typed value as the column binds it; NULL for empty text where the
// column reads empty text as NULL.
QVariant converted(Connection &connection, const ColumnInfo &column, const QString &value, const QString &text)
{
    QVariant parsed;
    if (column.kind == ColumnKind::String) {
        // Compared whole: no cut to the column's size.
        if (!(value.isEmpty() && column.emptyTextIsNull))
            parsed = value;
    } else {
        try {
            parsed = FieldText::parse(value, column.kind, column, column.name);
        } catch (const EConvertError &) {
            throw notConverted(column, text);
        }
    }
    if (!parsed.isValid() || parsed.isNull())
        return {};
    // The engine converts this one itself: asked once, apart, so a value
    // it refuses names its column rather than failing every page.
    const QString placeholder = connection.dialect().parameter(column);
    // A bare "?" binds the value as it is, so there is nothing to ask the engine; any other
    // placeholder is an expression around the value that may refuse it.
    if (placeholder != QStringLiteral("?")) {
        QList<QVariantList> probe;
        try {
            connection.inLongSavepoint(
                [&] { probe = connection.select(QStringLiteral("SELECT ") + placeholder, {parsed}); });
        } catch (const EDatabaseError &) {
            throw notConverted(column, text);
        }
        // MariaDB's CAST gives NULL for what it cannot read.
        if (probe.isEmpty() || !probe.first().value(0).isValid() || probe.first().value(0).isNull())
            throw notConverted(column, text);
    }
    // The probe only tests the value. What the page query binds is the parsed value, not the
    // engine's answer.
    return FieldText::toParameter(parsed, column);
}

SqlCondition condition(Connection &connection, const ColumnInfo &column, const QString &text)
{
    const SqlDialect &dialect = connection.dialect();
    const FilterCondition parsed = FilterCondition::parse(text);
    const QString quoted = dialect.quoteIdentifier(column.name);
    // Both NULL tests come before the binary check and the conversion, because they need no value
    // and so work for every kind of column.
    if (parsed.op == Op::IsNull)
        return {quoted + QStringLiteral(" IS NULL"), {}};
    if (parsed.op == Op::IsNotNull)
        return {quoted + QStringLiteral(" IS NOT NULL"), {}};
    if (column.kind == ColumnKind::Blob)
        throw EDatabaseError(
            QString::fromUtf8("列 '%1' はバイナリ値のため、絞り込み条件は IS NULL か IS NOT NULL だけが使えます")
                .arg(column.name));
    const bool textColumn = column.kind == ColumnKind::String;
    if (parsed.op == Op::Like || (parsed.op == Op::Plain && textColumn)) {
        // A Plain text condition means "contains": ab becomes %ab%. For Like the user places the
        // wildcards, so none are added here.
        const QString pattern = parsed.op == Op::Like
            ? LikePattern::userPattern(parsed.value)
            : QLatin1Char('%') + LikePattern::literal(parsed.value) + QLatin1Char('%');
        // The flag true is passed to both textLike and boundPattern, as search does with fold, so
        // filters ignore case. The two calls must agree, or the pattern and the column's text
        // would be compared in different forms.
        return {dialect.textLike(dialect.textForm(quoted, column), true), {dialect.boundPattern(pattern, true)}};
    }
    const QVariant value = converted(connection, column, parsed.value, text);
    // In SQL a comparison with NULL matches no row, so equality and inequality become NULL tests.
    // An ordering such as < has no meaning for NULL and is refused with the column's name.
    if (value.isNull()) {
        if (parsed.op == Op::Equal || parsed.op == Op::Plain)
            return {quoted + QStringLiteral(" IS NULL"), {}};
        if (parsed.op == Op::NotEqual)
            return {quoted + QStringLiteral(" IS NOT NULL"), {}};
        throw notConverted(column, text);
    }
    return {quoted + comparison(parsed.op) + dialect.parameter(column), {value}};
}

} // namespace

SqlCondition ViewFilterSql::filter(Connection &connection, const TableSchema &schema, const QStringList &conditions)
{
    QStringList terms;
    QVariantList parameters;
    for (qsizetype i = 0; i < conditions.size() && size_t(i) < schema.columns.size(); ++i) {
        // Only blank texts are skipped; a text that counts is passed on untrimmed, so its spaces
        // reach the parser.
        if (conditions[i].trimmed().isEmpty())
            continue;
        const SqlCondition term = condition(connection, schema.columns[size_t(i)], conditions[i]);
        terms.append(term.sql);
        parameters += term.parameters;
    }
    if (terms.isEmpty())
        return {};
    return {terms.join(QStringLiteral(" AND ")), parameters};
}

SqlCondition ViewFilterSql::search(const SqlDialect &dialect, const TableSchema &schema, const FindRequest &request)
{
    const bool fold = !request.caseSensitive;
    const QString literal = LikePattern::literal(request.text);
    // Without a wildcard the whole value must match. For ab, Part gives %ab%, Prefix gives ab%,
    // and any other match stays ab.
    QString pattern = literal;
    if (request.match == FindRequest::Match::Part)
        pattern = QLatin1Char('%') + literal + QLatin1Char('%');
    else if (request.match == FindRequest::Match::Prefix)
        pattern = literal + QLatin1Char('%');
    const QVariant bound = dialect.boundPattern(pattern, fold);

    QStringList alternatives;
    QVariantList parameters;
    for (size_t i = 0; i < schema.columns.size(); ++i) {
        const ColumnInfo &column = schema.columns[i];
        if ((request.column >= 0 && size_t(request.column) != i) || column.kind == ColumnKind::Blob)
            continue;
        alternatives.append(dialect.textLike(dialect.textForm(dialect.quoteIdentifier(column.name), column), fold));
        // The same pattern is bound once per alternative, because each term has a placeholder of
        // its own.
        parameters.append(bound);
    }
    if (alternatives.isEmpty())
        return {};
    // Two columns give (a) OR (b) with nothing around the whole, so a caller that joins this with
    // AND has to add the outer parentheses.
    return {QLatin1Char('(') + alternatives.join(QStringLiteral(") OR (")) + QLatin1Char(')'), parameters};
}
