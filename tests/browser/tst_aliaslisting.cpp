#include "TableScenario.h"

#include "browser/TreeNodes.h"
#include "settings/IniFile.h"
#include "settings/NodeNames.h"

#include <QHash>

// Listing an alias with thousands of tables: the tree in the engine's order and
// the name map with exactly the bytes that recording one node after another
// leaves (one line per shown name, in the order of first recording, holding the
// engine name recorded last).
class AliasListingTest : public QObject {
    Q_OBJECT

    // The name map after recording `records` one after another into a map
    // that holds the section "name" as its last section, written with CRLF.
    static QByteArray recordedOneByOne(const QByteArray &before, const QList<std::pair<QString, QString>> &records)
    {
        QStringList lines = Cp932::decode(before).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        QHash<QString, qsizetype> keys;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (const qsizetype eq = lines.at(i).indexOf(u'='); eq > 0)
                keys.insert(lines.at(i).left(eq).toCaseFolded(), i);
        for (const auto &[shown, engine] : records) {
            const auto it = keys.constFind(shown.toCaseFolded());
            if (it == keys.cend()) {
                keys.insert(shown.toCaseFolded(), lines.size());
                lines << shown + u'=' + engine;
            } else {
                lines[it.value()] = lines.at(it.value()).left(lines.at(it.value()).indexOf(u'=')) + u'=' + engine;
            }
        }
        return TableScenario::cp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

private Q_SLOTS:
    void listsThousandsOfTablesInOnePass_data() { addBackendRows(); }
    void listsThousandsOfTablesInOnePass()
    {
        QFETCH(Backend, backend);
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(backend, u8("大量"), &alias);
        QVERIFY2(db->error().isEmpty(), qPrintable(db->error()));

        // Japanese and ASCII names; names differing only in letter case, which
        // SQLite tells apart only beyond ASCII.
        QStringList tables{u8("Ｉｔｅｍｓ"), u8("ＩＴＥＭＳ")};
        if (backend == Backend::Postgres)
            tables << QStringLiteral("Items") << QStringLiteral("ITEMS");
        for (int i = 0; tables.size() < 3000; ++i)
            tables << (i % 2 ? QStringLiteral("表%1").arg(i, 4, 10, QLatin1Char('0'))
                             : QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(db->raw().transaction());
        for (const QString &table : tables)
            QCOMPARE(db->exec(QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY)").arg(table)), QString());
        QVERIFY(db->raw().commit());

        // Display names for a tenth: one shared by two tables, one equal to
        // another table's engine name, one for both case variants of "ｉｔｅｍｓ".
        QString names = QStringLiteral("[name]\r\nｉｔｅｍｓ=品目\r\n");
        for (int i = 0; i < tables.size(); i += 10)
            names += tables.at(i) + QStringLiteral("=表示%1\r\n").arg(i);
        names += tables.at(13) + QStringLiteral("=共有\r\n") + tables.at(17) + QStringLiteral("=共有\r\n");
        names += tables.at(21) + u'=' + tables.at(22) + QStringLiteral("\r\n");
        s.writeFile(QStringLiteral("Name.txt"), TableScenario::cp932(names));
        s.start();
        QVERIFY(s.boxes.boxes.isEmpty());
        const QByteArray before = s.readFile(QStringLiteral("Temp_Table.dat"));

        s.select(s.node(alias));
        QVERIFY2(s.boxes.boxes.isEmpty(), qPrintable(s.boxes.texts().join(u'\n')));

        // The engine's order, from the session that now holds the database open.
        QStringList listed;
        Session::instance().GetTableNames(alias, QString(), true, false, listed);
        QCOMPARE(listed.size(), tables.size());
        QList<std::pair<QString, QString>> records;
        QStringList shown;
        const QStringList display = [&] {
            QStringList values;
            for (const QString &table : listed)
                values << ReadDisplayName(QStringLiteral("name"), table);
            return values;
        }();
        for (qsizetype i = 0; i < listed.size(); ++i) {
            shown << (display.at(i).isEmpty() ? listed.at(i) : display.at(i));
            records.append({shown.last(), listed.at(i)});
        }
        QTreeWidgetItem *aliasNode = s.node(alias);
        QCOMPARE(TableScenario::childTexts(aliasNode), shown);
        QVERIFY(shown.contains(u8("共有")) && shown.count(u8("品目")) == 2);
        for (int i = 0; i < aliasNode->childCount(); ++i) {
            QTreeWidgetItem *node = aliasNode->child(i);
            QCOMPARE(TreeNodes::imageIndex(node), 3);
            QCOMPARE(TreeNodes::selectedIndex(node), 4);
            QCOMPARE(NodeEngineName(node), listed.at(i));
            QCOMPARE(NodeAliasName(node), alias);
        }
        QCOMPARE(s.readFile(QStringLiteral("Temp_Table.dat")), recordedOneByOne(before, records));
    }
};

QTEST_MAIN(AliasListingTest)
#include "tst_aliaslisting.moc"
