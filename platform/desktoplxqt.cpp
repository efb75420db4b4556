// SPDX-License-Identifier: MIT
#include "platform/desktopbackends.h"

namespace platform {

namespace {

// pcmanfm-qt draws the LXQt desktop and takes a new wallpaper over D-Bus.
class LxqtBackend : public DesktopBackend
{
public:
    explicit LxqtBackend(DesktopRunner &runner) : m_runner(runner) {}

    // Every change gets a new file name, and "no picture" arrives as a black picture, never as "
    // ".
    bool CachesByPath() const override { return true; }
    bool ClearsWithPicture() const override { return true; }

    bool Apply(const QString &file, const QImage &) override
    {
        // Succeeds when pcmanfm-qt answers the call at all; the mode "center" keeps the picture at
        // its own size on black, as every backend shows it.
        return m_runner.CallDBus(QStringLiteral("org.pcmanfm.PCManFM"),
                                 QStringLiteral("/Application"),
                                 QStringLiteral("org.pcmanfm.Application"),
                                 QStringLiteral("setWallpaper"),
                                 {file, QStringLiteral("center")});
    }

private:
    // Held by reference, so the runner must outlive the backend.
    DesktopRunner &m_runner;
};

} // namespace

std::unique_ptr<DesktopBackend> CreateLxqtBackend(DesktopRunner &runner)
{
    return std::make_unique<LxqtBackend>(runner);
}

} // namespace platform
