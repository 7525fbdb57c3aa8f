#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "EngineFixture.h"
#include "data/Table.h"


class Table;

// Base of the contract suites: a fresh database and session per test
// function, and the helpers every suite uses.
class ContractTest : public QObject {
    Q_OBJECT
public:
    explicit ContractTest(EngineFixture &fixture) : m_fixture(fixture) {}
    ~ContractTest() override;

private Q_SLOTS:
    void init();
    void cleanup();

protected:
    EngineFixture &fixture() { return m_fixture; }
    Session &session() { return *m_session; }

    // "items": id key, name unique not null VARCHAR(20), qty, price; rows 1..count.
    void createItems(int count, const QString &table = QStringLiteral("items"));
    // Table1 over `table` of the test alias, opened.
    std::unique_ptr<Table> openTable(const QString &table);
    // A field's text from the current row to the end (Next until Eof).
    static QStringList walkForward(Table &table, const QString &field = QStringLiteral("id"));
    static QStringList walkBackward(Table &table, const QString &field = QStringLiteral("id"));
    static QStringList range(int from, int to);
    // Values of one column as another connection sees them, ordered by `order`.
    QStringList committed(const QString &table, const QString &column, const QString &order = QStringLiteral("id"));

private:
    EngineFixture &m_fixture;
    std::unique_ptr<Session> m_session;
};
