#include "app/FileHandoff.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr int kConnectMs = 1000;
// The window takes the files before it answers only in the event loop: a
// window busy with a modal box answers once the box is closed.
constexpr int kAnswerMs = 10000;
const char kTaken = '\x01';

} // namespace

QString FileHandoff::socketName(const QString &filesFolder)
{
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir(filesFolder).absolutePath()));
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24);
    // A full path: QLocalServer would put a bare name in the shared /tmp.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/quorvel-") + QString::fromLatin1(hash);
}

FileHandoff::FileHandoff(const QString &filesFolder, std::function<void(const QStringList &)> received)
    : m_server(new QLocalServer(this)), m_received(std::move(received))
{
    const QString name = socketName(filesFolder);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket left by a process that ended without closing it answers no one.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (!probe.waitForConnected(kConnectMs)) {
            QLocalServer::removeServer(name);
            m_server->listen(name);
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &FileHandoff::accept);
}

FileHandoff::~FileHandoff() = default;

bool FileHandoff::listening() const
{
    return m_server->isListening();
}

void FileHandoff::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList paths;
            in >> paths;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            socket->write(&kTaken, 1);
            socket->flush();
            socket->disconnectFromServer();
            // Out of the socket's signal: the files may bring up boxes.
            QTimer::singleShot(0, this, [this, paths] { m_received(paths); });
        });
    }
}

bool FileHandoff::handOver(const QString &filesFolder, const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(filesFolder));
    if (!socket.waitForConnected(kConnectMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << paths;
    socket.write(message);
    if (!socket.waitForBytesWritten(kConnectMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, kTaken);
}
