/*
 * Shrinks values for the row window and estimates the memory they take. held() wraps each non-null
 * binary value, and texts beyond the head, in a LongValue and passes the rest through; heldBytes()
 * then counts only the heads that were kept.
 */
#include "engine/LongValue.h"

#include <QString>

namespace LongValues {

QVariant held(const QVariant &value, qint64 size)
{
    if (!value.isValid() || value.isNull())
        return value;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        LongValue held;
        // The reported size wins, as the bytes at hand may be only a part. With -1, 20 bytes read
        // give size 20, a head of 8 and partial true; 5 bytes give partial false.
        held.size = size >= 0 ? size : bytes.size();
        held.head = bytes.left(binaryHead);
        held.partial = held.size > binaryHead;
        return QVariant::fromValue(held);
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.size() <= textHead)
            return value;
        LongValue held;
        // Never split a surrogate pair at the cut.
        qsizetype at = qMin<qsizetype>(textHead, text.size());
        if (at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate())
            --at;
        held.head = text.left(at);
        held.partial = true;
        return QVariant::fromValue(held);
    }
    return value;
}

std::size_t heldBytes(const QVariantList &values)
{
    std::size_t bytes = 0;
    for (const QVariant &value : values) {
        bytes += sizeof(QVariant);
        const QVariant &data = isLong(value) ? value.value<LongValue>().head : value;
        if (data.typeId() == QMetaType::QString)
            bytes += std::size_t(data.toString().size()) * sizeof(QChar) + 32;
        else if (data.typeId() == QMetaType::QByteArray)
            bytes += std::size_t(data.toByteArray().size()) + 32;
    }
    return bytes;
}

} // namespace LongValues
