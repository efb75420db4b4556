// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <QList>

class QSocketNotifier;
class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

namespace platform {

// What a later start asks of the running instance. On the wire each is one word on a line.
enum class InstanceRequest { Show, Next, Panic, Settings, Browse, Quit, Pause, Resume, Previous, Exclude };

QString InstanceRequestWord(InstanceRequest request);
// The request a word names exactly; nothing for any other text.
std::optional<InstanceRequest> ParseInstanceRequest(const QString &word);

// The running instance's answer.
enum class InstanceReply {
    Done,    // taken; it acts at once
    Busy,    // not now (the settings dialog is open or a change runs), ignored
    Unknown, // not a request word
};

// The socket of the running instance: <runtime folder>/<application name>.socket, or
// <application name>-2.socket there while a folder with files in it takes the usual name
// (both ends find the same name).
QString InstanceSocketPath();

// The running instance's end: a local socket only this user can open. Every connection
// brings one request word and gets one answer; anything longer than a word, or a client of
// another user, is refused. Only a few connections that have said nothing yet are kept (the
// oldest goes first); the server keeps listening when it runs out of descriptors, and makes
// its socket again when the file is deleted.
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<InstanceReply(InstanceRequest)>;

    explicit InstanceServer(Handler handler, QObject *parent = nullptr);
    ~InstanceServer() override;

    // Call only while holding the instance lock: a socket file left by a crashed run is
    // removed first, and an empty folder of that name too. False (and logged) when the socket
    // cannot be made.
    bool listen(const QString &path);
    QString fullServerName() const;

private:
    class Connection;

    void accept();
    void take(int fd);
    void read(Connection *connection);
    void forget(Connection *connection);
    void checkSocketFile();
    void closeListener();

    Handler m_handler;
    QString m_path;
    int m_listenFd = -1;
    int m_spareFd = -1; // given up to take (and drop) one connection when descriptors run out
    unsigned long m_device = 0, m_inode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_watch = nullptr;
    QList<Connection *> m_silent; // connected, no word yet; oldest first
};

// The other end, used before any application object exists (plain sockets, no event loop).
enum class SendResult {
    NotRunning, // no socket, or nobody listening on it
    Done,
    Busy,
    Unknown,
    NoAnswer,   // connected, but no answer in time
};
SendResult SendInstanceRequest(const QString &path, const QString &word, int timeoutMs = 10000);

} // namespace platform
