// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <optional>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/bmpwriter.h"
#include "engine/fit.h"
#include "engine/jpegband.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/winini.h"
#include "sources/archivelibrary.h"
#include "sources/archivemember.h"
#include "jpegfixtures.h"
#include "picturecompare.h"
#include "testutils.h"
#include "wallpaperpictures.h"

using namespace wallpaperpictures;

namespace {

// Records what the engine reports back: shown counts WallpaperShown calls and keeps the caption
// and tip of the latest one, timer counts EnableTimer calls. The tests expect timer to reach 1
// after every apply, also when nothing is shown, while shown stays 0 on any failure.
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

// A desktop that takes the file over D-Bus (LXQt's): records the files it is given.
struct FileDesktopRunner : platform::DesktopRunner
{
    // A reference to the test's own list, so the list must outlive the runner, which the engine
    // receives inside a unique_ptr.
    QStringList &files;
    explicit FileDesktopRunner(QStringList &given) : files(given) {}
    bool CallDBus(const QString &, const QString &, const QString &, const QString &,
                  const QVariantList &arguments, QVariantList *) override
    {
        // The first argument of each call is taken as the file handed to the desktop; every call
        // reports success, so each desktop apply ends as a successful one.
        files.append(arguments.value(0).toString());
        return true;
    }
};

// Encodes image at quality 90 into memory. When Qt has no writer for format, save fails and the
// bytes stay empty, which the ICO row checks before using them.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A picture whose compressed data is dense (every scanline costs bytes), so a cut anywhere in
// it takes scanlines away.
QImage Noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same JPEG sizes and cut points, on every run;
    // the top byte is forced to 0xff so every pixel is opaque.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// Bytes of the Quadrants picture for a kind of the conversion rows: "gif", "jpg without its end",
// any other kind starting with "jpg" as a whole JPEG, and anything else as BMP.
QByteArray PictureBytes(const QString &kind, QSize size)
{
    const QImage picture = Quadrants(size);
    if (kind == QLatin1String("gif"))
        return Gif({picture});
    // The end-of-image marker is the last two bytes.
    if (kind == QLatin1String("jpg without its end"))
        return Encoded(picture, "JPEG").chopped(2);
    return Encoded(picture, kind.startsWith(QLatin1String("jpg")) ? "JPEG" : "BMP");
}

// An empty string when the profile does not exist or cannot be read, so comparing the text before
// and after also covers a profile that was never written.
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

// Every entry of the folder, hidden ones and subfolders included, sorted by name, so leftovers of
// any kind show up. WIN.INI is left out so the lists stay the same when the profile lies in the
// listed folder.
QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs
                                               | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(QStringLiteral("WIN.INI"));
    return names;
}

// Empty bytes when the file cannot be opened, so a missing file compares equal only to an empty
// one.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The peak resident set size of this process, which getrusage on Linux reports in kilobytes. A
// peak never falls, so the difference of two readings is how much the steps between raised it.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Empty bytes when the writer fails, in which case the progressive rows are left out of the data.
QByteArray ProgressiveJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? bytes : QByteArray();
}

// `png` with a text chunk put before its end chunk that declares `length` bytes; only five
// are there unless the length is five.
QByteArray PngWithTextChunk(const QByteArray &png, quint32 length)
{
    // The length goes first as four bytes, most significant first, as PNG stores chunk lengths.
    QByteArray chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((length >> shift) & 0xff));
    // Five data bytes follow the type; with a declared length above five the chunk runs on into
    // the end chunk and past the end of the file.
    chunk += QByteArray("tEXta\0bcd", 9) + QByteArray(4, '\0');  // the CRC is not looked at first
    // A PNG's last 12 bytes are its end chunk (length, type and CRC, no data), so the new chunk
    // goes just before it.
    return png.left(png.size() - 12) + chunk + png.right(12);
}

// A BMP header that claims a picture of width x height and holds no pixels.
QByteArray HugeBmpHeader(int width, int height)
{
    // The fields follow the BMP file header and the 40-byte info header: file size, reserved,
    // pixel offset, header size, width, height, one plane, 24 bits per pixel, no compression,
    // image size 0, two resolutions and two palette counts. The pixel offset 54 is the end of the
    // headers, so the file ends where the pixels should start.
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

// Each test builds pictures in m_pics, runs a WallpaperEngine on m_state, and then checks the
// profile's Wallpaper line, the files left in the work folder and what the Listener was told.
class TestWallpaper : public QObject
{
    Q_OBJECT
private:
    // Reset by init before every test; single tests point WorkFolder or the set fields elsewhere
    // as they need.
    SharedState m_state;
    // A fresh folder for the test pictures, joined to file names with nothing added between.
    QString m_pics;
    // The tmpfs mount point cleanup must undo; empty while nothing is mounted.
    QString m_mount;

    // The screen of tests/screen-1280x1024.json, in device pixels at any scale factor.
    QSize Screen() const { return QSize(1280, 1024); }

    // A wallpaper set before the case under test: the profile names it, its conversion
    // file is in the work folder.
    void SetEarlierWallpaper()
    {
        // Writes a 40 x 30 BMP, records earlier.~$~ in the work folder as the wallpaper and copies
        // the BMP to that name, so a test starts with a profile and a conversion file that agree
        // and can check that a failed change keeps both.
        const QString earlier = m_pics + QStringLiteral("earlier.bmp");
        QVERIFY(Quadrants(QSize(40, 30)).save(earlier, "BMP"));
        QVERIFY(platform::RecordWallpaper(m_state.WorkFolder + QStringLiteral("earlier.~$~")));
        QVERIFY(QFile::copy(earlier, m_state.WorkFolder + QStringLiteral("earlier.~$~")));
    }

    // Waits up to ten seconds; the folder is kept for cleanup only when mount exited normally with
    // code 0, so a refused mount leaves nothing to unmount and the caller skips.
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
        // As main does, before anything decodes.
        InstallDecodeLimits();
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        // These tests look at the files and the profile only, never at a real desktop.
        qputenv("VORELT_DESKTOP_BACKEND", "none");
        // Run once as it is and once with QT_SCALE_FACTOR=1.5 (test_wallpaper_scaled): a picture
        // of the screen's size must be of the screen's size at a fractional scale too.
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // Under the scaled run the primary screen must report exactly 1.5, so a run where the
        // variable had no effect fails instead of passing unscaled.
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(screen->devicePixelRatio(), 1.5);
        // ScreenSize must give 1280 x 1024 device pixels also at 1.5, not the smaller logical
        // size.
        QCOMPARE(platform::ScreenSize(), Screen());
    }

    // Runs before every test: the settings store, the profile and both folders start empty, so no
    // test sees another's files or settings.
    void init()
    {
        testutils::clearStore();
        QFile::remove(platform::WinIniPath());
        m_state = SharedState();
        m_state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        m_pics = testutils::freshFolder(QStringLiteral("pics"));
    }

    // Runs after every test, also one that failed or skipped after mounting, so no later test
    // works on a leftover tmpfs.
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
        WallpaperEngine(m_state, listener).ApplyWallpaper(QString(), FitOptionsSetting());
        // A single blank, not an empty value, is what the profile records for no wallpaper.
        QCOMPARE(RecordedWallpaper(), QStringLiteral(" "));
        QCOMPARE(listener.shown, 1);
        // With no picture the caption is empty and the tip is the application's title.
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
        // A BMP of the screen's size, and any BMP with fitting off, is recorded as it is:
        // converted is empty and no conversion file is made.
        QTest::newRow("bmp of screen size, fitting on") << "sea.bmp" << "bmp" << screen << true << ""
                                                        << QSize() << "sea";
        QTest::newRow("bmp of other size, fitting off") << "sea.bmp" << "bmp" << other << false << ""
                                                        << QSize() << "sea";
        QTest::newRow("BMP upper case, fitting off") << "SEA.BMP" << "bmp" << other << false << ""
                                                     << QSize() << "SEA";
        // The expected 1280 x 640 is 400 x 200 scaled by 1280 / 400 = 3.2, the smaller of the two
        // ratios (1024 / 200 = 5.12), so the whole picture fits.
        QTest::newRow("bmp of other size, fitting on") << "sea.bmp" << "bmp" << other << true << ""
                                                       << QSize(1280, 640) << "sea";
        // A GIF of the screen's size still gets a BMP conversion file, though no fitting.
        QTest::newRow("gif of screen size, fitting on") << "sea.gif" << "gif" << screen << true << ""
                                                        << screen << "sea";
        QTest::newRow("jpg, fitting off") << "sea.jpg" << "jpg" << QSize(300, 200) << false << ""
                                          << QSize(300, 200) << "sea";
        // Cover (FitMode "1") fills the screen, so the result is the screen's size whatever the
        // picture's shape.
        QTest::newRow("large jpg, cover") << "sea.jpg" << "jpg" << QSize(3000, 1000) << true << "1"
                                          << screen << "sea";
        // Whole (FitMode "0"): 1024 / 3000 is the smaller ratio, and 1000 x 1024 / 3000 = 341.3
        // gives 341 x 1024.
        QTest::newRow("large jpg, whole") << "sea.jpg" << "jpg" << QSize(1000, 3000) << true << "0"
                                          << QSize(341, 1024) << "sea";
        // Complete although its end marker is missing: every scanline is in the file.
        QTest::newRow("jpg without its end marker") << "sea.jpg" << "jpg without its end" << QSize(300, 200)
                                                    << false << "" << QSize(300, 200) << "sea";
        // 48 megapixels: 192 MB decoded, inside the decoder's limit.
        QTest::newRow("48 MP jpg, fitting off") << "big.jpg" << "jpg" << QSize(8000, 6000) << false << ""
                                                << QSize(8000, 6000) << "big";
        QTest::newRow("48 MP jpg, cover") << "big.jpg" << "jpg" << QSize(8000, 6000) << true << "1"
                                          << screen << "big";
        // The caption doubles the ampersand, since a Qt label otherwise reads a single & as a
        // shortcut marker.
        QTest::newRow("ampersand") << "a&b.bmp" << "bmp" << other << false << "" << QSize() << "a&&b";
        // Like the other GIF rows it is converted, so a name outside ASCII gets a conversion file
        // named after its stem.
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
        // Both settings are stored before FitOptionsSetting reads them for the apply.
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), fit);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), fitMode);
        const QString path = m_pics + name;
        QVERIFY(WriteFile(path, PictureBytes(kind, size)));

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());

        // chopped(4) drops the dot and the three-letter extension every row's name has, so the
        // conversion file is the stem with .~$~ put on.
        const QString stem = name.chopped(4);
        const QString conversion = m_state.WorkFolder + stem + QStringLiteral(".~$~");
        // A picture used in place is recorded by its own path; otherwise the conversion file in
        // the work folder is.
        QCOMPARE(RecordedWallpaper(), converted.isEmpty() ? path : conversion);
        // The earlier conversion file is gone; the new one is the only file left.
        QCOMPARE(FilesIn(m_state.WorkFolder),
                 converted.isEmpty() ? QStringList() : QStringList{stem + QStringLiteral(".~$~")});
        if (!converted.isEmpty()) {
            // The conversion must be a BMP by its content, whatever the .~$~ name says, and of the
            // expected size.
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
        // The tip is the caption after a fixed prefix.
        QCOMPARE(listener.tip, QStringLiteral("壁紙： ") + caption);
        QCOMPARE(listener.timer, 1);
        // ReadCurrentWallpaper must agree with the file-name part of what the profile names.
        QCOMPARE(ReadCurrentWallpaper(), FileNamePart(RecordedWallpaper()));
    }

    // The profile names the new conversion file only once it is in place: when it cannot
    // take its name (here a folder holds it), the profile still names the earlier file,
    // which is still there.
    void profileNamesOnlyACompleteFile()
    {
        SetEarlierWallpaper();
        const QString earlier = m_state.WorkFolder + QStringLiteral("earlier.~$~");
        const QByteArray earlierBytes = FileBytes(earlier);
        // A folder that is not empty stands at the new conversion's name, and it is still there
        // afterwards.
        QVERIFY(QDir().mkpath(m_state.WorkFolder + QStringLiteral("sea.~$~/in the way")));
        const QString path = m_pics + QStringLiteral("sea.jpg");
        QVERIFY(WriteFile(path, PictureBytes(QStringLiteral("jpg"), QSize(300, 200))));

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());

        QCOMPARE(RecordedWallpaper(), earlier);
        // The earlier file keeps its bytes, so it can still be shown.
        QCOMPARE(FileBytes(earlier), earlierBytes);
        // Nothing is shown, yet the timer is still enabled once.
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        // No temporary file stays either.
        QCOMPARE(FilesIn(m_state.WorkFolder), (QStringList{QStringLiteral("earlier.~$~"), QStringLiteral("sea.~$~")}));
    }

    // At start the desktop is given what the profile names: a run killed after recording a
    // change and before showing it leaves the two agreeing again. A name of no file is not
    // handed on.
    void startShowsTheRecordedWallpaper()
    {
        SetEarlierWallpaper();
        QStringList files;
        Listener listener;
        {
            // The engine lives in this block so that it is destroyed before the final counts are
            // checked.
            WallpaperEngine engine(m_state, listener,
                                   std::make_unique<platform::DesktopService>(
                                       platform::DesktopKind::Lxqt, std::make_unique<FileDesktopRunner>(files)));
            engine.ShowRecordedWallpaper();
            // WaitForDesktop gives false when the desktop apply did not end within 20 seconds.
            QVERIFY2(engine.WaitForDesktop(20000), "the desktop apply did not end");
            QCOMPARE(files.size(), 1);
            // The desktop may get the file under another path, so the bytes are compared, not the
            // names.
            QCOMPARE(FileBytes(files[0]), FileBytes(m_state.WorkFolder + QStringLiteral("earlier.~$~")));
            // First a recorded name with no file behind it, then a single blank: neither may reach
            // the desktop, which the one entry after the block shows.
            QVERIFY(platform::RecordWallpaper(m_state.WorkFolder + QStringLiteral("gone.~$~")));
            engine.ShowRecordedWallpaper();
            QVERIFY(platform::RecordWallpaper(QStringLiteral(" ")));
            engine.ShowRecordedWallpaper();
            QVERIFY2(engine.WaitForDesktop(20000), "the desktop apply did not end");
        }
        QCOMPARE(files.size(), 1);
        // Showing the recorded wallpaper does not tell the listener.
        QCOMPARE(listener.shown, 0);
    }

    // A two-colour palette BMP fitted to the screen is written in true colour with its own
    // colours, not as a 1-bit file of black and white.
    void onebitBmpFittedKeepsItsColours()
    {
        SetEarlierWallpaper();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("0"));
        // Larger than the screen: shrunk while it is decoded.
        QImage mono(QSize(2560, 1280), QImage::Format_Mono);
        // Two colours that are neither black nor white, so a black-and-white result loses both.
        mono.setColorTable({qRgb(0, 0, 128), qRgb(255, 165, 0)});
        for (int y = 0; y < mono.height(); ++y)
            for (int x = 0; x < mono.width(); ++x)
                mono.setPixel(x, y, x < mono.width() / 2 ? 0 : 1);
        const QString path = m_pics + QStringLiteral("flag.bmp");
        QVERIFY(mono.save(path, "BMP"));
        // Byte 28 of a BMP is its bits-per-pixel field: the source really is a 1-bit file.
        QCOMPARE(int(uchar(FileBytes(path)[28])), 1);

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());

        const QString conversion = m_state.WorkFolder + QStringLiteral("flag.~$~");
        QCOMPARE(RecordedWallpaper(), conversion);
        const QByteArray bytes = FileBytes(conversion);
        QVERIFY(bytes.startsWith("BM"));
        // The conversion has 24 bits per pixel.
        QCOMPARE(int(uchar(bytes[28])), 24);
        const QImage saved(conversion, "BMP");
        // 2560 x 1280 fitted whole into 1280 x 1024 is halved to 1280 x 640.
        QCOMPARE(saved.size(), QSize(1280, 640));
        // Columns 320 and 960 are the middles of the two halves, away from the border where
        // scaling mixes the colours.
        QCOMPARE(QColor(saved.pixel(320, 320)), QColor(0, 0, 128));
        QCOMPARE(QColor(saved.pixel(960, 320)), QColor(255, 165, 0));
    }

    // A JPEG written strip by strip while it is decoded gives the very file of the picture
    // decoded whole and then fitted and written, and that picture is the one Qt's decoder
    // and one smooth scaling make, within what decoding at a smaller scale changes.
    void jpegConversionIsTheWholePictureFitted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("sampling"); // 4:2:0, 4:4:4, progressive or grey
        QTest::addColumn<QString>("fit");      // none, cover, whole or stretch
        const QSize screen = Screen();
        // Cover of 4000 x 3000 on 1280 x 1024 scales by 1024 / 3000 and keeps a band of about 3750
        // x 3000; 3/8 gives about 1406 x 1125, which covers the screen, where 2/8 gives 937 x 750,
        // which does not.
        QTest::newRow("cover at 3/8, 4:2:0") << QSize(4000, 3000) << "4:2:0" << "cover";
        QTest::newRow("cover, slightly enlarged, 4:4:4") << QSize(3000, 1000) << "4:4:4" << "cover";
        QTest::newRow("cover of a panorama, progressive") << QSize(6000, 800) << "progressive" << "cover";
        QTest::newRow("whole, tall, odd height, 4:2:0") << QSize(1000, 3001) << "4:2:0" << "whole";
        QTest::newRow("stretched, grey") << QSize(2000, 500) << "grey" << "stretch";
        QTest::newRow("enlarged to cover, 4:2:0") << QSize(640, 400) << "4:2:0" << "cover";
        // A picture of the screen's size gets no fit: fitted stays empty below.
        QTest::newRow("screen's size, fitting on") << screen << "4:2:0" << "cover";
        QTest::newRow("fitting off, odd size, progressive") << QSize(333, 517) << "progressive" << "none";
        QTest::newRow("fitting off, larger than the screen, 4:4:4") << QSize(1500, 1100) << "4:4:4" << "none";
    }
    void jpegConversionIsTheWholePictureFitted()
    {
        QFETCH(QSize, size);
        QFETCH(QString, sampling);
        QFETCH(QString, fit);
        // FitToScreen is off only for "none", ProportionalFit off only for "stretch", and FitMode
        // is 1 only for "cover", so "whole" is proportional fitting with mode 0.
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), fit != QLatin1String("none"));
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), fit != QLatin1String("stretch"));
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"),
                        fit == QLatin1String("cover") ? QStringLiteral("1") : QStringLiteral("0"));
        jpegfixtures::Options options;
        options.subsampled = sampling == QLatin1String("4:2:0");
        options.progressive = sampling == QLatin1String("progressive");
        options.grey = sampling == QLatin1String("grey");
        // A resolution of its own: the file's reaches the BMP when nothing is drawn.
        options.densityUnit = 1;
        options.density = 300;
        const QString path = m_pics + QStringLiteral("sea.jpg");
        QVERIFY(WriteFile(path, jpegfixtures::Encode(size.width(), size.height(), options,
                                                     [size](int x, int y) { return jpegfixtures::Photo(x, y, size); })));

        // No fit when fitting is off or the picture already has the screen's size, as the engine's
        // file must match this one byte for byte.
        std::optional<FitResult> fitted;
        if (fit != QLatin1String("none") && size != Screen())
            fitted = ComputeFitFromSettings(size, Screen());
        WallpaperPicture picture;
        QVERIFY(picture.Open(path));
        // The reference conversion: the same picture decoded in one go with the same fit, then
        // written by the same BMP writer into memory.
        const QImage whole = DecodeWallpaperPicture(picture, fitted);
        QVERIFY(!whole.isNull());
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(WriteBmp24(buffer, whole));

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        const QString conversion = m_state.WorkFolder + QStringLiteral("sea.~$~");
        QCOMPARE(RecordedWallpaper(), conversion);
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{QStringLiteral("sea.~$~")});
        const QByteArray written = FileBytes(conversion);
        QCOMPARE(written.size(), expected.size());
        // The 54 header bytes are compared apart first, so a size or resolution mismatch shows as
        // such before the pixel comparison.
        QCOMPARE(written.left(54), expected.left(54));
        QVERIFY2(written == expected, "the pixels differ from the picture decoded whole");

        // A check apart from the engine's decoder: Qt's own JPEG decoding, fitted by DrawFit, must
        // match the written BMP with a PSNR of at least 30 dB.
        QImage reference = QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
        if (fitted)
            reference = DrawFit(reference, *fitted);
        const double psnr = picturecompare::Psnr(QImage::fromData(written, "BMP").convertToFormat(QImage::Format_RGB32),
                                 reference);
        qInfo("against Qt's decoder and one smooth scaling: PSNR %.1f dB", psnr);
        QVERIFY2(psnr >= 30, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
    }

    // A desktop that reads the file (under a name of its own) gets the streamed conversion
    // file whole, once it is complete, and nothing for a JPEG refused half-way.
    void desktopReadingTheFileGetsTheStreamedConversion()
    {
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("1"));
        // 2000 x 1500 covering 1280 x 1024 gives a BMP of the screen's size.
        const QSize size(2000, 1500);
        const QByteArray bytes = jpegfixtures::Encode(size.width(), size.height(), jpegfixtures::Options(),
                                                      jpegfixtures::Grid);
        QVERIFY(WriteFile(m_pics + QStringLiteral("sea.jpg"), bytes));
        // The first half of the same JPEG, which must be refused as incomplete.
        QVERIFY(WriteFile(m_pics + QStringLiteral("cut.jpg"), bytes.left(bytes.size() / 2)));
        QStringList files;
        Listener listener;
        WallpaperEngine engine(m_state, listener,
                               std::make_unique<platform::DesktopService>(
                                   platform::DesktopKind::Lxqt, std::make_unique<FileDesktopRunner>(files)));
        engine.ApplyWallpaper(m_pics + QStringLiteral("sea.jpg"), FitOptionsSetting());
        QVERIFY2(engine.WaitForDesktop(20000), "the desktop apply did not end");
        // Exactly one desktop call, made after the conversion file was complete.
        QCOMPARE(files.size(), 1);
        const QByteArray conversion = FileBytes(m_state.WorkFolder + QStringLiteral("sea.~$~"));
        QCOMPARE(QImage::fromData(conversion, "BMP").size(), Screen());
        // The desktop's file holds the very bytes of the conversion file.
        QCOMPARE(FileBytes(files[0]), conversion);
        engine.ApplyWallpaper(m_pics + QStringLiteral("cut.jpg"), FitOptionsSetting());
        QVERIFY2(engine.WaitForDesktop(20000), "the desktop apply did not end");
        // The cut picture adds no call and leaves both the caption and the desktop's file as they
        // were.
        QCOMPARE(files.size(), 1);
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QCOMPARE(FileBytes(files[0]), conversion);
    }

    void animatedGifShowsItsFirstFrame()
    {
        // Two single-colour frames, so the colour of any pixel tells which frame was taken.
        QImage red(64, 48, QImage::Format_RGB32), blue(64, 48, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        blue.fill(qRgb(0, 0, 255));
        const QString path = m_pics + QStringLiteral("moving.gif");
        QVERIFY(WriteFile(path, Gif({red, blue})));
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        const QImage saved(m_state.WorkFolder + QStringLiteral("moving.~$~"), "BMP");
        QCOMPARE(saved.size(), QSize(64, 48));
        // Red is the first frame.
        QCOMPARE(saved.pixel(10, 10), qRgb(255, 0, 0));
        QCOMPARE(listener.caption, QStringLiteral("moving"));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fit");
        const QByteArray jpeg = Encoded(Noise(QSize(400, 300)), "JPEG");
        const QByteArray gif = Gif({Quadrants(QSize(200, 150))});
        const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                             "<rect width=\"400\" height=\"300\" fill=\"red\"/></svg>\n");
        const QByteArray ico = Encoded(Quadrants(QSize(32, 32)), "ICO");
        const QByteArray bmp = Encoded(Quadrants(QSize(200, 150)), "BMP");
        QByteArray marked = jpeg;
        // Two bytes in the middle become FF D9, the JPEG end-of-image marker, so the file seems to
        // end with half of its data.
        marked.replace(marked.size() / 2, 2, QByteArray("\xff\xd9", 2));
        // Covering the screen, only rows 480..799 of 1280 are shown; the data ends near row 1100.
        const QByteArray tall = Encoded(Noise(QSize(400, 1280)), "JPEG");
        for (bool fit : {false, true}) {
            const char *f = fit ? ", fitting on" : ", fitting off";
            QTest::addRow("truncated jpeg%s", f) << "cut.jpg" << jpeg.left(jpeg.size() / 2) << fit;
            // A few bytes short of the last scanline's data.
            QTest::addRow("jpeg cut before its last scanline%s", f) << "cut.jpg" << jpeg.chopped(2 + 64) << fit;
            QTest::addRow("jpeg with an end marker in the middle%s", f) << "cut.jpg" << marked << fit;
            // Refused although every shown row is in the file: an incomplete file is not shown
            // even in part.
            QTest::addRow("tall jpeg cut below the shown band%s", f) << "cut.jpg" << tall.left(tall.size() * 6 / 7) << fit;
            QTest::addRow("svg named .jpg%s", f) << "vector.jpg" << svg << fit;
            // 800u * 1024 * 1024 is 838860800 bytes declared, with five present.
            QTest::addRow("png with a text chunk declaring 800 MB%s", f)
                << "text.png" << PngWithTextChunk(Encoded(Quadrants(QSize(24, 16)), "PNG"), 800u * 1024 * 1024) << fit;
            // Left out when Qt has no ICO writer, as Encoded then gave no bytes.
            if (!ico.isEmpty())
                QTest::addRow("icon named .jpg%s", f) << "icon.jpg" << ico << fit;
            QTest::addRow("gif with broken data%s", f) << "broken.gif" << gif.left(gif.size() / 2) << fit;
            QTest::addRow("bmp with broken data%s", f) << "broken.bmp" << bmp.left(bmp.size() / 2) << fit;
            QTest::addRow("empty file%s", f) << "empty.jpg" << QByteArray() << fit;
            QTest::addRow("text named .jpg%s", f) << "note.jpg" << QByteArray("hello, not a picture\n") << fit;
            QTest::addRow("empty bmp%s", f) << "empty.bmp" << QByteArray() << fit;
            // Width and height only: the pixel offset points at the file's end and no pixels
            // follow.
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
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("1"));
        // Snapshots before the apply: the profile text, the earlier conversion's bytes and the
        // peak memory.
        const QString before = WinIniText();
        const QByteArray earlier = FileBytes(m_state.WorkFolder + QStringLiteral("earlier.~$~"));
        const long peakBefore = PeakRssKb();

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());

        QCOMPARE(WinIniText(), before);
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        // No temporary file stays behind, and the earlier conversion file is untouched.
        QCOMPARE(FilesIn(m_state.WorkFolder), QStringList{QStringLiteral("earlier.~$~")});
        QCOMPARE(FileBytes(m_state.WorkFolder + QStringLiteral("earlier.~$~")), earlier);
        // Refused, not allocated: the peak stays far below the 7.5 GB the header asks for.
        QVERIFY2(PeakRssKb() - peakBefore < 64 * 1024, "a hostile header raised the peak memory");
    }

    void notAPicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("folder named .jpg") << "folder";
        QTest::newRow("unreadable file") << "unreadable";
        QTest::newRow("fifo named .jpg") << "fifo";
    }
    void notAPicture()
    {
        QFETCH(QString, kind);
        SetEarlierWallpaper();
        const QString path = m_pics + QStringLiteral("sea.jpg");
        if (kind == QLatin1String("folder")) {
            // A folder stands at the picture's path.
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("fifo")) {
            // Opening it blocks until someone writes to it, unless it is refused first.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("unreadable")) {
            QVERIFY(WriteFile(path, Encoded(Quadrants(QSize(40, 30)), "JPEG")));
            // No permission bits at all, mode 000.
            QFile::setPermissions(path, QFileDevice::Permissions());
            // A user who can still open such a file cannot test this case.
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("this user reads files of any mode (root)");
        }
        const QString before = WinIniText();
        Listener listener;
        ::alarm(20);  // a hang ends the test instead of blocking it
        // The apply runs under a 20-second alarm whose default action ends the process; alarm(0)
        // then cancels it so it cannot fire during later tests.
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        ::alarm(0);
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
        // Lacking only its last two bytes, the end marker, the JPEG still holds every scanline.
        QTest::newRow("jpeg without end marker") << jpeg.chopped(2) << QByteArray("jpeg") << true;
        const QByteArray dense = Encoded(Noise(QSize(64, 48)), "JPEG");
        // 18 bytes off the dense JPEG: the end marker and 16 bytes of the last scanlines' data.
        QTest::newRow("jpeg short of its last scanline") << dense.chopped(2 + 16) << QByteArray("jpeg") << false;
        QTest::newRow("jpeg cut in half") << dense.left(dense.size() / 2) << QByteArray("jpeg") << false;
        const QByteArray progressive = ProgressiveJpeg(Noise(QSize(64, 48)));
        if (!progressive.isEmpty()) {
            QTest::newRow("progressive jpeg") << progressive << QByteArray("jpeg") << true;
            QTest::newRow("progressive jpeg cut in its last scan")
                << progressive.chopped(2 + 16) << QByteArray("jpeg") << false;
        }
        // 40 bytes end inside the headers, before any picture data.
        QTest::newRow("jpeg cut in its header") << jpeg.left(40) << QByteArray("jpeg") << false;
        QTest::newRow("gif") << gif << QByteArray("gif") << true;
        // A GIF's trailer is its single last byte; without it the frame is still whole.
        QTest::newRow("gif without trailer") << gif.chopped(1) << QByteArray("gif") << true;
        // Three bytes off reach into the frame's data.
        QTest::newRow("gif cut in its frame") << gif.chopped(3) << QByteArray("gif") << false;
        const QByteArray png = Encoded(picture, "PNG");
        QTest::newRow("png") << png << QByteArray("png") << true;
        // 12 bytes are exactly the end chunk, so every data chunk is still there.
        QTest::newRow("png without its end chunk") << png.chopped(12) << QByteArray("png") << true;
        // 20 bytes reach 8 bytes into the last data chunk.
        QTest::newRow("png cut in its data") << png.chopped(20) << QByteArray("png") << false;
        QTest::newRow("png with a text chunk declaring 800 MB")
            << PngWithTextChunk(png, 800u * 1024 * 1024) << QByteArray("png") << false;
        QTest::newRow("png with a small text chunk")
            << PngWithTextChunk(png, 5) << QByteArray("png") << true;
        QTest::newRow("bmp") << bmp << QByteArray("bmp") << true;
        // One row of the 64-pixel-wide picture is 64 x 3 bytes at 24 bits per pixel, with no
        // padding since 192 is a multiple of four.
        QTest::newRow("bmp short of one row") << bmp.chopped(64 * 3) << QByteArray("bmp") << false;
    }
    // A QBuffer feeds the bytes to PictureIsComplete as a device, and QTEST compares its answer
    // with the "complete" column.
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
        // 256 KB hold the earlier file but not the new conversion.
        QTest::newRow("disk fills up during the write") << "size=256k";
        QTest::newRow("read-only work folder") << "ro,size=256k";
    }
    void workFolderNotWritable()
    {
        QFETCH(QString, options);
        const QString folder = testutils::freshFolder(QStringLiteral("tiny"));
        // Both rows mount the tmpfs writable so the earlier wallpaper can be written to it; the
        // read-only row remounts it afterwards.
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
        // 600 x 500 at three bytes a pixel is 900000 bytes, far over 256 KB.
        QVERIFY(WriteFile(path, Encoded(Quadrants(QSize(600, 500)), "JPEG")));
        const QString before = WinIniText();
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        QCOMPARE(WinIniText(), before);
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        // No partial conversion file stays on the full or read-only folder.
        QCOMPARE(FilesIn(folder), QStringList{QStringLiteral("earlier.~$~")});
    }

    // Archive sets: exactly the listed member is extracted (every path here has a blank, so
    // the command must quote them), converted, and nothing of it stays. Each member is a
    // picture of its own width, so the one shown tells which member was taken.
    void archiveMember_data()
    {
        QTest::addColumn<QStringList>("members");  // "\" between folders, as the archive keeps them
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("shownWidth");  // 0: nothing shown
        QTest::addColumn<QString>("caption");
        QTest::newRow("bmp member is renamed, converted, removed")
            << QStringList{"sea.BMP"} << "sea.BMP" << 100 << "sea";
        QTest::newRow("jpg member") << QStringList{"sky.jpg"} << "sky.jpg" << 100 << "sky";
        QTest::newRow("member not in the archive") << QStringList{"sea.BMP"} << "gone.bmp" << 0 << "";
        // Members differing only in case: the one named exactly as asked is taken, which the width
        // 101 of the second member shows.
        QTest::newRow("case variants: the lower-case one")
            << QStringList{"SEA.JPG", "sea.jpg"} << "sea.jpg" << 101 << "sea";
        QTest::newRow("case variants: the upper-case one")
            << QStringList{"SEA.JPG", "sea.jpg"} << "SEA.JPG" << 100 << "SEA";
        // The star and the question mark must match only themselves, not act as wildcards.
        QTest::newRow("a star is part of the name")
            << QStringList{"a.jpg", "*.jpg", "b.jpg"} << "*.jpg" << 101 << "*";
        QTest::newRow("a question mark is part of the name")
            << QStringList{"ab.jpg", "a?.jpg"} << "a?.jpg" << 101 << "a?";
        // asked dup.jpg takes the top-level member, second in the list, not the one in folder x or
        // the upper-case one.
        QTest::newRow("same name in a folder: the top one")
            << QStringList{"x\\dup.jpg", "dup.jpg", "DUP.JPG"} << "dup.jpg" << 101 << "dup";
        // Asked with a slash, the member stored with a backslash is found.
        QTest::newRow("same name in a folder: the folder's one")
            << QStringList{"dup.jpg", "x\\dup.jpg", "DUP.JPG"} << "x/dup.jpg" << 101 << "dup";
        QTest::newRow("quotes and blanks") << QStringList{"a \"b\" c.jpg"} << "a \"b\" c.jpg" << 100 << "a \"b\" c";
        // The path-caching desktops keep their files in the work folder under these names.
        QTest::newRow("named like a desktop file")
            << QStringList{"desktop-1.bmp"} << "desktop-1.bmp" << 100 << "desktop-1";
    }
    void archiveMember()
    {
        QFETCH(QStringList, members);
        QFETCH(QString, asked);
        QFETCH(int, shownWidth);
        QFETCH(QString, caption);
        // The library path is set and the instance reset before Instance is asked, so the check
        // below sees the library from the test's bin folder.
        sources::ArchiveLibrary::SetLibraryFileForTesting(testutils::binDir() + QStringLiteral("/libunlha32.so"));
        sources::ArchiveLibrary::ResetForTesting();
        QVERIFY(sources::ArchiveLibrary::Instance().IsReady());
        // Both folders have a blank in their names, as does the archive's.
        const QString setFolder = testutils::freshFolder(QStringLiteral("pics with blank"));
        m_state.WorkFolder = testutils::freshFolder(QStringLiteral("work with blank"));
        m_state.SetIsArchive = true;
        m_state.SetFolder = setFolder;
        m_state.SetArchiveName = QStringLiteral("set 1.lzh");
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        for (qsizetype i = 0; i < members.size(); ++i) {
            // Member i is 100 + i pixels wide, so the width of the conversion tells which member
            // was taken.
            const QImage picture = Quadrants(QSize(100 + int(i), 50));
            // Names ending in BMP, in any case, are stored as BMP, the rest as JPEG.
            entries.emplace_back(members[i].toUtf8(), members[i].endsWith(QLatin1String("BMP"), Qt::CaseInsensitive)
                                                          ? Encoded(picture, "BMP")
                                                          : Encoded(picture, "JPEG"));
        }
        QVERIFY(WriteFile(setFolder + m_state.SetArchiveName, StoredLha(entries)));
        SetEarlierWallpaper();
        const QByteArray desktopFile("a file of the desktop");
        // A file named like a desktop's own, which must survive with its bytes.
        QVERIFY(WriteFile(m_state.WorkFolder + QStringLiteral("desktop-1.bmp"), desktopFile));
        const QString before = WinIniText();

        Listener listener;
        // The member is asked for as if it were a file in the set's folder.
        WallpaperEngine(m_state, listener).SetWallpaper(setFolder + asked, FitOptionsSetting());

        QStringList left = FilesIn(m_state.WorkFolder);
        // The private folder may stay but must be empty.
        left.removeAll(QStringLiteral(".members-wallpaper"));  // the private folder, empty
        QCOMPARE(QDir(m_state.WorkFolder + QStringLiteral(".members-wallpaper"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QFile desktop(m_state.WorkFolder + QStringLiteral("desktop-1.bmp"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        QCOMPARE(desktop.readAll(), desktopFile);
        // An unknown member leaves the profile, the listener and the earlier file untouched.
        if (shownWidth == 0) {
            QCOMPARE(WinIniText(), before);
            QCOMPARE(listener.shown, 0);
            QCOMPARE(left, (QStringList{QStringLiteral("desktop-1.bmp"), QStringLiteral("earlier.~$~")}));
            return;
        }
        // Only the conversion file is new: the extracted (or renamed) member is gone.
        const QString conversion = caption + QStringLiteral(".~$~");
        QStringList expected{QStringLiteral("desktop-1.bmp"), conversion};
        // Both lists are sorted the same way, so the order of the directory listing does not
        // matter.
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        QCOMPARE(RecordedWallpaper(), m_state.WorkFolder + conversion);
        // shownWidth x 50 identifies the member taken.
        QCOMPARE(QImage(m_state.WorkFolder + conversion, "BMP").size(), QSize(shownWidth, 50));
        QCOMPARE(listener.caption, caption);
    }

    // The program copies a change's pictures out of the set first (a set's folder may stop
    // answering): the copies are shown as files, also for an archive set, and fitted again
    // to new monitors from the copies, never from the set.
    void copiesOutOfTheSetNeverReadTheSet()
    {
        // The set is an archive that does not exist, so any read of the set fails.
        m_state.SetIsArchive = true;
        m_state.SetFolder = m_pics;
        m_state.SetArchiveName = QStringLiteral("gone.lzh"); // no such archive
        const QString copies = testutils::freshFolder(QStringLiteral("copies"));
        QVERIFY(WriteFile(copies + QStringLiteral("sea.jpg"), Encoded(Quadrants(QSize(100, 50)), "JPEG")));

        Listener listener;
        WallpaperEngine engine(m_state, listener);
        engine.SetCopiedWallpapers({copies + QStringLiteral("sea.jpg")}, FitOptionsSetting());
        QCOMPARE(listener.shown, 1);
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QCOMPARE(RecordedWallpaper(), m_state.WorkFolder + QStringLiteral("sea.~$~"));
        // The conversion file is removed, so only the copy can bring it back.
        QVERIFY(QFile::remove(m_state.WorkFolder + QStringLiteral("sea.~$~")));

        // Refitting shows the picture again and writes the conversion anew from the copy.
        engine.Refit(FitOptionsSetting(), true);
        QCOMPARE(listener.shown, 2);
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QVERIFY(QFileInfo(m_state.WorkFolder + QStringLiteral("sea.~$~")).isFile());
    }

    // The data folder removed while the program runs: the next change makes it again.
    void workFolderRemovedMeanwhile()
    {
        // The whole work folder is gone before the apply.
        QVERIFY(QDir(m_state.WorkFolder).removeRecursively());
        const QString path = m_pics + QStringLiteral("sea.jpg");
        QVERIFY(WriteFile(path, Encoded(Quadrants(QSize(40, 30)), "JPEG")));
        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QCOMPARE(RecordedWallpaper(), m_state.WorkFolder + QStringLiteral("sea.~$~"));
        // Every permission bit of group and others.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The recreated folder has none of these bits, so only its owner may use it.
        QCOMPARE(QFile(m_state.WorkFolder).permissions() & others, QFileDevice::Permissions());
    }

    // A full disk under the profile and the work folder: the profile, the earlier conversion
    // file and the label stay as they were, whatever is applied.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bmp used in place (only the profile is written)")
            << "sea.bmp" << Encoded(Quadrants(QSize(40, 30)), "BMP");
        QTest::newRow("small jpeg (conversion file and profile)")
            << "sea.jpg" << Encoded(Quadrants(QSize(40, 30)), "JPEG");
    }
    void fullDisk()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // The tmpfs goes over platform::WorkFolder itself, not a fresh test folder.
        const QString folder = platform::WorkFolder();
        if (!Mount(folder, QStringLiteral("size=256k")))
            QSKIP("mounting a tmpfs is not permitted here");
        m_state.WorkFolder = folder;
        SetEarlierWallpaper();
        const QString before = WinIniText();
        // The profile must exist before the disk fills, so its unchanged text means something.
        QVERIFY(!before.isEmpty());
        QFile earlier(folder + QStringLiteral("earlier.~$~"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray earlierBytes = earlier.readAll();
        earlier.close();
        // Fill every block that is left.
        QFile filler(folder + QStringLiteral("filler"));
        // Unbuffered, so each write reaches the file system and a short write shows at once that
        // the disk is full.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // Ends at the first write that stores less than a whole block.
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        const QString path = m_pics + name;
        QVERIFY(WriteFile(path, bytes));

        Listener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());

        QCOMPARE(WinIniText(), before);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), earlierBytes);
        QCOMPARE(listener.shown, 0);
        QCOMPARE(listener.timer, 1);
        // Only the filler is added; no temporary file stays.
        QCOMPARE(FilesIn(folder), (QStringList{QStringLiteral("earlier.~$~"), QStringLiteral("filler")}));
    }

    // A name with a line break would break the profile's line format.
    void lineBreakIsNeverRecorded()
    {
        SetEarlierWallpaper();
        const QString before = WinIniText();
        // A path with a line break could add a second Wallpaper= line, so it is refused and the
        // profile is not rewritten.
        QVERIFY(!platform::RecordWallpaper(m_pics + QStringLiteral("a\nWallpaper=b.bmp")));
        // A carriage return alone is refused too.
        QVERIFY(!platform::RecordWallpaper(m_pics + QStringLiteral("a\rb.bmp")));
        QCOMPARE(WinIniText(), before);
    }

    // The decoder's M/8 scale: the smallest M whose band still covers the screen.
    void jpegScale_data()
    {
        QTest::addColumn<QSize>("band");
        QTest::addColumn<QSize>("destination");
        QTest::addColumn<int>("eighths");
        // 2/8 gives 1500 x 1000, short of 1920 x 1080 in both directions; 3/8 gives 2250 x 1500.
        QTest::newRow("6000 x 4000 to 1920 x 1080: 3/8 gives 2250 x 1500") << QSize(6000, 4000) << QSize(1920, 1080) << 3;
        // 2/8 of 8000 x 4000 is exactly 2000 x 1000, so a quarter is enough.
        QTest::newRow("exactly a quarter") << QSize(8000, 4000) << QSize(2000, 1000) << 2;
        // 2001 needs more than the quarter's 2000 columns, so 3/8.
        QTest::newRow("one pixel over a quarter") << QSize(8000, 4000) << QSize(2001, 1000) << 3;
        QTest::newRow("an eighth") << QSize(8000, 6000) << QSize(1000, 750) << 1;
        // 1/8 is the smallest scale, even when it is far larger than needed.
        QTest::newRow("below an eighth") << QSize(8000, 6000) << QSize(100, 75) << 1;
        // The width needs only 1/8 (500 of 4000) but the height 3/8 (1500 of 4000); the larger
        // wins.
        QTest::newRow("the taller axis decides") << QSize(4000, 4000) << QSize(500, 1500) << 3;
        // Equal sizes need the full 8/8.
        QTest::newRow("same size") << QSize(1920, 1080) << QSize(1920, 1080) << 8;
        // 4/8 gives 1778 x 1000, short in both directions; 5/8 gives 2222.5 x 1250.
        QTest::newRow("band of a cover fit") << QSize(3556, 2000) << QSize(1920, 1080) << 5;
    }
    void jpegScale()
    {
        QFETCH(QSize, band);
        QFETCH(QSize, destination);
        QTEST(JpegScaleEighths(band, destination), "eighths");
    }

    // What an interrupted run left in the work folder goes at the next start; nothing else.
    void leftoversAreRemoved()
    {
        const QString work = m_state.WorkFolder;
        // The two dot-prefixed .tmp names must go; the others, unlha-1.tmp without a dot and the
        // desktop's file included, must stay.
        for (const char *name : {".unlha-0123abcd.tmp", ".vorelt-89abcdef.tmp", "keep.jpg",
                                 "sea.~$~", ".hidden", "desktop-3.bmp", "unlha-1.tmp"})
            QVERIFY(WriteFile(work + QLatin1String(name), "x"));
        QVERIFY(QDir().mkpath(work + QStringLiteral(".members-wallpaper")));
        // A file inside the private folder, which goes with it.
        QVERIFY(WriteFile(work + QStringLiteral(".members-wallpaper/sea.jpg"), "x"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("folder")));
        sources::RemoveLeftovers(work);
        // The private folder is gone with its content; the plain folder stays.
        QCOMPARE(FilesIn(work), (QStringList{".hidden", "desktop-3.bmp", "folder", "keep.jpg",
                                             "sea.~$~", "unlha-1.tmp"}));
    }
};

// With Qt GUI in use QTEST_MAIN creates a QGuiApplication, which primaryScreen in initTestCase
// needs.
QTEST_MAIN(TestWallpaper)
#include "test_wallpaper.moc"
