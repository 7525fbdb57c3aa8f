#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;

// Database files handed from a second start to the window already running on
// the same files folder, over a local socket named after that folder (one
// per user: in the user's runtime folder). The running window listens; a
// second start with files connects, sends their absolute paths and ends once
// the window has taken them.
class FileHandoff : public QObject {
    Q_OBJECT
public:
    // Listens for the files folder `filesFolder`; `received` runs in the event
    // loop, after the sender was answered. Listens on nothing when another
    // process already does.
    FileHandoff(const QString &filesFolder, std::function<void(const QStringList &)> received);
    ~FileHandoff() override;

    bool listening() const;

    // The second start's side: true when a running window took `paths`.
    static bool handOver(const QString &filesFolder, const QStringList &paths);
    static QString socketName(const QString &filesFolder);

private:
    void accept();

    QLocalServer *const m_server;
    const std::function<void(const QStringList &)> m_received;
};
