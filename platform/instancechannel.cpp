// SPDX-License-Identifier: MIT
#include "platform/instancechannel.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/appinfo.h"
#include "platform/paths.h"
#include "platform/uniquefd.h"

Q_LOGGING_CATEGORY(lcInstance, "vorelt.instance", QtWarningMsg)

namespace platform {

namespace {

struct Word
{
    InstanceRequest request;
    const char *text;
};
constexpr Word Words[] = {
    {InstanceRequest::Show, "show"},         {InstanceRequest::Next, "next"},
    {InstanceRequest::Panic, "panic"},       {InstanceRequest::Settings, "settings"},
    {InstanceRequest::Browse, "browse"},     {InstanceRequest::Quit, "quit"},
    {InstanceRequest::Pause, "pause"},       {InstanceRequest::Resume, "resume"},
    {InstanceRequest::Previous, "previous"}, {InstanceRequest::Exclude, "exclude"},
};

// The longest line a request may take; a longer one is not a request.
constexpr int MaxLine = 32;
// A client that connects and says nothing is dropped after this long.
constexpr int ClientPatienceMs = 3000;

const char *ReplyText(InstanceReply reply)
{
    switch (reply) {
    case InstanceReply::Done:
        return "ok\n";
    case InstanceReply::Busy:
        return "busy\n";
    case InstanceReply::Unknown:
        break;
    }
    return "unknown\n";
}

// The user id of the process at the other end of a connected local socket, or -1.
long PeerUid(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return long(cred.uid);
}

} // namespace

QString InstanceRequestWord(InstanceRequest request)
{
    for (const Word &w : Words) {
        if (w.request == request)
            return QString::fromLatin1(w.text);
    }
    return {};
}

std::optional<InstanceRequest> ParseInstanceRequest(const QString &word)
{
    for (const Word &w : Words) {
        if (word == QLatin1String(w.text))
            return w.request;
    }
    return std::nullopt;
}

QString InstanceSocketPath()
{
    return RuntimeFile(QStringLiteral(".socket"));
}

InstanceServer::InstanceServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this))
{
    // Created in a private folder and given mode 0700 before it appears under its name.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString &path)
{
    // The caller holds the instance lock, so a socket file here belongs to a run that ended.
    QLocalServer::removeServer(path);
    if (m_server->listen(path))
        return true;
    qCWarning(lcInstance) << "cannot listen on" << path << m_server->errorString();
    return false;
}

QString InstanceServer::fullServerName() const
{
    return m_server->fullServerName();
}

void InstanceServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket's mode already keeps other users out; the peer check makes sure.
        if (PeerUid(int(socket->socketDescriptor())) != long(getuid())) {
            qCWarning(lcInstance) << "refused a connection of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        QTimer::singleShot(ClientPatienceMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void InstanceServer::read(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() <= MaxLine)
            return; // the rest of the word is still on its way
        socket->write(ReplyText(InstanceReply::Unknown));
        socket->disconnectFromServer();
        return;
    }
    const QByteArray line = socket->readLine(MaxLine + 2);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    QByteArray word = line;
    if (word.endsWith('\n'))
        word.chop(1);
    // One word and the end of the line, nothing after it.
    const bool single = line.endsWith('\n') && socket->bytesAvailable() == 0;
    const auto request = single ? ParseInstanceRequest(QString::fromLatin1(word)) : std::nullopt;
    const InstanceReply reply = request ? m_handler(*request) : InstanceReply::Unknown;
    socket->write(ReplyText(reply));
    socket->flush();
    socket->disconnectFromServer();
}

SendResult SendInstanceRequest(const QString &path, const QString &word, int timeoutMs)
{
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.size() >= qsizetype(sizeof address.sun_path))
        return SendResult::NotRunning;
    std::memcpy(address.sun_path, file.constData(), std::size_t(file.size()));

    const UniqueFd socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd)
        return SendResult::NotRunning;
    const int fd = socketFd.Get();
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return SendResult::NotRunning;
    // Only a program of this user may receive our request (and answer it).
    if (PeerUid(fd) != long(getuid())) {
        qCWarning(lcInstance) << path << "belongs to another user";
        return SendResult::NotRunning;
    }

    const QByteArray request = word.toUtf8() + '\n';
    if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL)
        != request.size())
        return SendResult::NoAnswer;

    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains('\n') && answer.size() <= MaxLine) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return SendResult::NoAnswer;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return SendResult::NoAnswer;
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    const QByteArray reply = answer.left(answer.indexOf('\n'));
    if (reply == "ok")
        return SendResult::Done;
    if (reply == "busy")
        return SendResult::Busy;
    if (reply == "unknown")
        return SendResult::Unknown;
    return SendResult::NoAnswer;
}

} // namespace platform
