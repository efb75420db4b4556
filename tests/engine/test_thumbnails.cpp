// SPDX-License-Identifier: MIT
// Making and caching the browser's thumbnails: what ends up on disk for each case of the
// cache rules, what the thumbnail shows, archives, and the worker queue.
#include <algorithm>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "engine/thumbnailloader.h"
#include "engine/thumbnailpack.h"
#include "engine/thumbnailsize.h"
#include "engine/thumbnails.h"
#include "engine/wallpaperdecode.h"
#include "picturecompare.h"
#include "core/messages.h"
#include "sources/archivelibrary.h"
#include "sources/picturelist.h"
#include "testutils.h"
#include "unlha32/lhawriter.h"

namespace {

// A picture whose top half is `top` and bottom half `bottom`.
QImage twoColours(QSize size, QColor top, QColor bottom)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(top);
    for (int y = size.height() / 2; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, bottom.rgb());
    return image;
}

QString save(const QImage &image, const QString &path, const char *format)
{
    image.save(path, format);
    return path;
}

bool near(QRgb a, QColor b)
{
    return picturecompare::Near(a, b.rgb());
}

ThumbnailRequest folderRequest(const QString &folder, const QString &name, bool cacheOn)
{
    ThumbnailRequest request;
    request.folder = folder;
    request.name = name;
    request.cacheOn = cacheOn;
    request.workFolder = testutils::freshFolder(QStringLiteral("work"));
    return request;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A BMP header of width x height at 8 bits with RLE8 and nothing but the end-of-picture mark:
// a kilobyte that declares a quarter of a gigabyte of 32-bit pixels.
QByteArray rle8Declaring(int width, int height)
{
    QByteArray bytes("BM");
    auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    const quint32 offset = 14 + 40 + 256 * 4;
    put(offset + 2, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(quint32(width), 4);
    put(quint32(height), 4);
    put(1, 2);
    put(8, 2);
    put(1, 4); // RLE8
    put(2, 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    bytes.append(256 * 4, '\0');
    bytes.append("\x00\x01", 2);
    return bytes;
}

// The largest resident size this process has had, in kilobytes.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 1-bit BMP: the left half navy, the right half orange.
QString navyOrangeBmp(const QString &path, QSize size)
{
    QImage mono(size, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 128), qRgb(255, 165, 0)});
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            mono.setPixel(x, y, x < size.width() / 2 ? 0 : 1);
    mono.save(path, "BMP");
    return path;
}

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // As main does, before anything decodes.
    void initTestCase() { InstallDecodeLimits(); }

    // First of all, while this process's peak is still small: a file of a kilobyte that
    // declares 8192 x 8192 is refused before any of it is decoded, as a cache file (no
    // thumbnail is that large) and as a picture (its 32-bit copy for scaling alone reaches
    // the decode limit). The peak resident size shows what was allocated.
    void hostileDeclaredSizes()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("declared"));
        save(twoColours(QSize(160, 120), Qt::red, Qt::red), folder + "sea.jpg", "JPEG");
        const QByteArray hostile = rle8Declaring(8192, 8192);
        QVERIFY(hostile.size() < 1200);
        for (const QString &name : {QStringLiteral("sea.TMN"), QStringLiteral("huge.bmp")}) {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hostile) == hostile.size());
        }
        const long before = peakKilobytes();

        QVERIFY(ReadThumbnailCache(sources::ThumbnailCacheFile::ForPicture(folder + "sea.jpg")).isNull());
        LoadThumbnail(folderRequest(folder, "sea.jpg", true));
        QVERIFY(MakeThumbnail(folder + "huge.bmp").isNull());
        WallpaperPicture picture;
        QVERIFY(picture.Open(folder + "huge.bmp"));
        QCOMPARE(picture.Size(), QSize(8192, 8192));
        FitResult fit;
        fit.source = QRect(0, 0, 8192, 8192);
        fit.destination = QSize(1280, 1024);
        QVERIFY(DecodeWallpaperPicture(picture, fit).isNull());

        const long grown = peakKilobytes() - before;
        QVERIFY2(grown < 48 * 1024, qPrintable(QString("the peak grew by %1 kB").arg(grown)));
    }

    // Two-colour palette pictures keep their colours when fitted, larger or smaller, and in
    // their thumbnails: they are fitted in true colour.
    void onebitPicturesKeepTheirColours_data()
    {
        QTest::addColumn<QSize>("destination");
        QTest::newRow("enlarged") << QSize(300, 200);
        QTest::newRow("shrunk") << QSize(40, 30);
        QTest::newRow("stretched") << QSize(90, 20);
    }
    void onebitPicturesKeepTheirColours()
    {
        QFETCH(QSize, destination);
        const QString folder = testutils::freshFolder(QStringLiteral("onebit"));
        const QString path = navyOrangeBmp(folder + "flag.bmp", QSize(128, 96));
        QCOMPARE(int(uchar(fileBytes(path)[28])), 1);
        WallpaperPicture picture;
        QVERIFY(picture.Open(path));
        FitResult fit;
        fit.source = QRect(0, 0, 128, 96);
        fit.destination = destination;
        const QImage fitted = DecodeWallpaperPicture(picture, fit);
        QCOMPARE(fitted.size(), destination);
        const int y = destination.height() / 2;
        QVERIFY2(near(fitted.pixel(destination.width() / 4, y), QColor(0, 0, 128)),
                 qPrintable(QColor(fitted.pixel(destination.width() / 4, y)).name()));
        QVERIFY2(near(fitted.pixel(destination.width() * 3 / 4, y), QColor(255, 165, 0)),
                 qPrintable(QColor(fitted.pixel(destination.width() * 3 / 4, y)).name()));

        const QImage thumb = MakeThumbnail(path);
        QVERIFY(near(thumb.pixel(20, 30), QColor(0, 0, 128)));
        QVERIFY(near(thumb.pixel(60, 30), QColor(255, 165, 0)));
    }

    void cachePath_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("cache");
        QTest::newRow("jpg") << "/p/sunset.jpg" << "/p/sunset.TMN";
        QTest::newRow("two dots") << "/p/a.b.gif" << "/p/a.b.TMN";
        QTest::newRow("long extension") << "/p/x.jpeg" << "/p/x.TMN";
    }
    // A photograph-like thumbnail packs to a fraction of its pixels and comes back the same
    // size and within a few levels everywhere; bytes that are no packed thumbnail give null.
    void packedThumbnailRoundTrip()
    {
        QImage thumbnail(ThumbnailWidth, ThumbnailHeight, QImage::Format_RGB32);
        for (int y = 0; y < thumbnail.height(); ++y)
            for (int x = 0; x < thumbnail.width(); ++x) {
                const int grain = int((unsigned(x * 7919 + y * 104729) * 2654435761u) >> 29);
                thumbnail.setPixel(x, y, qRgb(x * 3 + grain, y * 4 + grain, 255 - x - y));
            }
        const QByteArray packed = PackThumbnail(thumbnail);
        QVERIFY(!packed.isEmpty());
        QVERIFY2(packed.size() < ThumbnailWidth * ThumbnailHeight, qPrintable(QString::number(packed.size())));
        const QImage back = UnpackThumbnail(packed);
        QCOMPARE(back.size(), thumbnail.size());
        int worst = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb a = thumbnail.pixel(x, y), b = back.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 12, qPrintable(QString::number(worst)));

        QVERIFY(PackThumbnail(QImage()).isEmpty());
        QVERIFY(UnpackThumbnail(QByteArray()).isNull());
        QVERIFY(UnpackThumbnail(QByteArray("not a thumbnail at all")).isNull());
    }

    void cachePath()
    {
        QFETCH(QString, picture);
        QTEST(ThumbnailCachePath(picture), "cache");
    }

    // The whole picture fills 80 x 60, proportions not kept: a tall picture's halves become
    // the thumbnail's upper and lower halves, right to the corners.
    void wholePictureStretched_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("tall BMP") << QSize(40, 300) << QByteArray("BMP");
        QTest::newRow("wide PNG") << QSize(400, 20) << QByteArray("PNG");
        QTest::newRow("large JPEG, reduced decode") << QSize(2400, 1600) << QByteArray("JPEG");
    }
    void wholePictureStretched()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        const QString folder = testutils::freshFolder(QStringLiteral("stretch"));
        // A name whose suffix says nothing: the format comes from the content.
        const QString path = save(twoColours(size, Qt::red, Qt::blue), folder + "p.pic", format);
        const QImage thumb = MakeThumbnail(path);
        QCOMPARE(thumb.size(), QSize(80, 60));
        QVERIFY(near(thumb.pixel(0, 0), Qt::red));
        QVERIFY(near(thumb.pixel(79, 20), Qt::red));
        QVERIFY(near(thumb.pixel(0, 59), Qt::blue));
        QVERIFY(near(thumb.pixel(79, 40), Qt::blue));
    }

    void unreadablePictures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("not a picture at all");
        QTest::newRow("empty") << QByteArray();
        QImage image = twoColours(QSize(64, 64), Qt::red, Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        QTest::newRow("JPEG cut in half") << jpeg.left(jpeg.size() / 2);
    }
    // Cache on, and even an old empty cache file: nothing stays behind.
    void unreadablePictures()
    {
        QFETCH(QByteArray, content);
        const QString folder = testutils::freshFolder(QStringLiteral("bad"));
        QFile file(folder + "bad.jpg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QFile empty(folder + "bad.TMN");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const ThumbnailRequest request = folderRequest(folder, "bad.jpg", true);
        QVERIFY(LoadThumbnail(request).isNull());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.jpg"});
        QCOMPARE(testutils::filesBelow(request.workFolder),
                 QStringList{});
    }

    void cacheRules_data()
    {
        QTest::addColumn<bool>("cacheOn");
        QTest::addColumn<QString>("existing"); // "", "empty", "blue", "garbage"
        QTest::addColumn<QString>("shows");    // "red" (made), "blue" (cache), "" (empty)
        QTest::addColumn<QString>("afterwards"); // "red", "blue", "garbage", "" (no file)
        QTest::newRow("on, none: made and written") << true << "" << "red" << "red";
        QTest::newRow("on, empty file: made again") << true << "empty" << "red" << "red";
        QTest::newRow("on, usable: read, not rewritten") << true << "blue" << "blue" << "blue";
        QTest::newRow("on, unreadable: empty, kept") << true << "garbage" << "" << "garbage";
        QTest::newRow("off, none: nothing written") << false << "" << "red" << "";
        QTest::newRow("off, usable: deleted, made") << false << "blue" << "red" << "";
        QTest::newRow("off, empty: deleted") << false << "empty" << "red" << "";
    }
    void cacheRules()
    {
        QFETCH(bool, cacheOn);
        QFETCH(QString, existing);
        QFETCH(QString, shows);
        QFETCH(QString, afterwards);
        const QString folder = testutils::freshFolder(QStringLiteral("rules"));
        save(twoColours(QSize(160, 120), Qt::red, Qt::red), folder + "sea.jpg", "JPEG");
        const QString cache = folder + "sea.TMN";
        QByteArray before;
        if (existing == "empty") {
            QFile f(cache);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (existing == "blue") {
            save(twoColours(QSize(80, 60), Qt::blue, Qt::blue), cache, "BMP");
        } else if (existing == "garbage") {
            QFile f(cache);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("garbage, not a picture");
        }
        before = fileBytes(cache);

        const QImage thumb = LoadThumbnail(folderRequest(folder, "sea.jpg", cacheOn));
        if (shows.isEmpty())
            QVERIFY(thumb.isNull());
        else
            QVERIFY(near(thumb.pixel(40, 30), shows == "red" ? QColor(Qt::red) : QColor(Qt::blue)));

        if (afterwards.isEmpty()) {
            QVERIFY(!QFile::exists(cache));
        } else if (afterwards == "garbage" || existing == "blue") {
            QCOMPARE(fileBytes(cache), before);
        } else {
            // A 24-bit BMP of 80 x 60 with the thumbnail in it.
            const QByteArray bytes = fileBytes(cache);
            QVERIFY(bytes.startsWith("BM"));
            QCOMPARE(int(uchar(bytes[28]) | uchar(bytes[29]) << 8), 24);
            const QImage written(cache, "BMP");
            QCOMPARE(written.size(), QSize(80, 60));
            QVERIFY(near(written.pixel(40, 30), Qt::red));
        }
        // No temporary file of the write stays next to the pictures.
        QStringList expected{"sea.jpg"};
        if (QFile::exists(cache))
            expected << "sea.TMN";
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase), expected);
    }

    // A picture replaced by a newer one gets a new thumbnail: its old cache file is made again.
    void cacheOlderThanItsPicture()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("older"));
        save(twoColours(QSize(80, 60), Qt::blue, Qt::blue), folder + "sea.TMN", "BMP");
        save(twoColours(QSize(160, 120), Qt::red, Qt::red), folder + "sea.jpg", "JPEG");
        QFile cacheFile(folder + "sea.TMN");
        QVERIFY(cacheFile.open(QIODevice::ReadWrite));
        QVERIFY(cacheFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                      QFileDevice::FileModificationTime));
        cacheFile.close();
        const QImage thumb = LoadThumbnail(folderRequest(folder, "sea.jpg", true));
        QVERIFY(near(thumb.pixel(40, 30), Qt::red));
        QVERIFY(near(QImage(folder + "sea.TMN", "BMP").pixel(40, 30), Qt::red));
    }

    // Others who share the picture folder read its thumbnails too: a cache file made for them
    // blank would be the one file they cannot open. The umask still decides.
    void cacheFileReadableByOthers()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("shared"));
        save(twoColours(QSize(160, 120), Qt::red, Qt::blue), folder + "sea.jpg", "JPEG");
        const mode_t before = ::umask(022);
        const QImage thumb = LoadThumbnail(folderRequest(folder, "sea.jpg", true));
        ::umask(before);
        QVERIFY(!thumb.isNull());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder + "sea.TMN").constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
    }

    // A missing picture is not made and its cache file is left alone.
    void missingPictureLeavesCache()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("missing"));
        save(twoColours(QSize(80, 60), Qt::blue, Qt::blue), folder + "gone.TMN", "BMP");
        QVERIFY(LoadThumbnail(folderRequest(folder, "gone.jpg", true)).isNull());
        QVERIFY(LoadThumbnail(folderRequest(folder, "gone.jpg", false)).isNull());
        QVERIFY(QFile::exists(folder + "gone.TMN"));
    }

    // An archive member is extracted into the worker's folder, made, and deleted again.
    void archiveMember()
    {
        QVERIFY2(sources::ArchiveLibrary::Instance().IsReady(), "libunlha32 next to the test");
        const QString folder = testutils::freshFolder(QStringLiteral("archive"));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        twoColours(QSize(320, 240), Qt::red, Qt::blue).save(&buffer, "JPEG");
        QFile archive(folder + "Pics.lzh");
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(lhawriter::Archive({lhawriter::Entry("sea view.jpg", {}, jpeg, 1),
                                          lhawriter::Entry("broken.jpg", {}, "nothing", 1)}));
        archive.close();

        ThumbnailRequest request = folderRequest(folder, "sea view.jpg", true);
        request.isArchive = true;
        request.archiveName = "Pics.lzh";
        request.worker = 3;
        const QImage thumb = LoadThumbnail(request);
        QVERIFY(near(thumb.pixel(40, 10), Qt::red));
        QVERIFY(near(thumb.pixel(40, 50), Qt::blue));
        // The cache lies next to the archive, under the member's name.
        QVERIFY(QFile::exists(folder + "sea view.TMN"));

        request.name = "broken.jpg";
        QVERIFY(LoadThumbnail(request).isNull());
        request.name = "absent.jpg";
        QVERIFY(LoadThumbnail(request).isNull());
        QVERIFY(!QFile::exists(folder + "broken.TMN"));
        QVERIFY(!QFile::exists(folder + "absent.TMN"));
        QCOMPARE(testutils::filesBelow(request.workFolder),
                 QStringList{});
    }

    // Member names are whatever a downloaded archive says: a cache file of a member lies in
    // the set's folder under the member's base name, and nothing outside it is written or
    // deleted, whether the path climbs with "/" or with a level-2 folder of "\".
    void hostileMemberPaths()
    {
        QVERIFY2(sources::ArchiveLibrary::Instance().IsReady(), "libunlha32 next to the test");
        const QString root = testutils::freshFolder(QStringLiteral("hostile"));
        const QString folder = root + "a/b/set/";
        const QString outside = root + "outside/";
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        twoColours(QSize(64, 48), Qt::red, Qt::blue).save(&buffer, "JPEG");
        QFile archive(folder + "Evil.lzh");
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(lhawriter::Archive({lhawriter::Entry("../../../outside/trav.jpg", {}, jpeg, 0),
                                          lhawriter::Entry("deep.jpg", "..\\..\\..\\outside\\", jpeg, 2),
                                          lhawriter::Entry("sub/x.jpg", {}, jpeg, 1)}));
        archive.close();

        SharedState state;
        state.SetFolder = folder;
        state.SetPatterns = "*.jpg";
        state.SetIsArchive = true;
        state.SetArchiveName = "Evil.lzh";
        SilentMessages messages;
        BuildPictureList(state, 0, messages);
        QStringList members;
        for (const PictureEntry &entry : state.PictureList)
            members << entry.name;
        QCOMPARE(members.size(), 3);

        for (const QString &name : members) {
            ThumbnailRequest request = folderRequest(folder, name, true);
            request.isArchive = true;
            request.archiveName = "Evil.lzh";
            LoadThumbnail(request);
        }
        QCOMPARE(testutils::filesBelow(outside), QStringList());
        QStringList made = testutils::filesBelow(root + "a/");
        made.sort();
        QCOMPARE(made, (QStringList{"b/set/Evil.lzh", "b/set/deep.TMN", "b/set/trav.TMN",
                                    "b/set/x.TMN"}));

        // With the cache off, a user's own file that happens to carry a member's name stays.
        QFile user(outside + "trav.TMN");
        QVERIFY(user.open(QIODevice::WriteOnly) && user.write("mine") == 4);
        user.close();
        QFile userDeep(outside + "deep.TMN");
        QVERIFY(userDeep.open(QIODevice::WriteOnly) && userDeep.write("mine") == 4);
        userDeep.close();
        for (const QString &name : members) {
            ThumbnailRequest request = folderRequest(folder, name, false);
            request.isArchive = true;
            request.archiveName = "Evil.lzh";
            LoadThumbnail(request);
        }
        QCOMPARE(fileBytes(outside + "trav.TMN"), QByteArray("mine"));
        QCOMPARE(fileBytes(outside + "deep.TMN"), QByteArray("mine"));
        QCOMPARE(testutils::filesBelow(root + "a/"), QStringList{"b/set/Evil.lzh"});
    }

    // Jobs are taken first to last; dropping the queue stops after the pictures in hand.
    void loaderOrderAndCancel()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("loader"));
        std::vector<ThumbnailLoader::Job> jobs;
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
            save(twoColours(QSize(1600, 1200), Qt::green, Qt::green), folder + name, "BMP");
            jobs.push_back({i, folderRequest(folder, name, false)});
        }
        {
            ThumbnailLoader loader(1);
            QSignalSpy loaded(&loader, &ThumbnailLoader::Loaded);
            QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
            loader.Load(jobs);
            QVERIFY(finished.wait(20000));
            QCOMPARE(loaded.count(), 12);
            for (int i = 0; i < 12; ++i)
                QCOMPARE(loaded[i][0].toInt(), i);
            QVERIFY(!loader.Busy());
        }
        {
            ThumbnailLoader loader(2);
            QSignalSpy loaded(&loader, &ThumbnailLoader::Loaded);
            QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
            loader.Load(jobs);
            loader.Cancel();
            QVERIFY(finished.wait(20000));
            QVERIFY2(loaded.count() <= 2, qPrintable(QString::number(loaded.count())));
            QVERIFY(!loader.Pending(11));
        }
    }
};

QTEST_GUILESS_MAIN(TestThumbnails)
#include "test_thumbnails.moc"
