#include "platform/Cp932Check.h"

#include "platform/Cp932.h"

namespace Cp932Check {

QString fault(const Decoder &decode, const Encoder &encode)
{
    // Kanji, hiragana, a full-width Latin letter, a half-width katakana and
    // ASCII: one character from each range a settings file holds.
    const QString text = QString::fromUtf8("日本語のＡｱ=1");
    const QByteArray bytes("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x82\x60\xb1=1");
    const std::optional<QByteArray> encoded = encode(text);
    if (decode(bytes) == text && encoded && *encoded == bytes)
        return {};
    return QString::fromUtf8("文字コード CP932 (Shift-JIS) の変換が正しく動作しないため、"
                             "Quorvel を起動できません。Qt の文字コード変換 (ICU) を確認してください");
}

QString fault()
{
    return fault(&Cp932::decode, &Cp932::encode);
}

} // namespace Cp932Check
