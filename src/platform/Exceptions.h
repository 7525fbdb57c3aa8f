#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's error classes. Handlers let them propagate; the guard at the
// event-handler boundary (Application::guard) shows them.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Silent: the default error handler shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EInOutError : public Exception {
public:
    EInOutError(QString message, int errorCode) : Exception(std::move(message)), m_errorCode(errorCode) {}
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
