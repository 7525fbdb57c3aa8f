/*
 * Checks fontFamilyName on fixed strings, then holds ScreenFonts against the families that
 * QFontDatabase reports on the running machine. The later tests use fontFamilyName as their own
 * yardstick, so a failure in the table puts their results in doubt as well. What they cover
 * depends on the installed fonts.
 */
#include "platform/Screen.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

// The font list of the font-name box: each installed family once, under the
// name that gives that family back when a font is made of it.
class TestScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void familyNameDropsTheFoundry_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("family");
        QTest::addRow("foundry urw") << QStringLiteral("C059 [urw]") << QStringLiteral("C059");
        QTest::addRow("foundry UKWN, blank in family") << QStringLiteral("Nimbus Sans [UKWN]")
                                                       << QStringLiteral("Nimbus Sans");
        QTest::addRow("no foundry") << QStringLiteral("IPAGothic") << QStringLiteral("IPAGothic");
        QTest::addRow("Japanese family") << QString::fromUtf8("IPAゴシック [IPA]") << QString::fromUtf8("IPAゴシック");
        // Stripping here would leave an empty name, so the text must come back unchanged.
        QTest::addRow("bracket without a family before it") << QStringLiteral("[x]") << QStringLiteral("[x]");
    }
    void familyNameDropsTheFoundry()
    {
        QFETCH(QString, listed);
        QFETCH(QString, family);
        QCOMPARE(fontFamilyName(listed), family);
    }

    void listHoldsEachFamilyOnceSortedWithDefault()
    {
        const QStringList fonts = ScreenFonts();
        QVERIFY(fonts.contains(QStringLiteral("Default")));
        for (qsizetype i = 1; i < fonts.size(); ++i) {
            // Neighbours are ordered without regard to case, and a tie is broken by the
            // case-sensitive order, so "Abc" comes before "abc". The order is strict: two equal
            // names fail, which makes this the check for duplicates too.
            const int folded = QString::compare(fonts[i - 1], fonts[i], Qt::CaseInsensitive);
            QVERIFY2(folded < 0 || (folded == 0 && fonts[i - 1] < fonts[i]),
                     qPrintable(fonts[i - 1] + QStringLiteral(" before ") + fonts[i]));
        }
        for (const QString &listed : QFontDatabase::families()) {
            // A name that carries a foundry must be absent: with "C059 [urw]" installed, the list
            // holds "C059" and not the longer form.
            QVERIFY2(!fonts.contains(listed) || fontFamilyName(listed) == listed, qPrintable(listed));
            QVERIFY2(fonts.contains(fontFamilyName(listed)), qPrintable(listed));
        }
    }

    void foundryPairsShowOnce()
    {
        // Fontconfig gives the URW faces under two foundries on Debian.
        const QStringList listed = QFontDatabase::families();
        // Any name that stripping changes carries a foundry. The first one found is enough for
        // this check.
        const auto paired = std::find_if(listed.begin(), listed.end(),
                                         [](const QString &f) { return fontFamilyName(f) != f; });
        if (paired == listed.end())
            QSKIP("no family here comes from two foundries");
        const QString family = fontFamilyName(*paired);
        QCOMPARE(ScreenFonts().count(family), 1);
    }

    void pickGivesThatFace()
    {
        // Fontconfig's generic names stand for whatever face it prefers.
        const QStringList generic{QStringLiteral("Default"), QStringLiteral("Monospace"),
                                  QStringLiteral("Sans Serif"), QStringLiteral("Serif")};
        // Mismatches are gathered, so one run reports every family that gives another face.
        QStringList wrong;
        for (const QString &name : ScreenFonts()) {
            if (generic.contains(name))
                continue;
            // Qt names the face it gave with its foundry when several supply the family.
            const QString given = fontFamilyName(QFontInfo(QFont(name)).family());
            if (given.compare(name, Qt::CaseInsensitive) != 0)
                wrong << name + QStringLiteral(" gives ") + given;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

// The font classes need a QGuiApplication, so the guiless main would not do here.
QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
