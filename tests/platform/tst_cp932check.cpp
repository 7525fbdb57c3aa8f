/*
 * Feeds the start-up check several broken codecs and expects each to be reported, and expects the
 * codec built into the program to pass. The check hands back its verdict as a message, with an
 * empty string for no fault. Its decoder and encoder can be passed in, so the rows swap either
 * half or both without touching the real one.
 */
#include "platform/Cp932.h"
#include "platform/Cp932Check.h"

#include <QTest>

// Makes the callable types known to Qt's meta-type system, which test columns and QFETCH go
// through.
Q_DECLARE_METATYPE(Cp932Check::Decoder)
Q_DECLARE_METATYPE(Cp932Check::Encoder)

// The start-up check accepts the program's codec and refuses every codec that
// would make the settings files read as empty or write other bytes.
class Cp932CheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theProgramsCodecPasses() { QCOMPARE(Cp932Check::fault(), QString()); }

    void aBrokenCodecStopsTheProgram_data()
    {
        QTest::addColumn<Cp932Check::Decoder>("decode");
        QTest::addColumn<Cp932Check::Encoder>("encode");
        // Held in variables of the column's type, because a row value must have exactly the type
        // given to addColumn.
        const Cp932Check::Decoder realDecode = &Cp932::decode;
        const Cp932Check::Encoder realEncode = &Cp932::encode;
        // What QStringDecoder/QStringEncoder give for a codec name Qt does not know.
        QTest::newRow("decoder missing") << Cp932Check::Decoder([](const QByteArray &) { return QString(); })
                                         << realEncode;
        // Differs from the next row: this encoder claims success and returns no bytes, while the
        // refusing one returns an empty optional. Both must be caught.
        QTest::newRow("encoder missing")
            << realDecode << Cp932Check::Encoder([](const QString &) { return std::optional<QByteArray>(QByteArray()); });
        QTest::newRow("encoder refuses")
            << realDecode << Cp932Check::Encoder([](const QString &) { return std::optional<QByteArray>(); });
        // Latin-1 gives every byte a character and turns it back into the same byte, so a check
        // that only went from bytes to text and back would accept this pair.
        QTest::newRow("Latin-1 instead")
            << Cp932Check::Decoder([](const QByteArray &b) { return QString::fromLatin1(b); })
            << Cp932Check::Encoder([](const QString &t) { return std::optional<QByteArray>(t.toLatin1()); });
        QTest::newRow("UTF-8 instead")
            << Cp932Check::Decoder([](const QByteArray &b) { return QString::fromUtf8(b); })
            << Cp932Check::Encoder([](const QString &t) { return std::optional<QByteArray>(t.toUtf8()); });
    }
    void aBrokenCodecStopsTheProgram()
    {
        QFETCH(Cp932Check::Decoder, decode);
        QFETCH(Cp932Check::Encoder, encode);
        const QString message = Cp932Check::fault(decode, encode);
        QVERIFY(message.contains(QStringLiteral("CP932")));
        // The message has to say that the program cannot start, besides naming the code page.
        QVERIFY(message.contains(QString::fromUtf8("起動できません")));
    }
};

QTEST_GUILESS_MAIN(Cp932CheckTest)
#include "tst_cp932check.moc"
