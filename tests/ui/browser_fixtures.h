// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "engine/thumbnails.h"
#include "jobgate.h"
#include "recordingmessages.h"
#include "testutils.h"
#include "ui/browser/browserhost.h"
#include "ui/browser/frmthumbnail.h"

namespace browserfixtures {

// The main window as the browser sees it: records wallpapers set and the timer's state.
class FakeHost final : public BrowserHost
{
public:
    SharedState state;
    RecordingMessages messages;
    bool dateOrder = false;
    QString caption;
    QStringList wallpapers;
    bool timerOn = true;
    // Times the browser turned the timer on while a grid pass was running.
    int timerOnDuringPass = 0;
    int hides = 0;

    SharedState &State() override { return state; }
    MessageSink &Messages() override { return messages; }
    bool DateOrderSelected() const override { return dateOrder; }
    QString WallpaperCaption() const override { return caption; }
    void SetWallpaper(const QString &path) override { wallpapers << path; }
    void EnableTimer() override
    {
        timerOn = true;
        if (state.ThumbnailsLoading)
            ++timerOnDuringPass;
    }
    void DisableTimer() override { timerOn = false; }
    void HideMainWindow() override { ++hides; }
    // A local folder in a test: read in place (the session's bounded reads are tested with it).
    bool ReadSet(std::function<void()> read, const QString &) override
    {
        read();
        return true;
    }

    void useFolder(const QString &folder, const QString &patterns = QStringLiteral("*.bmp *.jpg *.gif"))
    {
        state.SetFolder = folder;
        state.SetPatterns = patterns;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
    }
};

inline QString writePicture(const QString &path, QColor colour, QSize size = QSize(16, 12))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, path.endsWith(QLatin1String(".jpg")) ? "JPEG" : "BMP");
    return path;
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Makes thumbnails as the browser does, each after waiting at `gate`.
inline ThumbnailLoader::MakeFunction gatedLoad(const std::shared_ptr<JobGate> &gate)
{
    return [gate](const ThumbnailRequest &request) {
        gate->Pass();
        QImage thumbnail = LoadThumbnail(request);
        gate->Left();
        return thumbnail;
    };
}

// Waits until the grid pass in progress has ended; records a failure when it does not.
inline bool waitForPass(FakeHost &host, int timeout = 20000)
{
    if (QTest::qWaitFor([&] { return !host.state.ThumbnailsLoading; }, timeout))
        return true;
    QTest::qFail(qPrintable(QStringLiteral("the grid pass did not end within %1 ms").arg(timeout)),
                 __FILE__, __LINE__);
    return false;
}

// Opens the browser and waits until its list is built and the thumbnails in view are done.
// A wait that runs out records a failure with its reason.
inline QPointer<frmThumbnail> openBrowser(FakeHost &host, int workers = 2, bool waitForLoading = true,
                                          ThumbnailLoader::MakeFunction make = {})
{
    QPointer<frmThumbnail> window = new frmThumbnail(host, workers, std::move(make));
    window->show();
    if (!QTest::qWaitFor([&] { return window && window->ListLoaded; }, 10000)) {
        QTest::qFail("the browser built no list within 10 s", __FILE__, __LINE__);
        return window;
    }
    if (waitForLoading)
        (void)waitForPass(host);
    return window;
}

// Gives the grid three columns and two rows of thumbnails.
inline void makeThreeByTwo(frmThumbnail &window)
{
    const int panel = window.shpPanel->height();
    window.resize(300 + window.VScroll1->width(), 240 + panel - 1);
}

// The middle of thumbnail `index` in the grid's coordinates.
inline QPoint thumbnailCentre(const frmThumbnail &window, int index)
{
    return ThumbnailPlace(window.Geometry(), window.VScroll1->value(), index) + QPoint(40, 30);
}

inline int loadedCount(const frmThumbnail &window)
{
    int count = 0;
    for (const ThumbnailEntry &entry : window.Entries())
        count += entry.image.isNull() ? 0 : 1;
    return count;
}

} // namespace browserfixtures
