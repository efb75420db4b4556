// SPDX-License-Identifier: MIT
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/fit.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "sources/archivelibrary.h"
#include "testutils.h"
#include "wallpaperpictures.h"

using namespace wallpaperpictures;

namespace {

struct Listener : WallpaperListener
{
    int shown = 0;
    int timer = 0;
    QString caption, tip;
    void WallpaperShown(const QString &c, const QString &t) override
    {
        ++shown;
        caption = c;
        tip = t;
    }
    void EnableTimer() override { ++timer; }
};

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray PictureBytes(const QString &kind, QSize size)
{
    const QImage picture = Quadrants(size);
    if (kind == QLatin1String("gif"))
        return Gif({picture});
    return Encoded(picture, kind == QLatin1String("jpg") ? "JPEG" : "BMP");
}

QString WinIniText()
{
    QFile file(platform::WinIniPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString RecordedWallpaper()
{
    for (const QString &line : WinIniText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Wallpaper=")))
            return line.mid(10);
    return QStringLiteral("<none>");
}

QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs
                                               | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(QStringLiteral("WIN.INI"));
    return names;
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A BMP header that claims a picture of width x height and holds no pixels.
QByteArray HugeBmpHeader(int width, int height)
{
    QByteArray out("BM");
    Put32(out, 54);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    return out;
}

} // namespace

class TestWallpaper : public QObject
{
    Q_OBJECT
private:
    SharedState m_state;
    QString m_pics;
    QString m_mount;

    // The screen of tests/engine/screen-1280x1024.json, in device pixels at any scale factor.
    QSize Screen() const { return QSize(1280, 1024); }

    // A wallpaper set before the case under test: the profile names it, its conversion
    // file is in the work folder.
    void SetEarlierWallpaper()
    {
        const QString earlier = m_pics + QStringLiteral("earlier.bmp");
        QVERIFY(Quadrants(QSize(40, 30)).save(earlier, "BMP"));
        QVERIFY(platform::RecordWallpaper(m_state.WorkFolder + QStringLiteral("earlier.~$~")));
        QVERIFY(QFile::copy(earlier, m_state.WorkFolder + QStringLiteral("earlier.~$~")));
    }

    bool Mount(const QString &folder, const QString &options)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                              QStringLiteral("-o"), options,
                                              QStringLiteral("tmpfs"), folder});
        const bool ok = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit
                        && mount.exitCode() == 0;
        if (ok)
            m_mount = folder;
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        // These tests look at the files and the profile only, never at a real desktop.
        qputenv("VORELT_DESKTOP_BACKEND", "none");
        // Run once as it is and once with QT_SCALE_FACTOR=1.5 (test_wallpaper_scaled): a picture
        // of the screen's size must be of the screen's size at a fractional scale too.
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(screen->devicePixelRatio(), 1.5);
        QCOMPARE(platform::ScreenSize(), Screen());
    }

    void init()
    {
        testutils::clearStore();
        QFile::remove(platform::WinIniPath());
        m_state = SharedState();
        m_state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        m_pics = testutils::freshFolder(QStringLiteral("pics"));
    }

    void cleanup()
    {
        if (!m_mount.isEmpty()) {
            QProcess::execute(QStringLiteral("umount"), {m_mount});
            m_mount.clear();
        }
    }

    void emptyPathClearsTheDesktop()
    {
        SetEarlierWallpaper();
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(QString());
        QCOMPARE(RecordedWallpaper(), QStringLiteral(" "));
        QCOMPARE(listener.shown, 1);
        QCOMPARE(listener.caption, QString());
        QCOMPARE(listener.tip, platform::ApplicationTitle());
        QCOMPARE(listener.timer, 1);
        // Nothing in the work folder is touched.
        QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{QStringLiteral("earlier.~$~")});
    }

    void conversion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QString>("fitMode");
        QTest::addColumn<QSize>("converted"); // empty: used in place
        QTest::addColumn<QString>("caption");
        const QSize screen = Screen();
        const QSize other(400, 200);
        QTest::newRow("bmp of screen size, fitting on") << "sea.bmp" << "bmp" << screen << true << ""
                                                        << QSize() << "sea";
        QTest::newRow("bmp of other size, fitting off") << "sea.bmp" << "bmp" << other << false << ""
                                                        << QSize() << "sea";
        QTest::newRow("BMP upper case, fitting off") << "SEA.BMP" << "bmp" << other << false << ""
                                                     << QSize() << "SEA";
        QTest::newRow("bmp of other size, fitting on") << "sea.bmp" << "bmp" << other << true << ""
                                                       << QSize(1280, 640) << "sea";
        QTest::newRow("gif of screen size, fitting on") << "sea.gif" << "gif" << screen << true << ""
                                                        << screen << "sea";
        QTest::newRow("jpg, fitting off") << "sea.jpg" << "jpg" << QSize(300, 200) << false << ""
                                          << QSize(300, 200) << "sea";
        QTest::newRow("large jpg, cover") << "sea.jpg" << "jpg" << QSize(3000, 1000) << true << "1"
                                          << screen << "sea";
        QTest::newRow("large jpg, whole") << "sea.jpg" << "jpg" << QSize(1000, 3000) << true << "0"
                                          << QSize(341, 1024) << "sea";
        QTest::newRow("ampersand") << "a&b.bmp" << "bmp" << other << false << "" << QSize() << "a&&b";
        QTest::newRow("japanese name") << "海の絵.gif" << "gif" << other << false << "" << other << "海の絵";
    }
    void conversion()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(bool, fit);
        QFETCH(QString, fitMode);
        QFETCH(QSize, converted);
        QFETCH(QString, caption);
        SetEarlierWallpaper();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), fit);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), fitMode);
        const QString path = m_pics + name;
        QVERIFY(WriteFile(path, PictureBytes(kind, size)));

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path);

        const QString stem = name.chopped(4);
        const QString conversion = m_state.WorkFolder + stem + QStringLiteral(".~$~");
        QCOMPARE(RecordedWallpaper(), converted.isEmpty() ? path : conversion);
        // The earlier conversion file is gone; the new one is the only file left.
        QCOMPARE(FilesIn(m_state.WorkFolder),
                 converted.isEmpty() ? QStringList() : QStringList{stem + QStringLiteral(".~$~")});
        if (!converted.isEmpty()) {
            QImageReader reader(conversion);
            reader.setDecideFormatFromContent(true);
            QCOMPARE(reader.format(), QByteArray("bmp"));
            const QImage saved = reader.read();
            QCOMPARE(saved.size(), converted);
            if (kind == QLatin1String("gif")) // converted, not fitted: the very pixels
                QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), Quadrants(size));
        }
        QCOMPARE(listener.shown, 1);
        QCOMPARE(listener.caption, caption);
        QCOMPARE(listener.tip, QStringLiteral("壁紙： ") + caption);
        QCOMPARE(listener.timer, 1);
        QCOMPARE(ReadCurrentWallpaper(), FileNamePart(RecordedWallpaper()));
    }

    void animatedGifShowsItsFirstFrame()
    {
        QImage red(64, 48, QImage::Format_RGB32), blue(64, 48, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        blue.fill(qRgb(0, 0, 255));
        const QString path = m_pics + QStringLiteral("moving.gif");
        QVERIFY(WriteFile(path, Gif({red, blue})));
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path);
        const QImage saved(m_state.WorkFolder + QStringLiteral("moving.~$~"), "BMP");
        QCOMPARE(saved.size(), QSize(64, 48));
        QCOMPARE(saved.pixel(10, 10), qRgb(255, 0, 0));
        QCOMPARE(listener.caption, QStringLiteral("moving"));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fit");
        const QByteArray jpeg = Encoded(Quadrants(QSize(400, 300)), "JPEG");
        const QByteArray gif = Gif({Quadrants(QSize(200, 150))});
        const QByteArray bmp = Encoded(Quadrants(QSize(200, 150)), "BMP");
        for (bool fit : {false, true}) {
            const char *f = fit ? ", fitting on" : ", fitting off";
            QTest::addRow("truncated jpeg%s", f) << "cut.jpg" << jpeg.left(jpeg.size() / 2) << fit;
            QTest::addRow("jpeg without its end%s", f) << "cut.jpg" << jpeg.chopped(2) << fit;
            QTest::addRow("gif with broken data%s", f) << "broken.gif" << gif.left(gif.size() / 2) << fit;
            QTest::addRow("bmp with broken data%s", f) << "broken.bmp" << bmp.left(bmp.size() / 2) << fit;
            QTest::addRow("empty file%s", f) << "empty.jpg" << QByteArray() << fit;
            QTest::addRow("text named .jpg%s", f) << "note.jpg" << QByteArray("hello, not a picture\n") << fit;
            QTest::addRow("empty bmp%s", f) << "empty.bmp" << QByteArray() << fit;
            QTest::addRow("bmp header of 50000 x 50000%s", f) << "huge.bmp" << HugeBmpHeader(50000, 50000) << fit;
        }
    }
    void badInput()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fit);
        SetEarlierWallpaper();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), fit);
        const QString path = m_pics + name;
        QVERIFY(WriteFile(path, bytes));
        const QString before = WinIniText();
        const long peakBefore = PeakRssKb();

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path);

        QCOMPARE(WinIniText(), before);
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{QStringLiteral("earlier.~$~")});
        // Refused, not allocated: the peak stays far below the 7.5 GB the header asks for.
        QVERIFY2(PeakRssKb() - peakBefore < 64 * 1024, "a hostile header raised the peak memory");
    }

    void notAPicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("folder named .jpg") << "folder";
        QTest::newRow("unreadable file") << "unreadable";
    }
    void notAPicture()
    {
        QFETCH(QString, kind);
        SetEarlierWallpaper();
        const QString path = m_pics + QStringLiteral("sea.jpg");
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("unreadable")) {
            QVERIFY(WriteFile(path, Encoded(Quadrants(QSize(40, 30)), "JPEG")));
            QFile::setPermissions(path, QFileDevice::Permissions());
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("this user reads files of any mode (root)");
        }
        const QString before = WinIniText();
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path);
        QCOMPARE(WinIniText(), before);
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{QStringLiteral("earlier.~$~")});
    }

    void completeness_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("complete");
        const QImage picture = Quadrants(QSize(64, 48));
        const QByteArray jpeg = Encoded(picture, "JPEG");
        const QByteArray gif = Gif({picture});
        const QByteArray bmp = Encoded(picture, "BMP");
        QTest::newRow("jpeg") << jpeg << QByteArray("jpeg") << true;
        // Bytes after the end marker are common and harmless.
        QTest::newRow("jpeg, bytes after its end") << jpeg + QByteArray(100, 'x') << QByteArray("jpeg") << true;
        QTest::newRow("jpeg without end marker") << jpeg.chopped(2) << QByteArray("jpeg") << false;
        QTest::newRow("jpeg cut in its header") << jpeg.left(40) << QByteArray("jpeg") << false;
        QTest::newRow("gif") << gif << QByteArray("gif") << true;
        QTest::newRow("gif without trailer") << gif.chopped(1) << QByteArray("gif") << true;
        QTest::newRow("gif cut in its frame") << gif.chopped(3) << QByteArray("gif") << false;
        QTest::newRow("bmp") << bmp << QByteArray("bmp") << true;
        QTest::newRow("bmp short of one row") << bmp.chopped(64 * 3) << QByteArray("bmp") << false;
    }
    void completeness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QTEST(PictureIsComplete(buffer, format), "complete");
    }

    // The conversion file cannot be written: the work folder is full or read-only.
    void workFolderNotWritable_data()
    {
        QTest::addColumn<QString>("options");
        QTest::newRow("disk fills up during the write") << "size=256k";
        QTest::newRow("read-only work folder") << "ro,size=256k";
    }
    void workFolderNotWritable()
    {
        QFETCH(QString, options);
        const QString folder = testutils::freshFolder(QStringLiteral("tiny"));
        if (!Mount(folder, QStringLiteral("size=256k")))
            QSKIP("mounting a tmpfs is not permitted here");
        m_state.WorkFolder = folder;
        SetEarlierWallpaper();
        if (options.startsWith(QLatin1String("ro"))) {
            QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                       {QStringLiteral("-o"), QStringLiteral("remount,ro"), folder}), 0);
        }
        // A picture whose BMP (about 1 MB) cannot fit in the space left.
        const QString path = m_pics + QStringLiteral("big.jpg");
        QVERIFY(WriteFile(path, Encoded(Quadrants(QSize(600, 500)), "JPEG")));
        const QString before = WinIniText();
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path);
        QCOMPARE(WinIniText(), before);
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        QCOMPARE(FilesIn(folder), QStringList{QStringLiteral("earlier.~$~")});
    }

    // Archive sets: the member is extracted into the work folder (every path here has a
    // blank, so the command must quote them), converted, and removed again.
    void archiveMember_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("shown");
        QTest::newRow("bmp member is renamed, converted, removed") << "sea.BMP" << "sea.BMP" << true;
        QTest::newRow("jpg member") << "sky.jpg" << "sky.jpg" << true;
        QTest::newRow("member not in the archive") << "sea.BMP" << "gone.bmp" << false;
    }
    void archiveMember()
    {
        QFETCH(QString, member);
        QFETCH(QString, asked);
        QFETCH(bool, shown);
        sources::ArchiveLibrary::SetLibraryFileForTesting(testutils::binDir() + QStringLiteral("/libunlha32.so"));
        sources::ArchiveLibrary::ResetForTesting();
        QVERIFY(sources::ArchiveLibrary::Instance().IsReady());
        const QString setFolder = testutils::freshFolder(QStringLiteral("pics with blank"));
        m_state.WorkFolder = testutils::freshFolder(QStringLiteral("work with blank"));
        m_state.SetIsArchive = true;
        m_state.SetFolder = setFolder;
        m_state.SetArchiveName = QStringLiteral("set 1.lzh");
        const QByteArray data = member.endsWith(QLatin1String("jpg"))
                                    ? Encoded(Quadrants(QSize(300, 200)), "JPEG")
                                    : Encoded(Quadrants(QSize(300, 200)), "BMP");
        QVERIFY(WriteFile(setFolder + m_state.SetArchiveName, StoredLha({{member.toUtf8(), data}})));
        SetEarlierWallpaper();
        const QString before = WinIniText();

        Listener listener;
        WallpaperEngine(m_state, listener).SetWallpaper(setFolder + asked);

        const QString stem = asked.chopped(4);
        if (!shown) {
            QCOMPARE(WinIniText(), before);
            QCOMPARE(listener.shown, 0);
            QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{QStringLiteral("earlier.~$~")});
            return;
        }
        // Only the conversion file is left: the extracted (or renamed) member is gone.
        QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{stem + QStringLiteral(".~$~")});
        QCOMPARE(RecordedWallpaper(), m_state.WorkFolder + stem + QStringLiteral(".~$~"));
        QCOMPARE(QImage(m_state.WorkFolder + stem + QStringLiteral(".~$~"), "BMP").size(), QSize(300, 200));
        QCOMPARE(listener.caption, stem);
    }
};

QTEST_MAIN(TestWallpaper)
#include "test_wallpaper.moc"
