// SPDX-License-Identifier: MIT
#include <QFile>
#include <QSaveFile>

#include "platform/appinfo.h"
#include "platform/desktopbackends.h"
#include "platform/paths.h"

namespace platform {

namespace {

// sway and other wlroots compositors draw no wallpaper themselves: a swaybg process does,
// for as long as it runs. Each change starts a new one and then ends the one before, whose
// id is kept in the runtime folder (it lives as long as the session).
class SwayBackend : public DesktopBackend
{
public:
    explicit SwayBackend(DesktopRunner &runner) : m_runner(runner) {}

    // swaybg reads the file again when an output appears.
    bool CachesByPath() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        QStringList arguments{QStringLiteral("-o"), QStringLiteral("*")};
        if (file != QLatin1String(" "))
            arguments << QStringLiteral("-i") << file << QStringLiteral("-m") << QStringLiteral("center");
        arguments << QStringLiteral("-c") << QStringLiteral("#000000");
        return Start(arguments);
    }

    // One swaybg for them all: each named output its own file, at its own size already;
    // outputs not named are black.
    bool ShowsPerOutput() const override { return true; }
    bool ApplyPerOutput(const QStringList &outputs, const QStringList &files) override
    {
        QStringList arguments{QStringLiteral("-o"), QStringLiteral("*"), QStringLiteral("-c"),
                              QStringLiteral("#000000")};
        for (qsizetype i = 0; i < outputs.size() && i < files.size(); ++i)
            arguments << QStringLiteral("-o") << outputs[i] << QStringLiteral("-i") << files[i]
                      << QStringLiteral("-m") << QStringLiteral("center") << QStringLiteral("-c")
                      << QStringLiteral("#000000");
        return Start(arguments);
    }

private:
    bool Start(const QStringList &arguments)
    {
        const qint64 pid = m_runner.StartDetached(QStringLiteral("swaybg"), arguments);
        if (pid <= 0)
            return false;
        const QString idFile = IdFile();
        QFile old(idFile);
        if (old.open(QIODevice::ReadOnly)) {
            const qint64 previous = old.readAll().trimmed().toLongLong();
            old.close();
            if (previous > 0 && previous != pid)
                m_runner.Terminate(previous, QStringLiteral("swaybg"));
        }
        QSaveFile out(idFile);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QByteArray::number(pid));
            out.commit();
        }
        return true;
    }

    static QString IdFile()
    {
        return RuntimeFile(QStringLiteral("-swaybg.pid"));
    }

    DesktopRunner &m_runner;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateSwayBackend(DesktopRunner &runner)
{
    return std::make_unique<SwayBackend>(runner);
}

} // namespace platform
