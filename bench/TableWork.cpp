/*
 * Opens a table through Session and Table and posts edits to it. The alias file is set on the
 * session before the table opens, because the table names its database by an alias. An object
 * keeps its session and table for later calls, while the static openToFirstRow() builds both
 * afresh and drops them on return.
 */
#include "TableWork.h"

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"

namespace {

std::unique_ptr<Table> openTable(Session &session, const QString &alias, const QString &name = QStringLiteral("t"))
{
    auto table = std::make_unique<Table>(session);
    table->setObjectName(QStringLiteral("Table1"));
    table->setDatabaseName(alias);
    table->setTableName(name);
    table->Open();
    return table;
}

} // namespace

TableWork::TableWork(const QString &aliasFile, const QString &alias, const QString &table)
    : m_session(std::make_unique<Session>())
{
    m_session->setAliasFile(aliasFile);
    m_table = openTable(*m_session, alias, table);
    m_table->setBufferCount(30); // a grid's worth of rows
}

TableWork::~TableWork()
{
    // The table was built on the session, so it has to go first.
    m_table.reset();
    m_session.reset();
}

void TableWork::openToFirstRow(const QString &aliasFile, const QString &alias)
{
    Session session;
    session.setAliasFile(aliasFile);
    auto table = openTable(session, alias);
    table->setBufferCount(30);
}

void TableWork::postRows(int count, int value)
{
    Database &database = m_session->OpenDatabase(m_table->DatabaseName());
    // Set before StartTransaction(), so it is in place when the transaction begins.
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    Field *qty = m_table->FieldByName(QStringLiteral("qty"));
    const QString text = QString::number(value);
    // Starts at the table's current row and moves one row on after each post; a caller wanting the
    // first rows has to position the table beforehand.
    for (int i = 0; i < count; ++i) {
        m_table->Edit();
        qty->setAsString(text);
        m_table->Post();
        m_table->Next();
    }
    database.Commit();
}
