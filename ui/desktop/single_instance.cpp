/*
 * Decides at start-up whether this process is the first instance and, if it is not, passes its
 * video to the running one. handOver prefers the session bus, where owning the well-known name
 * makes a process the first and exports Open for later starts. Without a bus it tries a local
 * socket, and if nobody listens there it becomes the server itself. Both receiving paths, the Open
 * slot and the socket's line handler, go through take, which checks the video and calls opened.
 * The sending side never waits longer than kAnswerMs per wait.
 */
#include "ui/desktop/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <iostream>

#include "app/launch_video.h"
#include "platform/log/log.h"

namespace vexa {
namespace {

// How long a second start waits for the running app to take its video.
constexpr int kAnswerMs = 10000;
// A video line is an id or an address: anything longer is not one.
constexpr qint64 kLongestLine = 4096;

// The socket sits in the user's runtime folder, so each user gets a separate socket.
QString socketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath("vexavideo.socket");
}

}  // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    // Only a first instance whose object was exported has anything to give back; a second start
    // never registered.
    if (onBus_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        bus.unregisterService(kBusName);
    }
}

bool SingleInstance::handOver(const std::string& video) {
    if (QDBusConnection::sessionBus().isConnected()) {
        return handOverOnBus(video);
    }
    return handOverOnSocket(video);
}

bool SingleInstance::handOverOnBus(const std::string& video) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Owning the name decides who is first, also when two start at once.
    if (bus.interface()
            ->registerService(kBusName, QDBusConnectionInterface::DontQueueService)
            .value() == QDBusConnectionInterface::ServiceRegistered) {
        // The result is false even if the export fails, because the name is still owned; onBus_
        // only records whether there is an object to unregister.
        onBus_ = bus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots);
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kBusName, kObjectPath, kBusName, QStringLiteral("Open"));
    call << QString::fromStdString(video);
    // A blocking call bounded by kAnswerMs. Any error reply, including Open's InvalidArgs refusal
    // or a timeout, makes this process open the video itself.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return true;
    }
    log::warning("", "the running vexavideo did not take the video (" +
                         reply.errorMessage().toStdString() + "); opening it here");
    return false;
}

bool SingleInstance::handOverOnSocket(const std::string& video) {
    const QString path = socketPath();
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(kAnswerMs)) {
        socket.write(QByteArray::fromStdString(video) + '\n');
        // Loops until a whole line has arrived or a wait times out; each round can wait up to
        // kAnswerMs, and after a timeout readLine takes whatever partial data came.
        while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerMs)) {
        }
        const QByteArray answer = socket.readLine(kLongestLine).trimmed();
        // The server answers either ok or refused: with a reason. Anything else, including no
        // answer at all, counts as not taken.
        if (answer == "ok") {
            return true;
        }
        log::warning("",
                     "the running vexavideo did not take the video (" +
                         (answer.isEmpty() ? socket.errorString() : QString(answer)).toStdString() +
                         "); opening it here");
        return false;
    }
    // Nobody answered within kAnswerMs, so this process takes the role of the running app.
    listenOnSocket();
    return false;
}

void SingleInstance::listenOnSocket() {
    const QString path = socketPath();
    // Nothing answered there: what is left is a socket of an app that has ended.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    // UserAccessOption restricts connections to the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        log::warning("", "cannot listen on " + path.toStdString() + " (" +
                             server_->errorString().toStdString() +
                             "): a second start opens a second window");
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // All pending connections are taken in one pass, since a single newConnection can stand
        // for several.
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer = QPointer(peer)] {
                // peer deletes itself after disconnecting, and the QPointer becomes null then.
                if (!peer) {
                    return;
                }
                // A line is handled only once it is complete. Until then the bytes wait in the
                // buffer, and more than kLongestLine of them without a newline gets the peer
                // refused and disconnected.
                if (!peer->canReadLine()) {
                    if (peer->bytesAvailable() > kLongestLine) {
                        peer->write("refused: too long\n");
                        peer->disconnectFromServer();
                    }
                    return;
                }
                const QString video = QString::fromUtf8(peer->readLine(kLongestLine).trimmed());
                const QString refused = take(video);
                // Each connection gets one answer line and is then closed, so a client sends
                // exactly one video.
                peer->write(refused.isEmpty() ? "ok\n" : "refused: " + refused.toUtf8() + '\n');
                peer->disconnectFromServer();
            });
        }
    });
}

void SingleInstance::Open(const QString& video) {
    const QString refused = take(video);
    if (!refused.isEmpty()) {
        // The error goes back as the reply to the bus call, which the sender's blocking call in
        // handOverOnBus receives.
        sendErrorReply(QDBusError::InvalidArgs, refused);
    }
}

QString SingleInstance::take(const QString& video) {
    std::string why;
    // An empty video skips the check; it only asks to bring the window forward. A refusal returns
    // the parser's reason, and opened is not called.
    if (!video.isEmpty() && !parseLaunchVideo(video.toStdString(), &why)) {
        return QString::fromStdString(why);
    }
    if (opened) {
        opened(video.toStdString());
    }
    return {};
}

}  // namespace vexa
