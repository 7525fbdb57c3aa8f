#include "platform/Screen.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

QString fontFamilyName(const QString &listed)
{
    // Qt lists a family that several foundries supply once per foundry, as
    // "Family [Foundry]"; the family alone names the face a font is made of.
    if (!listed.endsWith(QLatin1Char(']')))
        return listed;
    const qsizetype open = listed.lastIndexOf(QStringLiteral(" ["));
    return open > 0 ? listed.left(open) : listed;
}

QStringList ScreenFonts()
{
    QStringList fonts;
    for (const QString &listed : QFontDatabase::families())
        fonts.append(fontFamilyName(listed));
    fonts.append(QStringLiteral("Default"));
    // Sorted without regard to case, one entry per name.
    std::sort(fonts.begin(), fonts.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
    return fonts;
}

QSize ScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}
