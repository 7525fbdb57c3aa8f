#include "platform/Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Cp932 {
namespace {
constexpr const char *kName = "windows-31j";
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(kName, QStringDecoder::Flag::Stateless);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

std::optional<QByteArray> encode(const QString &text)
{
    QStringEncoder encoder(kName, QStringEncoder::Flag::Stateless);
    Q_ASSERT(encoder.isValid());
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

qsizetype byteLength(const QString &text)
{
    QStringEncoder encoder(kName, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return bytes.size();
}

} // namespace Cp932
