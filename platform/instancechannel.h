// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QLoggingCategory>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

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

// The socket of the running instance: <runtime folder>/<application name>.socket.
QString InstanceSocketPath();

// The running instance's end: a local socket only this user can open. Every connection
// brings one request word and gets one answer; anything longer than a word, or a client of
// another user, is refused.
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<InstanceReply(InstanceRequest)>;

    explicit InstanceServer(Handler handler, QObject *parent = nullptr);
    ~InstanceServer() override;

    // Call only while holding the instance lock: a socket file left by a crashed run is
    // removed first. False (and logged) when the socket cannot be made.
    bool listen(const QString &path);
    QString fullServerName() const;

private:
    void accept();
    void read(QLocalSocket *socket);

    Handler m_handler;
    QLocalServer *m_server;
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
