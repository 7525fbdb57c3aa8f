#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <cstddef>

// A value held in part: the start of a long text or of any binary value, as a
// row window keeps it so that its memory stays small whatever the values'
// size. The whole value is read again by key when a caller needs it; binary
// values are never needed whole by the program (they are shown, not edited).
struct LongValue {
    QVariant head;      // QString: first characters; QByteArray: first bytes
    qint64 size = -1;   // bytes of a binary value; -1 when not known (text)
    bool partial = true; // more follows the head

    bool binary() const { return head.typeId() == QMetaType::QByteArray; }
};
Q_DECLARE_METATYPE(LongValue)

namespace LongValues {

// Characters of a text and bytes of a binary value kept in a row window.
constexpr int textHead = 256;
constexpr int binaryHead = 8;

inline bool isLong(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<LongValue>();
}

// What a row window keeps of a value as read: binary values always shrink to
// their head and size; a text longer than the head shrinks to its head.
// `size` is the binary size the engine reported, or -1 when it read it whole.
QVariant held(const QVariant &value, qint64 size);

// About the memory one row of held values takes.
std::size_t heldBytes(const QVariantList &values);

} // namespace LongValues
