/*
 * Passes transaction calls and state queries on to the current Connection.
 */
#include "data/Database.h"

#include "engine/Connection.h"

#include <utility>

Database::Database(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

Database::~Database() = default;

QString Database::DatabaseName() const
{
    return m_connection->aliasName();
}

void Database::StartTransaction()
{
    // The isolation level is read here, so a later change counts from the next start.
    m_connection->startTransaction(m_isolation);
}

void Database::Commit()
{
    m_connection->commit();
}

void Database::Rollback()
{
    m_connection->rollback();
}

bool Database::InTransaction() const
{
    return m_connection->inTransaction();
}

bool Database::ConnectionLost() const
{
    return m_connection->isLost();
}

void Database::reconnect(std::unique_ptr<Connection> connection)
{
    // The old connection is kept alive, so references from connection() stay valid.
    m_retired.push_back(std::exchange(m_connection, std::move(connection)));
}
