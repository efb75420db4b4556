// SPDX-License-Identifier: MIT
#include <csignal>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>

#include "platform/desktopbackends.h"

namespace platform {

namespace {
// The start wait, the finish wait and the bus call all share this limit, so a program that hangs
// holds the applying thread for at most about 21 seconds: 10 to start, 10 to finish and 1 after
// the kill.
constexpr int TimeoutMs = 10000;
}

DesktopRunner::Result DesktopRunner::Run(const QString &program, const QStringList &arguments)
{
    Result result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A program that reads its input gets end of file at once instead of waiting out the time
    // limit.
    process.setStandardInputFile(QProcess::nullDevice());
    qCDebug(lcDesktop) << "running" << program << arguments;
    process.start(program, arguments);
    if (!process.waitForStarted(TimeoutMs)) {
        qCInfo(lcDesktop) << program << "could not be started:" << process.errorString();
        result.stop = Stop::NotStarted;
        return result;
    }
    if (!process.waitForFinished(TimeoutMs)) {
        // The program is killed and briefly waited for, and the result stays unfinished with exit
        // code -1.
        process.kill();
        process.waitForFinished(1000);
        qCInfo(lcDesktop) << program << "did not end within" << TimeoutMs << "ms and was killed";
        result.stop = Stop::TimedOut;
        return result;
    }
    // A crash also ends the wait, but it counts as not finished even though an exit code is then
    // read.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    if (!result.finished)
        result.stop = Stop::Crashed;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    if (!result.finished || result.exitCode != 0)
        qCInfo(lcDesktop).noquote() << program << "failed, exit code" << result.exitCode << ":"
                                    << QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return result;
}

qint64 DesktopRunner::StartDetached(const QString &program, const QStringList &arguments)
{
    qint64 pid = 0;
    qCDebug(lcDesktop) << "starting" << program << arguments;
    if (!QProcess::startDetached(program, arguments, QString(), &pid)) {
        qCInfo(lcDesktop) << program << "could not be started";
        return 0;
    }
    return pid;
}

bool DesktopRunner::Terminate(qint64 pid, const QString &programName)
{
    // Zero or a negative id would make kill signal a process group or every process, never one
    // program.
    if (pid <= 0)
        return false;
    // The id may have been reused since: only end it while it still runs that program.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // comm holds the name cut to 15 characters, so the wanted name is cut the same way; a process
    // that has ended leaves no file to open.
    if (!comm.open(QIODevice::ReadOnly)
        || QString::fromLocal8Bit(comm.readAll()).trimmed() != programName.left(15))
        return false;
    qCDebug(lcDesktop) << "ending" << programName << pid;
    // True only says SIGTERM was delivered, not that the program has ended.
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool DesktopRunner::CallDBus(const QString &service, const QString &path,
                             const QString &interface, const QString &method,
                             const QVariantList &arguments, QVariantList *reply)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "no session bus for" << service;
        return false;
    }
    qCDebug(lcDesktop) << "calling" << service << path << interface + QLatin1Char('.') + method;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // The call blocks for up to TimeoutMs, and an error reply or a timeout both count as failure.
    const QDBusMessage answer = bus.call(message, QDBus::Block, TimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcDesktop) << service << method << "failed:" << answer.errorName()
                          << answer.errorMessage();
        return false;
    }
    // `reply` is written only on success and left as it was otherwise.
    if (reply)
        *reply = answer.arguments();
    return true;
}

} // namespace platform
