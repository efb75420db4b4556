// SPDX-License-Identifier: MIT
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/appsession.h"
#include "app/commandline.h"
#include "app/programname.h"
#include "engine/wallpaperdecode.h"
#include "platform/heap.h"
#include "platform/instancechannel.h"
#include "platform/singleinstance.h"
#include "ui/main/frmmain.h"
#include "app/oneshot.h"
#include "core/settings.h"
#include "ui/main/qtjapanese.h"

using platform::InstanceRequest;
using platform::SendResult;

namespace {

// A start that finds the lock taken but nobody listening waits this long for the other
// process: an instance in its first moments, or a command-line change that is under way.
constexpr int LockWaitMs = 5000;

void Print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// The running instance's answer as this process's exit status.
int Report(SendResult result)
{
    switch (result) {
    case SendResult::Done:
        return 0;
    case SendResult::Busy:
        Print(stderr, QStringLiteral("設定画面が開いているか壁紙を変更中のため、"
                                     "要求は受け付けられませんでした。\n"));
        return 1;
    case SendResult::Unknown:
        Print(stderr, QStringLiteral("起動中のプログラムがこの要求を知りません。\n"));
        return 2;
    case SendResult::NoAnswer:
    case SendResult::NotRunning:
        break;
    }
    Print(stderr, QStringLiteral("起動中のプログラムが応答しません。\n"));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // First of all, before Qt or anything else starts a thread: with glibc's arena per thread
    // (M_ARENA_MAX unset) a resident program grows with every worker it ever had.
    platform::LimitHeapArenas();
    // Named before the application object exists: the lock, the socket and the settings
    // are all addressed by this name.
    if (argc > 0 && argv[0])
        QCoreApplication::setApplicationName(ProgramNameFor(QString::fromLocal8Bit(argv[0])));

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine command = ParseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        Print(stdout, UsageText());
        return 0;
    case CommandLine::Action::Version:
        Print(stdout, VersionText());
        return 0;
    case CommandLine::Action::Invalid:
        Print(stderr, command.error + QLatin1Char('\n'));
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    // A running instance takes the request (a plain start asks it to show its window).
    const QString word = platform::InstanceRequestWord(command.request.value_or(InstanceRequest::Show));
    auto instance = std::make_unique<platform::SingleInstance>();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const SendResult sent = platform::SendInstanceRequest(platform::InstanceSocketPath(), word);
        if (sent != SendResult::NotRunning)
            return Report(sent);
        if (command.request == InstanceRequest::Quit)
            return 0; // nothing runs that could end
        if (instance->tryAcquire())
            break;
        if (waited.elapsed() > LockWaitMs) {
            Print(stderr, QStringLiteral("別の Vorelt が応答しないため、起動を中止しました。\n"));
            return 1;
        }
        QThread::msleep(100);
    }

    QApplication app(argc, argv);
    InstallQtJapanese();
    // Before any thread decodes a picture.
    InstallDecodeLimits();
    if (command.request == InstanceRequest::Pause || command.request == InstanceRequest::Resume) {
        // Nothing runs that could pause: the stored switch is what the next start follows.
        SavePeriodicChangeSetting(command.request == InstanceRequest::Resume);
        return 0;
    }
    if (command.request == InstanceRequest::Next || command.request == InstanceRequest::Panic
        || command.request == InstanceRequest::Previous
        || command.request == InstanceRequest::Exclude) {
        // The lock is held while the change runs, and freed as soon as it is done.
        const int status = RunOneShotChange(*command.request);
        instance.reset();
        return status;
    }

    AppSession::Options options;
    options.instance = std::move(instance);
    AppSession session(std::move(options));
    // Constructing the window runs the start-up through the session.
    frmMain window(session);
    if (!session.Started())
        return 0;
    if (command.request)
        session.HandleRequest(*command.request);
    return app.exec();
}
