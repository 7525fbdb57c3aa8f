/*
 * Ties an ODBC handle to a scope: the constructor allocates it, the destructor frees it, and a
 * failed allocation leaves a null handle to be tested with operator bool. The parent handle must
 * outlive this object.
 */
#pragma once

#include <sql.h>

// Owns one ODBC handle (environment or statement) and frees it.
class OdbcHandle {
public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle)))
            m_handle = SQL_NULL_HANDLE;
    }
    ~OdbcHandle()
    {
        if (m_handle != SQL_NULL_HANDLE)
            SQLFreeHandle(m_type, m_handle);
    }
    // A copy would free the same handle twice.
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    SQLHANDLE get() const { return m_handle; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};
