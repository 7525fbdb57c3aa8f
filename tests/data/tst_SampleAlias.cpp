#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Cp932.h"

// The sample alias that scripts/run prepares: quorvel_sample's database opens
// through the alias file it writes, and its CP932 files fit the tables.
class SampleAliasTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aliasListsTheJapaneseTables();
    void salesTableHoldsTheRowsAskedFor();
    void titleFilesHaveOneLinePerColumn_data();
    void titleFilesHaveOneLinePerColumn();
    void displayNamesAreCp932WithCrLf();

private:
    QTemporaryDir m_data;
    QTemporaryDir m_executable;
    const int m_salesRows = 1234;
};

void SampleAliasTest::initTestCase()
{
    QVERIFY(m_data.isValid() && m_executable.isValid());
    QProcess generator;
    generator.start(QStringLiteral(QUORVEL_SAMPLE_BINARY),
                    {m_data.path(), m_executable.path(), QString::number(m_salesRows)});
    QVERIFY(generator.waitForFinished(60000));
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());
}

void SampleAliasTest::aliasListsTheJapaneseTables()
{
    Session session;
    session.setAliasFile(m_data.filePath(QStringLiteral("aliases.ini")));
    QStringList aliases;
    session.GetAliasNames(aliases);
    QCOMPARE(aliases.value(0), QStringLiteral("Sample"));
    QStringList tables;
    session.GetTableNames(QStringLiteral("Sample"), QString(), true, false, tables);
    tables.sort();
    QStringList expected{QString::fromUtf8("社員"), QString::fromUtf8("部署"), QString::fromUtf8("商品"),
                         QString::fromUtf8("売上明細")};
    expected.sort();
    QCOMPARE(tables, expected);
}

void SampleAliasTest::salesTableHoldsTheRowsAskedFor()
{
    Session session;
    session.setAliasFile(m_data.filePath(QStringLiteral("aliases.ini")));
    Table table(session);
    table.setDatabaseName(QStringLiteral("Sample"));
    table.setTableName(QString::fromUtf8("売上明細"));
    table.Open();
    QVERIFY(table.CanModify());
    table.Last();
    QCOMPARE(table.RecNo(), m_salesRows);
    QCOMPARE(table.FieldByName(QString::fromUtf8("明細番号"))->AsString(), QString::number(m_salesRows));
    // 金額 is 数量 × 単価 in every row read.
    table.First();
    for (int i = 0; i < 50; ++i, table.Next()) {
        const qlonglong quantity = table.FieldByName(QString::fromUtf8("数量"))->Value().toLongLong();
        const qlonglong price = table.FieldByName(QString::fromUtf8("単価"))->Value().toLongLong();
        QCOMPARE(table.FieldByName(QString::fromUtf8("金額"))->Value().toLongLong(), quantity * price);
    }
}

void SampleAliasTest::titleFilesHaveOneLinePerColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addRow("社員") << QString::fromUtf8("社員");
    QTest::addRow("売上明細") << QString::fromUtf8("売上明細");
}

void SampleAliasTest::titleFilesHaveOneLinePerColumn()
{
    QFETCH(QString, table);
    QFile file(QDir(m_executable.path()).filePath(table + QStringLiteral(".txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));
    const QStringList titles = Cp932::decode(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);

    Session session;
    session.setAliasFile(m_data.filePath(QStringLiteral("aliases.ini")));
    Table opened(session);
    opened.setDatabaseName(QStringLiteral("Sample"));
    opened.setTableName(table);
    opened.Open();
    QCOMPARE(titles.size(), opened.FieldCount());
    QVERIFY(!titles.contains(QString(QChar(0x1A))));
}

void SampleAliasTest::displayNamesAreCp932WithCrLf()
{
    QFile file(QDir(m_executable.path()).filePath(QStringLiteral("Name.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("[name]\r\n"));
    const QString text = Cp932::decode(bytes);
    QVERIFY(text.contains(QString::fromUtf8("\r\n売上明細=")));
    QVERIFY(text.contains(QString::fromUtf8("\r\nSample=")));
    // CP932, not UTF-8: the bytes of 社員 differ between the two.
    QVERIFY(!bytes.contains(QString::fromUtf8("社員").toUtf8()));
    QVERIFY(bytes.contains(*Cp932::encode(QString::fromUtf8("社員"))));
}

QTEST_GUILESS_MAIN(SampleAliasTest)
#include "tst_SampleAlias.moc"
