// SPDX-License-Identifier: MIT
#include "platform/desktopbackends.h"

namespace platform {

namespace {

// pcmanfm draws the LXDE desktop; its own command line hands a running pcmanfm the wallpaper
// and the mode.
class LxdeBackend : public DesktopBackend
{
public:
    explicit LxdeBackend(DesktopRunner &runner) : m_runner(runner) {}

    // pcmanfm keeps a picture it shows under the same name.
    bool CachesByPath() const override { return true; }
    // Its modes all draw a picture: "no picture" is a black one.
    bool ClearsWithPicture() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        const auto result = m_runner.Run(
            QStringLiteral("pcmanfm"),
            {QStringLiteral("--set-wallpaper=") + file, QStringLiteral("--wallpaper-mode=center")});
        return result.finished && result.exitCode == 0;
    }

private:
    DesktopRunner &m_runner;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateLxdeBackend(DesktopRunner &runner)
{
    return std::make_unique<LxdeBackend>(runner);
}

} // namespace platform
