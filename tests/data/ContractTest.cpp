/*
 * Common ground for data tests that need a database and a session. Before each test the fixture is
 * reset and then supplies a new session, on which openTable opens its tables. Rows are created and
 * checked through the fixture, while the walk helpers read through a Table, so a test can compare
 * both views as lists of strings.
 */
#include "ContractTest.h"

#include <QTest>

#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"

ContractTest::~ContractTest() = default;

void ContractTest::init()
{
    m_fixture.reset();
    m_session = m_fixture.newSession();
}

void ContractTest::cleanup()
{
    m_session.reset();
}

void ContractTest::createItems(int count, const QString &table)
{
    m_fixture.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL UNIQUE,"
                                  " qty INTEGER, price DOUBLE PRECISION)")
                       .arg(table));
    QList<QVariantList> rows;
    // Row 3 is "item 3", 30, 1.5; dividing by 2.0 keeps the halves.
    for (int i = 1; i <= count; ++i)
        rows.append({i, QStringLiteral("item %1").arg(i), i * 10, i / 2.0});
    // A count of zero leaves the table created but empty.
    if (!rows.isEmpty())
        m_fixture.insertRows(table, {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("qty"),
                                     QStringLiteral("price")},
                             rows);
}

std::unique_ptr<Table> ContractTest::openTable(const QString &name)
{
    auto table = std::make_unique<Table>(*m_session);
    table->setObjectName(QStringLiteral("Table1"));
    table->setDatabaseName(EngineFixture::testAlias());
    table->setTableName(name);
    table->Open();
    return table;
}

QStringList ContractTest::walkForward(Table &table, const QString &field)
{
    QStringList values;
    // Starts at the current row, without rewinding, and leaves the table at Eof.
    while (!table.Eof()) {
        values.append(table.FieldByName(field)->AsString());
        table.Next();
    }
    return values;
}

QStringList ContractTest::walkBackward(Table &table, const QString &field)
{
    QStringList values;
    while (!table.Bof()) {
        values.append(table.FieldByName(field)->AsString());
        table.Prior();
    }
    return values;
}

QStringList ContractTest::range(int from, int to)
{
    QStringList values;
    // Both ends are included and the direction follows the arguments: range(3, 1) gives 3, 2, 1,
    // and equal ends give one value.
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        values.append(QString::number(i));
    return values;
}

QStringList ContractTest::committed(const QString &table, const QString &column, const QString &order)
{
    QStringList values;
    // A NULL becomes an empty string here, just like empty text.
    for (const QVariant &value : m_fixture.column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(column, table, order)))
        values.append(value.toString());
    return values;
}
