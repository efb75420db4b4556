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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>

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
// Connections kept that have not said their word yet; a later one pushes the oldest out.
constexpr int MaxSilentClients = 16;
// How often the socket file is looked at, to make it again when it was deleted.
constexpr int SocketWatchMs = 2000;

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

// One client's connection: a plain descriptor watched by the event loop. (Qt Network's local
// socket would do the same, but it brings Qt Network and its Kerberos libraries into a
// program that idles all day for the sake of a few bytes.)
class InstanceServer::Connection : public QObject
{
public:
    Connection(int fd, QObject *parent)
        : QObject(parent), m_fd(fd), m_notifier(m_fd.Get(), QSocketNotifier::Read)
    {
        // A client that says nothing is dropped after a while.
        m_patience.setSingleShot(true);
        m_patience.setInterval(ClientPatienceMs);
        connect(&m_patience, &QTimer::timeout, this, &QObject::deleteLater);
        m_patience.start();
    }

    QSocketNotifier &Notifier() { return m_notifier; }

    // The word is in: while the request is carried out (it may run an event loop of its own,
    // opening a window or asking a question) nothing more is read and the connection waits
    // for its answer, however long that takes.
    void Hold()
    {
        m_notifier.setEnabled(false);
        m_patience.stop();
    }

    // Takes in what has arrived, never much more than a line: false once the other end has
    // hung up (or failed) with no line pending.
    bool Receive()
    {
        while (m_received.size() <= MaxLine + 1) {
            char buffer[64];
            const ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, 0);
            if (n > 0) {
                m_received.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            return m_received.contains('\n');
        }
        return true;
    }
    const QByteArray &Received() const { return m_received; }

    // The answer, and the end of the connection.
    void Answer(InstanceReply reply)
    {
        m_notifier.setEnabled(false);
        const char *text = ReplyText(reply);
        // A few bytes into an empty send buffer: they go at once or the client is gone.
        if (::send(m_fd.Get(), text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
            qCDebug(lcInstance) << "no answer sent:" << std::strerror(errno);
        ::shutdown(m_fd.Get(), SHUT_RDWR);
        deleteLater();
    }

private:
    UniqueFd m_fd;
    QSocketNotifier m_notifier;
    QTimer m_patience;
    QByteArray m_received;
};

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
    const QString usual = RuntimeFile(QStringLiteral(".socket"));
    const QFileInfo info(usual);
    if (info.isDir() && !info.isSymLink() && !QDir(usual).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return RuntimeFile(QStringLiteral("-2.socket"));
    return usual;
}

InstanceServer::InstanceServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_watch(new QTimer(this))
{
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_watch->setInterval(SocketWatchMs);
    connect(m_watch, &QTimer::timeout, this, &InstanceServer::checkSocketFile);
}

InstanceServer::~InstanceServer()
{
    closeListener();
    if (m_spareFd >= 0)
        ::close(m_spareFd);
}

void InstanceServer::closeListener()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        struct stat info{};
        // Only our own socket goes, never a file that took its place.
        if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
            && info.st_dev == m_device && info.st_ino == m_inode)
            ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool InstanceServer::listen(const QString &path)
{
    closeListener();
    m_path = path;
    const QByteArray file = QFile::encodeName(path);
    const QString usual = RuntimeFile(QStringLiteral(".socket"));
    if (path != usual && QFileInfo(usual).isDir())
        qCWarning(lcInstance) << "a folder is at" << usual << "- listening on" << path << "instead";
    struct stat info{};
    // The caller holds the instance lock, so whatever has this name belongs to a run that
    // ended (or to nobody): an empty folder goes as well; a full one is left to its owner.
    if (::lstat(file.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        ::rmdir(file.constData());

    // Made and given mode 0700 in a private folder, then renamed into place: it never
    // appears under its name open to others.
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.instance-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        qCWarning(lcInstance) << "cannot listen on" << path << std::strerror(errno);
        return false;
    }
    const QByteArray made = folder + "/s";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    bool ok = fd && made.size() < qsizetype(sizeof address.sun_path)
              && file.size() < qsizetype(sizeof address.sun_path);
    if (ok) {
        std::memcpy(address.sun_path, made.constData(), std::size_t(made.size()));
        ok = ::bind(fd.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
             && ::chmod(made.constData(), 0700) == 0 && ::listen(fd.Get(), 64) == 0
             && ::rename(made.constData(), file.constData()) == 0;
    }
    const int error = errno;
    ::unlink(made.constData());
    ::rmdir(folder.constData());
    if (!ok || ::lstat(file.constData(), &info) != 0) {
        qCWarning(lcInstance) << "cannot listen on" << path << std::strerror(error);
        return false;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_listenFd = fd.Release();
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceServer::accept);
    m_watch->start();
    return true;
}

QString InstanceServer::fullServerName() const
{
    return m_listenFd >= 0 ? m_path : QString();
}

void InstanceServer::checkSocketFile()
{
    if (m_listenFd < 0)
        return;
    struct stat info{};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0 && info.st_dev == m_device
        && info.st_ino == m_inode)
        return;
    qCWarning(lcInstance) << "the socket" << m_path << "was removed; making it again";
    ::close(m_listenFd);
    m_listenFd = -1;
    delete m_notifier;
    m_notifier = nullptr;
    listen(m_path);
}

void InstanceServer::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        if (errno == EMFILE || errno == ENFILE) {
            // Out of descriptors: the oldest silent client makes room; with none, the spare
            // descriptor takes the connection and drops it, so the queue moves on and the
            // socket stays.
            qCWarning(lcInstance) << "out of descriptors; dropping a connection";
            if (!m_silent.isEmpty()) {
                delete m_silent.takeFirst();
                continue;
            }
            if (m_spareFd >= 0) {
                ::close(m_spareFd);
                const int dropped = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (dropped >= 0)
                    ::close(dropped);
                m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (dropped >= 0)
                    continue;
            }
        } else {
            qCWarning(lcInstance) << "accept failed:" << std::strerror(errno);
        }
        // Try again a little later rather than spin; the listening socket stays.
        m_notifier->setEnabled(false);
        QTimer::singleShot(100, this, [this] {
            if (m_notifier)
                m_notifier->setEnabled(true);
        });
        return;
    }
}

void InstanceServer::take(int fd)
{
    // The socket's mode already keeps other users out; the peer check makes sure.
    if (PeerUid(fd) != long(getuid())) {
        qCWarning(lcInstance) << "refused a connection of another user";
        ::close(fd);
        return;
    }
    while (m_silent.size() >= MaxSilentClients)
        delete m_silent.takeFirst();
    auto *connection = new Connection(fd, this);
    m_silent.append(connection);
    connect(connection, &QObject::destroyed, this,
            [this, connection] { m_silent.removeOne(connection); });
    connect(&connection->Notifier(), &QSocketNotifier::activated, this,
            [this, connection] { read(connection); });
    // The word may have come with the connection.
    read(connection);
}

void InstanceServer::forget(Connection *connection)
{
    m_silent.removeOne(connection);
}

void InstanceServer::read(Connection *connection)
{
    if (!connection->Receive()) {
        forget(connection);
        connection->deleteLater(); // hung up before a whole line
        return;
    }
    const QByteArray &received = connection->Received();
    const qsizetype end = received.indexOf('\n');
    if (end < 0) {
        if (received.size() <= MaxLine)
            return; // the rest of the word is still on its way
        forget(connection);
        connection->Answer(InstanceReply::Unknown);
        return;
    }
    forget(connection);
    connection->Hold();
    // One word and the end of the line, nothing after it.
    const bool single = end <= MaxLine && end + 1 == received.size();
    const auto request = single ? ParseInstanceRequest(QString::fromLatin1(received.left(end)))
                                : std::nullopt;
    const QPointer<Connection> answering(connection);
    const InstanceReply reply = request ? m_handler(*request) : InstanceReply::Unknown;
    // The server may have gone while the request ran (it asked the program to end).
    if (answering)
        answering->Answer(reply);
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
