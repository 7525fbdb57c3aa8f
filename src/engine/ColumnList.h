#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

#include "engine/TableSchema.h"

class Connection;
class TextHeads;

// The column part of the SELECT that reads a table's rows for display: each
// column as a page shows it, a long text cut to its start and a binary value
// to its first bytes and size (LongValue), so a page costs about the same
// whatever the values' length. The whole value of one column is read apart.
// With `heads`, the texts of the columns it covers are left out of the page
// and their start is read apart by the row's key.
class ColumnList {
public:
    ColumnList(const Connection &connection, const TableSchema &schema, const TextHeads *heads = nullptr);

    // The select list after the key parts.
    QString expressions() const { return m_expressions.join(QStringLiteral(", ")); }
    // The column values of a row read with expressions(), which start at
    // `from`; `aside` gives the held start of a text the page left out.
    using AsideRead = std::function<QVariant(int column)>;
    QVariantList values(const QVariantList &raw, qsizetype from, const AsideRead &aside = {}) const;
    // An expression reading column `column` as a page does without TextHeads.
    QString displayed(int column) const { return m_displayed.at(column); }
    // An expression reading column `column` whole, exactly as it can be written back.
    QString whole(int column) const { return m_whole.at(column); }
    // The placeholder a written value of `column` binds to.
    QString parameter(int column) const { return m_parameters.at(column); }

private:
    QStringList m_expressions;
    QStringList m_displayed;
    QStringList m_whole;
    QStringList m_parameters;
    QVector<int> m_sizeAt; // per column: place of its size in the list, -1 for none
};
