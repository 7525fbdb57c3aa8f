/*
 * Redirects four Windows face names to installed Japanese faces through Qt's substitution table.
 * It queries QFontDatabase, so the QGuiApplication must exist before the call.
 */
#include "platform/FontSubstitution.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

void substitute(const QString &windowsFace, const QStringList &candidates)
{
    if (QFontDatabase::hasFamily(windowsFace))
        return;
    // Keeps the candidates' order, so the first installed face is preferred; when none is
    // installed, no substitution is added and Qt's own fallback applies.
    QStringList installed;
    for (const QString &face : candidates)
        if (QFontDatabase::hasFamily(face))
            installed << face;
    if (!installed.isEmpty())
        QFont::insertSubstitutions(windowsFace, installed);
}

} // namespace

void installFontSubstitutions()
{
    const QStringList gothic{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                             QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")};
    const QStringList mincho{QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
                             QStringLiteral("Noto Serif CJK JP")};
    substitute(QString::fromUtf8("ＭＳ Ｐゴシック"), gothic);
    substitute(QString::fromUtf8("ＭＳ ゴシック"), gothic);
    substitute(QString::fromUtf8("ＭＳ Ｐ明朝"), mincho);
    substitute(QString::fromUtf8("ＭＳ 明朝"), mincho);
}
