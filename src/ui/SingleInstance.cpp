#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <system_error>

namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr char kActivate[] = "activate\n";

// The lock and socket name of a settings file: a digest of its absolute path,
// so two spellings of one file meet and two files never do.
QString GuardPath(const std::filesystem::path& settingsFile) {
    std::error_code ignored;
    std::filesystem::path absolute =
        std::filesystem::weakly_canonical(std::filesystem::absolute(settingsFile), ignored);
    if (absolute.empty()) absolute = std::filesystem::absolute(settingsFile, ignored);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(absolute.native()), QCryptographicHash::Sha256).toHex();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/sorvane-") + QString::fromLatin1(digest.left(24));
}

}  // namespace

TSingleInstance::TSingleInstance(const std::filesystem::path& settingsFile)
    : name_(GuardPath(settingsFile).toStdString()) {}

TSingleInstance::~TSingleInstance() {
    // The socket goes before the lock, so a later start that takes the lock
    // never finds a socket without a holder.
    server_.reset();
    lock_.reset();
}

TSingleInstance::TAcquired TSingleInstance::Acquire() {
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(name_ + ".lock"));
    // A lock is stale only when its process is gone; age says nothing here,
    // since a window may run for weeks.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        Listen();
        return TAcquired::Sole;
    }
    if (lock_->error() == QLockFile::LockFailedError) return TAcquired::HeldByAnother;
    problem_ = "cannot create the lock file " + name_ + ".lock";
    lock_.reset();
    return TAcquired::Unguarded;
}

void TSingleInstance::Listen() {
    const QString socket = QString::fromStdString(name_ + ".socket");
    // A socket file left by a process that died would make listen() fail.
    QLocalServer::removeServer(socket);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            const auto readRequest = [this, client] {
                if (!client->canReadLine()) return;
                const bool activate = client->readLine() == kActivate;
                client->disconnectFromServer();
                if (activate && OnActivate) OnActivate();
            };
            QObject::connect(client, &QLocalSocket::readyRead, client, readRequest);
            // The line may have arrived with the connection.
            readRequest();
        }
    });
    if (!server_->listen(socket)) problem_ = server_->errorString().toStdString();
}

bool TSingleInstance::ActivateRunning() {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(name_ + ".socket"));
    if (!socket.waitForConnected(kAnswerWaitMs)) return false;
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(kAnswerWaitMs);
    socket.disconnectFromServer();
    return sent;
}
