// SPDX-License-Identifier: MIT
// A change with a picture per monitor on two offscreen monitors of different sizes, the second
// lower than the first (tests/screens-two.json): the composed file as each monitor's picture
// fitted and centred on it, whatever order the rows of the two are ready in; and a change given
// up when another monitor's picture is not ready in time, its thread ending by itself later.
#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QTest>

#include "core/settings.h"
#include "engine/captionlistener.h"
#include "engine/fit.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "engine/fittedpicture.h"
#include "engine/wallpaperpictures.h"
#include "platform/desktop.h"
#include "platform/winini.h"
#include "testutils.h"

using namespace wallpaperpictures;

namespace {

const QRect Left(0, 0, 320, 240);
const QRect Right(320, 120, 200, 160);

// GNOME's gsettings, recorded instead of run.
struct RecordingRunner : platform::DesktopRunner
{
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
    Result Run(const QString &program, const QStringList &arguments) override
    {
        calls->append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return {true, 0, {}};
    }
};

// Blocks the decode threads of files named `name` until released.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
};

} // namespace

class TestMonitorChange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        InstallDecodeLimits();
        // The engine's warnings are off unless asked for.
        QLoggingCategory::setFilterRules(QStringLiteral("vorelt.engine.warning=true"));
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        QCOMPARE(platform::MonitorPixels(), (QList<QRect>{Left, Right}));
    }

    void init()
    {
        testutils::clearStore();
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("0"));
        m_folder = testutils::freshFolder(QStringLiteral("pics"));
    }

    void composed_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QSize>("primarySize");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QSize>("otherSize");
        // Streamed from the JPEG decoder, both; the right one narrower than its monitor.
        QTest::newRow("two JPEGs") << true << "sea.jpg" << QSize(800, 600) << "hill.jpg" << QSize(300, 400);
        // The primary decoded whole, drawn at once.
        QTest::newRow("BMP and JPEG") << true << "sea.bmp" << QSize(400, 300) << "hill.jpg" << QSize(600, 300);
        // Unfitted: the right picture taller and wider than its monitor, its middle shown, and
        // the left one smaller than its monitor, black around it.
        QTest::newRow("unfitted") << false << "sea.jpg" << QSize(200, 100) << "hill.jpg" << QSize(400, 400);
        // A picture that cannot be read leaves its monitor black.
        QTest::newRow("other unreadable") << true << "sea.jpg" << QSize(640, 480) << "hill.jpg" << QSize();
    }

    void composed()
    {
        QFETCH(bool, fit);
        QFETCH(QString, primary);
        QFETCH(QSize, primarySize);
        QFETCH(QString, other);
        QFETCH(QSize, otherSize);
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), fit);
        const QString primaryPath = m_folder + primary, otherPath = m_folder + other;
        QVERIFY(Quadrants(primarySize).save(primaryPath, primary.endsWith(QLatin1String("bmp")) ? "BMP" : "JPEG", 95));
        if (!otherSize.isEmpty())
            QVERIFY(Quadrants(otherSize).save(otherPath, "JPEG", 95));

        SharedState state;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        CaptionListener listener;
        auto runner = std::make_unique<RecordingRunner>();
        const auto calls = runner->calls;
        WallpaperEngine engine(state, listener, std::make_unique<platform::DesktopService>(
                                                    platform::DesktopKind::Gnome, std::move(runner)));
        QCOMPARE(engine.MonitorCount(), 2);
        engine.SetWallpapers({primaryPath, otherPath}, FitOptionsSetting());
        QVERIFY(engine.WaitForDesktop(10000));

        const QString conversion = state.WorkFolder + primary.section(QLatin1Char('.'), 0, 0)
                                   + QStringLiteral(".~$~");
        QCOMPARE(platform::RecordedWallpaper(), conversion);
        QCOMPARE(listener.caption, primary.section(QLatin1Char('.'), 0, 0));
        QVERIFY2(calls->join(QLatin1Char('\n')).contains(QLatin1String("picture-options 'spanned'")), qPrintable(calls->join(QLatin1Char('\n'))));

        QImage expected(520, 280, QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter painter(&expected);
        painter.drawImage(Left.topLeft(), FittedOn(primaryPath, Left.size()));
        if (!otherSize.isEmpty())
            painter.drawImage(Right.topLeft(), FittedOn(otherPath, Right.size()));
        painter.end();
        const QImage file = QImage(conversion, "BMP").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(file.size(), expected.size());
        QCOMPARE(file, expected);
    }

    // The other monitor's decode hangs (a file on a dead share): the change is given up after
    // the wait, with a log line, leaving the profile, the files and the caption as they were;
    // the thread, let go later, ends by itself after the engine is gone.
    void otherMonitorNotReadyGivesUpTheChange()
    {
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), true);
        const QString sea = m_folder + QStringLiteral("sea.jpg"), hill = m_folder + QStringLiteral("hill.jpg");
        const QString slow = m_folder + QStringLiteral("slow.jpg");
        for (const QString &path : {sea, hill, slow})
            QVERIFY(Quadrants(QSize(640, 480)).save(path, "JPEG", 95));
        const auto gate = std::make_shared<Gate>();
        SetMonitorDecodeHook([gate, slow](const QString &file) {
            if (file != slow)
                return;
            std::unique_lock lock(gate->mutex);
            gate->entered = true;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->released; });
        });
        const auto release = [gate] {
            const std::lock_guard lock(gate->mutex);
            gate->released = true;
            gate->changed.notify_all();
        };

        SharedState state;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        CaptionListener listener;
        {
            WallpaperEngine engine(state, listener, std::make_unique<platform::DesktopService>(
                                                        platform::DesktopKind::Gnome, std::make_unique<RecordingRunner>()));
            engine.SetOtherMonitorsWait(std::chrono::milliseconds(300));
            engine.SetWallpapers({sea, hill}, FitOptionsSetting());
            QCOMPARE(listener.caption, QStringLiteral("sea"));
            const QString recorded = platform::RecordedWallpaper();
            const QStringList files = QDir(state.WorkFolder).entryList(QDir::Files | QDir::Hidden);

            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not ready within 300 ms")));
            engine.SetWallpapers({hill, slow}, FitOptionsSetting());
            {
                std::unique_lock lock(gate->mutex);
                QVERIFY2(gate->entered, "the slow picture's decode never started");
            }
            QCOMPARE(listener.caption, QStringLiteral("sea"));
            QCOMPARE(platform::RecordedWallpaper(), recorded);
            QCOMPARE(QDir(state.WorkFolder).entryList(QDir::Files | QDir::Hidden), files);
            QVERIFY(engine.WaitForDesktop(10000));
        }
        QCOMPARE(MonitorDecodesRunning(), 1);
        release();
        QTRY_COMPARE_WITH_TIMEOUT(MonitorDecodesRunning(), 0, 20000);
        SetMonitorDecodeHook({});
    }

private:
    QString m_folder;
};

QTEST_MAIN(TestMonitorChange)
#include "test_monitorchange.moc"
