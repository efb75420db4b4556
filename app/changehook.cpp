// SPDX-License-Identifier: MIT
#include "app/changehook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include "platform/appinfo.h"

// Messages of this category below warnings are dropped unless the logging rules enable them.
Q_LOGGING_CATEGORY(lcHook, "vorelt.hook", QtWarningMsg)

QString ChangeHookPath()
{
    // The path is built again on each call, so it always uses the current configuration folder and
    // application name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + platform::ApplicationName() + QStringLiteral("/hook");
}

bool ChangeHookUsable(const QString &path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so the checks below apply to the file a link points to. Any
    // failure (missing file, unreadable folder) counts as no hook and is not logged.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false; // no hook: nothing to say
    if (!S_ISREG(info.st_mode)) {
        qCWarning(lcHook) << "ignoring the hook: not a regular file:" << path;
        return false;
    }
    // Compared with the real user ID of this process.
    if (info.st_uid != ::getuid()) {
        qCWarning(lcHook) << "ignoring the hook: owned by another user:" << path;
        return false;
    }
    // Only the group and other write bits refuse the hook; the owner may write to it.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        qCWarning(lcHook) << "ignoring the hook: others may write to it:" << path;
        return false;
    }
    // Only the owner's execute bit is needed, because the check above made this user the owner.
    if ((info.st_mode & S_IXUSR) == 0) {
        qCWarning(lcHook) << "ignoring the hook: not executable:" << path;
        return false;
    }
    return true;
}

bool StartChangeHook(const QString &conversion, const QString &picture)
{
    const QString path = ChangeHookPath();
    if (!ChangeHookUsable(path))
        return false;
    // Owned by nothing: it reports and deletes itself when the hook ends. A program that
    // ends first leaves the hook running rather than killing it.
    auto *process = new QProcess;
    // The hook's output and errors go straight to this program's own standard output and error.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Standard input reads the null device, so a hook that reads input gets end-of-file at once.
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, path](QProcess::ProcessError error) {
            // Only a failed start deletes the process here: Qt emits no finished signal after
            // FailedToStart, while every other error is followed by finished, which deletes it
            // below.
            if (error != QProcess::FailedToStart)
                return;
            qCWarning(lcHook) << "the hook could not start:" << path << process->errorString();
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
                     [process, path](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             qCWarning(lcHook) << "the hook crashed:" << path;
                         else if (code != 0)
                             qCWarning(lcHook) << "the hook failed with status" << code << path;
                         process->deleteLater();
                     });
    // start returns before the hook runs; a start that fails is reported only by the handler
    // above, so the true below means the start was asked for.
    process->start(path, {conversion, picture});
    return true;
}
