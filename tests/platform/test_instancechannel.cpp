// SPDX-License-Identifier: MIT
// The local socket through which later starts talk to the running instance.
#include <cstring>
#include <future>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>

#include "platform/instancechannel.h"

using platform::InstanceReply;
using platform::InstanceRequest;
using platform::SendResult;

Q_DECLARE_METATYPE(InstanceRequest)
Q_DECLARE_METATYPE(SendResult)

namespace {

// Sends from another thread while this one runs the server's event loop.
SendResult sendWhileServing(const QString &path, const QString &word)
{
    auto answer = std::async(std::launch::async, [path, word] {
        return platform::SendInstanceRequest(path, word, 5000);
    });
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return answer.get();
}

// A socket file with nobody listening, as a crashed run leaves it.
void leaveDeadSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    QVERIFY(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    ::close(fd);
    QVERIFY(QFile::exists(path));
}

// A child process that opens `count` connections to `path` and holds them, saying nothing,
// until it is killed: a flood from another program, whose descriptors are its own.
pid_t floodFromAnotherProcess(const QString &path, int count)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    rlimit limit{rlim_t(count + 64), rlim_t(count + 64)};
    setrlimit(RLIMIT_NOFILE, &limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // A full backlog answers EAGAIN: try again while the server takes connections off it.
        for (int tries = 0; tries < 400; ++tries) {
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                || errno != EAGAIN)
                break;
            usleep(5000);
        }
    }
    for (;;)
        pause();
}

} // namespace

class TestInstanceChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void socketLivesInTheRuntimeFolder()
    {
        // The sandbox's XDG_RUNTIME_DIR, which only this user can enter.
        QCOMPARE(platform::InstanceSocketPath(),
                 qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Vorelt.socket"));
    }

    void requestWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("known");
        QTest::addColumn<InstanceRequest>("request");
        QTest::newRow("show") << "show" << true << InstanceRequest::Show;
        QTest::newRow("next") << "next" << true << InstanceRequest::Next;
        QTest::newRow("panic") << "panic" << true << InstanceRequest::Panic;
        QTest::newRow("settings") << "settings" << true << InstanceRequest::Settings;
        QTest::newRow("browse") << "browse" << true << InstanceRequest::Browse;
        QTest::newRow("quit") << "quit" << true << InstanceRequest::Quit;
        QTest::newRow("pause") << "pause" << true << InstanceRequest::Pause;
        QTest::newRow("resume") << "resume" << true << InstanceRequest::Resume;
        QTest::newRow("previous") << "previous" << true << InstanceRequest::Previous;
        QTest::newRow("exclude") << "exclude" << true << InstanceRequest::Exclude;
        QTest::newRow("capitalised") << "Next" << false << InstanceRequest::Show;
        QTest::newRow("option form") << "--next" << false << InstanceRequest::Show;
        QTest::newRow("trailing blank") << "next " << false << InstanceRequest::Show;
        QTest::newRow("two words") << "next quit" << false << InstanceRequest::Show;
        QTest::newRow("empty") << "" << false << InstanceRequest::Show;
        QTest::newRow("command") << "rm -rf ~" << false << InstanceRequest::Show;
    }
    void requestWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, known);
        QFETCH(InstanceRequest, request);
        const auto parsed = platform::ParseInstanceRequest(word);
        QCOMPARE(parsed.has_value(), known);
        if (known) {
            QCOMPARE(*parsed, request);
            QCOMPARE(platform::InstanceRequestWord(request), word);
        }
    }

    void socketOnlyForItsUser()
    {
        const QString path = platform::InstanceSocketPath();
        platform::InstanceServer server([](InstanceRequest) { return InstanceReply::Done; });
        QVERIFY(server.listen(path));
        struct stat info{};
        QCOMPARE(lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, getuid());
        // Neither the group nor others may open it.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // Nor can another user reach it through the folder.
        QCOMPARE(lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0077, mode_t(0));
    }

    void exchange_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<InstanceReply>("handlerReply");
        QTest::addColumn<SendResult>("result");
        QTest::addColumn<bool>("handled");
        QTest::newRow("taken") << "next" << InstanceReply::Done << SendResult::Done << true;
        QTest::newRow("busy") << "show" << InstanceReply::Busy << SendResult::Busy << true;
        QTest::newRow("unknown word") << "reboot" << InstanceReply::Done << SendResult::Unknown << false;
        QTest::newRow("two words") << "next\nquit" << InstanceReply::Done << SendResult::Unknown << false;
        QTest::newRow("too long") << QString(200, QLatin1Char('x')) << InstanceReply::Done
                                  << SendResult::Unknown << false;
    }
    void exchange()
    {
        QFETCH(QString, word);
        QFETCH(InstanceReply, handlerReply);
        QFETCH(SendResult, result);
        QFETCH(bool, handled);
        QList<InstanceRequest> seen;
        platform::InstanceServer server([&](InstanceRequest request) {
            seen.append(request);
            return handlerReply;
        });
        QVERIFY(server.listen(platform::InstanceSocketPath()));
        QCOMPARE(sendWhileServing(platform::InstanceSocketPath(), word), result);
        QCOMPARE(seen.size(), handled ? 1 : 0);
        if (handled)
            QCOMPARE(seen.first(), *platform::ParseInstanceRequest(word));
    }

    void nobodyListening()
    {
        const QString path = platform::InstanceSocketPath();
        QFile::remove(path);
        QCOMPARE(platform::SendInstanceRequest(path, QStringLiteral("show"), 1000),
                 SendResult::NotRunning);
        leaveDeadSocket(path);
        QCOMPARE(platform::SendInstanceRequest(path, QStringLiteral("show"), 1000),
                 SendResult::NotRunning);
        // The next instance takes the place of the dead one.
        platform::InstanceServer server([](InstanceRequest) { return InstanceReply::Done; });
        QVERIFY(server.listen(path));
        QCOMPARE(sendWhileServing(path, QStringLiteral("show")), SendResult::Done);
    }

    void silentClientIsDropped()
    {
        const QString path = platform::InstanceSocketPath();
        int calls = 0;
        platform::InstanceServer server([&](InstanceRequest) {
            ++calls;
            return InstanceReply::Done;
        });
        QVERIFY(server.listen(path));
        QLocalSocket quiet;
        quiet.connectToServer(path);
        QVERIFY(quiet.waitForConnected(2000));
        // Says nothing: the server hangs up after a few seconds and still serves others.
        QTRY_COMPARE_WITH_TIMEOUT(quiet.state(), QLocalSocket::UnconnectedState, 6000);
        QCOMPARE(calls, 0);
        QCOMPARE(sendWhileServing(path, QStringLiteral("quit")), SendResult::Done);
        QCOMPARE(calls, 1);
    }

    // A request that takes longer than a silent client is given (opening the browser on a
    // loaded machine runs an event loop of its own meanwhile) is still answered, once.
    void slowRequestIsAnswered()
    {
        const QString path = platform::InstanceSocketPath();
        int calls = 0;
        platform::InstanceServer server([&](InstanceRequest) {
            ++calls;
            QTest::qWait(3600);
            return InstanceReply::Done;
        });
        QVERIFY(server.listen(path));
        QCOMPARE(sendWhileServing(path, QStringLiteral("browse")), SendResult::Done);
        QCOMPARE(calls, 1);
        QTest::qWait(100);
        QCOMPARE(calls, 1);
    }

    // The word in pieces, as a slow or busy client may send it, is still one request; a
    // client that hangs up before the end of its line asks for nothing.
    void wordInPieces_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("hangUpEarly");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("two pieces") << QByteArrayList{"ne", "xt\n"} << false << 1 << QByteArray("ok\n");
        QTest::newRow("line end alone") << QByteArrayList{"next", "\n"} << false << 1 << QByteArray("ok\n");
        QTest::newRow("second word later") << QByteArrayList{"next\nqu", "it\n"} << false << 0
                                           << QByteArray("unknown\n");
        QTest::newRow("hung up mid-word") << QByteArrayList{"nex"} << true << 0 << QByteArray();
    }
    void wordInPieces()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, hangUpEarly);
        QFETCH(int, calls);
        QFETCH(QByteArray, answer);
        const QString path = platform::InstanceSocketPath();
        int seen = 0;
        platform::InstanceServer server([&](InstanceRequest) {
            ++seen;
            return InstanceReply::Done;
        });
        QVERIFY(server.listen(path));
        auto reply = std::async(std::launch::async, [path, pieces, hangUpEarly] {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            QByteArray got;
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                for (const QByteArray &piece : pieces) {
                    ::send(fd, piece.constData(), std::size_t(piece.size()), MSG_NOSIGNAL);
                    usleep(150000);
                }
                if (!hangUpEarly) {
                    timeval wait{5, 0};
                    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                    char buffer[64];
                    ssize_t n;
                    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                        got.append(buffer, n);
                }
            }
            ::close(fd);
            return got;
        });
        while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(10);
        QCOMPARE(reply.get(), answer);
        QCOMPARE(seen, calls);
        // Whatever the client did, the next one is served.
        QCOMPARE(sendWhileServing(path, QStringLiteral("show")), SendResult::Done);
        QCOMPARE(seen, calls + 1);
    }

    // A folder at the socket's name: an empty one is removed, a full one is left alone and
    // the socket takes another name, which later starts find the same way.
    void folderAtTheSocketPath()
    {
        const QString usual = QFileInfo(platform::InstanceSocketPath()).absolutePath()
                              + QStringLiteral("/Vorelt.socket");
        QFile::remove(usual);
        QVERIFY(QDir().mkdir(usual));
        QCOMPARE(platform::InstanceSocketPath(), usual);
        {
            platform::InstanceServer server([](InstanceRequest) { return InstanceReply::Done; });
            QVERIFY(server.listen(platform::InstanceSocketPath()));
            QCOMPARE(sendWhileServing(usual, QStringLiteral("show")), SendResult::Done);
        }
        QFile::remove(usual);
        QVERIFY(QDir().mkpath(usual + QStringLiteral("/user's")));
        const QString other = platform::InstanceSocketPath();
        QVERIFY(other != usual);
        QCOMPARE(QFileInfo(other).absolutePath(), QFileInfo(usual).absolutePath());
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a folder is at"));
            platform::InstanceServer server([](InstanceRequest) { return InstanceReply::Done; });
            QVERIFY(server.listen(platform::InstanceSocketPath()));
            QCOMPARE(server.fullServerName(), other);
            QCOMPARE(sendWhileServing(platform::InstanceSocketPath(), QStringLiteral("show")),
                     SendResult::Done);
        }
        QVERIFY(QFileInfo(usual + QStringLiteral("/user's")).isDir());
        QVERIFY(QDir(usual).removeRecursively());
        QCOMPARE(platform::InstanceSocketPath(), usual);
    }

    // Hundreds of silent connections from another program, at a descriptor limit far below
    // them: the server keeps only a few, keeps listening, and a real request is answered
    // while the flood still holds its connections.
    void floodOfIdleConnections()
    {
        const QString path = platform::InstanceSocketPath();
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit low = saved;
        low.rlim_cur = 96;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        int calls = 0;
        pid_t flood = -1;
        // The flood and the limit end on every way out of this test.
        struct Restore
        {
            pid_t &child;
            rlimit limit;
            ~Restore()
            {
                if (child > 0) {
                    ::kill(child, SIGKILL);
                    ::waitpid(child, nullptr, 0);
                }
                setrlimit(RLIMIT_NOFILE, &limit);
            }
        } restore{flood, saved};
        {
            platform::InstanceServer server([&](InstanceRequest) {
                ++calls;
                return InstanceReply::Done;
            });
            QVERIFY(server.listen(path));
            flood = floodFromAnotherProcess(path, 300);
            QVERIFY(flood > 0);
            // Serve the flood for a while: it connects 300 times.
            QTest::qWait(2500);
            QVERIFY2(QFileInfo::exists(path), "the socket is gone");
            QCOMPARE(sendWhileServing(path, QStringLiteral("next")), SendResult::Done);
            QCOMPARE(calls, 1);
        }
    }

    // A socket file deleted under the running server is made again.
    void vanishedSocketIsMadeAgain()
    {
        const QString path = platform::InstanceSocketPath();
        platform::InstanceServer server([](InstanceRequest) { return InstanceReply::Done; });
        QVERIFY(server.listen(path));
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(path), "the socket was not made again", 10000);
        QCOMPARE(sendWhileServing(path, QStringLiteral("show")), SendResult::Done);
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "test_instancechannel.moc"
