#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include "engine/SqlDialect.h"

// Reads the start of a table's texts apart from the SELECT of a page, for an
// engine whose SQL loads a text whole before it cuts it. The page reads such a
// text as NULL with the size -1; the head is then read here by the row's key.
class TextHeads {
public:
    virtual ~TextHeads() = default;

    // Whether the texts of `column` are read here.
    virtual bool covers(int column) const = 0;
    // How a page reads a column this reader covers (`quoted` is its quoted
    // name): a text as NULL with the size -1, anything else as the dialect's
    // own display read does.
    virtual SqlDialect::ColumnRead displayRead(const QString &quoted, int bytes) const = 0;
    // The text of `column` in the row of `key`, as a page holds it
    // (LongValues::held of the whole text); nullopt when it cannot be read
    // this way, and the caller reads it with SQL.
    virtual std::optional<QVariant> read(int column, const QVariantList &key) = 0;
    // Lets go of what reads held open, so nothing stays open between actions.
    virtual void release() = 0;
};
