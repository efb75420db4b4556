// SPDX-License-Identifier: MIT
#include "ui/main/oneshot.h"

#include <cstdio>
#include <random>

#include <QTime>

#include "core/messages.h"
#include "core/settings.h"
#include "core/state.h"
#include "engine/nextwallpaper.h"
#include "engine/wallpaper.h"
#include "platform/paths.h"
#include "platform/settingsstore.h"
#include "sources/archivemember.h"
#include "sources/filesets.h"

namespace {

void PrintError(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// A change from cron or a hotkey has nobody to answer a message box, and a box would keep
// the instance lock taken until someone did: every message goes to standard error instead,
// in the words the box would show.
class StandardErrorMessages final : public MessageSink
{
public:
    void Critical(const QString &text) override { PrintError(text + QLatin1Char('\n')); }
    void Warning(const QString &text) override { PrintError(text + QLatin1Char('\n')); }
};

class OneShot final : public WallpaperListener, public ChangeHost, public FileSetHost
{
public:
    OneShot() : m_engine(m_state, *this)
    {
        // As the one instance (the caller holds the lock) it tidies up as a start does.
        sources::RemoveLeftovers(platform::WorkFolder());
        const QString setAside = platform::SetAsideOversizedStore();
        if (!setAside.isEmpty())
            PrintError(QStringLiteral("設定ファイルが壊れていたため ") + setAside
                       + QStringLiteral(" に移しました。\n"));
        m_state.WindowsDir = platform::WindowsDir();
        m_state.WorkFolder = platform::WorkFolder();
        m_state.LastIndex = -1;
    }

    bool Next()
    {
        // The current set in its own order, as the start-up makes it current.
        FileSetModel sets;
        const int current = sets.Load(m_state.WindowsDir);
        if (current >= 0)
            sets.ApplyCurrentSet(current, m_state, *this, m_messages);
        std::mt19937_64 random(std::uint64_t(QTime::currentTime().msecsSinceStartOfDay()));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        ::ChangeToNextWallpaper(
            m_state, *this, m_messages, [this](const QString &path) { m_engine.SetWallpaper(path, FitOptionsSetting()); },
            [&] { return uniform(random); });
        if (!m_pictureSet) {
            PrintError(QStringLiteral("現在のセットに壁紙にできる画像がありません。\n"));
            return false;
        }
        if (!m_shown) {
            PrintError(QStringLiteral("壁紙に変更できませんでした。\n"));
            return false;
        }
        return true;
    }

    bool Panic()
    {
        m_engine.ApplyWallpaper(PanicFileSetting().trimmed(), FitOptionsSetting());
        return m_shown;
    }

    // WallpaperListener: there is no label, tip or timer to update; the engine tells its
    // listener the name only once the desktop has the picture.
    void WallpaperShown(const QString &, const QString &) override { m_shown = true; }
    void EnableTimer() override {}
    // ChangeHost
    bool ChangeRunning() const override { return m_running; }
    void BeginChange() override { m_running = true; }
    void EndChange() override { m_running = false; }
    int CurrentOrder() const override { return m_order; }
    void PictureSet() override { m_pictureSet = true; }
    // FileSetHost
    void SelectOrder(int order) override { m_order = order; }
    bool SettingsDialogVisible() const override { return false; }

private:
    SharedState m_state;
    StandardErrorMessages m_messages;
    WallpaperEngine m_engine;
    int m_order = 0;
    bool m_running = false;
    bool m_pictureSet = false;
    bool m_shown = false;
};

} // namespace

int RunOneShotChange(platform::InstanceRequest request)
{
    OneShot change;
    if (request == platform::InstanceRequest::Panic) {
        if (change.Panic())
            return 0;
        PrintError(QStringLiteral("パニックモード用の壁紙に変更できませんでした。\n"));
        return 1;
    }
    return change.Next() ? 0 : 1;
}
