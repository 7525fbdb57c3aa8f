#pragma once

#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class CancelToken;
class RawRows;

// One statement handed to an engine's long runner (SqlDialect::runLong).
struct LongQuery {
    QString sql; // "?" placeholders
    QVariantList values;
    std::function<bool(QVariantList &&)> sink;
    CancelToken &token;
    // When set, a runner that reads rows in the engine's own form hands them
    // here in batches instead of to `sink`; others use `sink`.
    std::function<bool(const RawRows &)> rawSink = {};
};

// Waits, turning the calling thread's event loop, until `done` holds; woken
// by wake() from any thread (or by the loop's own events).
class LongLoop {
public:
    LongLoop();
    ~LongLoop();
    LongLoop(const LongLoop &) = delete;
    LongLoop &operator=(const LongLoop &) = delete;
    void waitUntil(const std::function<bool()> &done);
    void wake();

private:
    struct Private;
    Private *d;
};
