// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "engine/fit.h"
#include "engine/jpegband.h"
#include "engine/wallpaperdecode.h"
#include "jpegfixtures.h"
#include "picturecompare.h"

using jpegfixtures::Options;
using picturecompare::ChannelDifference;
using picturecompare::Psnr;

// Checks the band decoder against Qt's own JPEG reader, using fixtures encoded by jpegfixtures and
// written into a temporary folder. Each test writes its bytes through Write, then Band opens the
// file with a fresh JpegBandDecoder and decodes one rectangle to a target size. Pixel checks
// decode the whole picture at a scale of m/8, so the band and the whole picture share one pixel
// grid. The fit test instead runs the full wallpaper path through ComputeFit and
// DecodeWallpaperPicture and scores it by PSNR. The decode limits must be installed in
// initTestCase before anything decodes.
Q_DECLARE_METATYPE(JpegBandDecoder::Status)

class TestJpegBand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the full path under the temporary folder. A failed open or a short write aborts the
    // whole run through qFatal rather than failing one row. Rows reuse the same names, so each
    // write replaces the file of the row before.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Decodes `band` to `target` from a file; null when refused or not handled.
    static QImage Band(const QString &path, QRect band, QSize target, QRectF *source = nullptr)
    {
        QFile file(path);
        JpegBandDecoder decoder;
        // Open separates Refused from NotHandled, but both come back here as a null image, so
        // callers can only tell accepted from not accepted.
        if (!file.open(QIODevice::ReadOnly) || decoder.Open(file) != JpegBandDecoder::Status::Ok)
            return {};
        // DecodeBand always writes a source rectangle, so a caller that does not ask for it gets
        // this local to write into.
        QRectF ignored;
        return decoder.DecodeBand(band, target, source ? source : &ignored);
    }

private Q_SLOTS:
    // As main does, before anything decodes.
    void initTestCase() { InstallDecodeLimits(); }

    // Every pixel of the band, first and last rows and columns included, is the pixel of the
    // whole picture decoded at the same scale by Qt's reader.
    void bandMatchesWholePicture_data()
    {
        // m is the row's scale in eighths, and the band's source rectangle must come out at
        // exactly that scale. For example, the 347 rows of the cover band at 3/8 make 130.125 rows
        // of the decoded grid.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("subsampled");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QRect>("band");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("m");
        const QSize size(640, 480);
        QTest::newRow("whole 4:2:0") << size << true << false << false << QRect(0, 0, 640, 480)
                                     << QSize(640, 480) << 8;
        QTest::newRow("cover band 3/8 4:2:0") << size << true << false << false
                                              << QRect(0, 67, 640, 347) << QSize(240, 130) << 3;
        QTest::newRow("top left corner 4:4:4") << size << false << false << false
                                               << QRect(0, 0, 203, 155) << QSize(100, 70) << 4;
        QTest::newRow("bottom right corner 4:2:0") << size << true << false << false
                                                   << QRect(437, 301, 203, 179) << QSize(203, 179) << 8;
        QTest::newRow("odd offsets progressive 4:2:0") << size << true << true << false
                                                       << QRect(101, 53, 333, 211) << QSize(111, 70) << 3;
        QTest::newRow("bottom band progressive 4:4:4") << size << false << true << false
                                                       << QRect(0, 250, 640, 230) << QSize(320, 115) << 4;
        QTest::newRow("side band grey") << size << false << false << true
                                        << QRect(500, 0, 140, 480) << QSize(35, 120) << 2;
        // At 1/8, the 1024 x 512 picture decodes to 128 x 64, and the 400 columns of the band
        // become the 50 of the target.
        QTest::newRow("column band 1/8") << QSize(1024, 512) << true << false << false
                                         << QRect(200, 0, 400, 512) << QSize(50, 64) << 1;
    }
    void bandMatchesWholePicture()
    {
        QFETCH(QSize, size);
        QFETCH(bool, subsampled);
        QFETCH(bool, progressive);
        QFETCH(bool, grey);
        QFETCH(QRect, band);
        QFETCH(QSize, target);
        QFETCH(int, m);
        Options options;
        options.subsampled = subsampled;
        options.progressive = progressive;
        options.grey = grey;
        const QString path = Write(QStringLiteral("band.jpg"),
                                   jpegfixtures::Encode(size.width(), size.height(), options,
                                                        jpegfixtures::Grid));
        QImageReader reader(path);
        // QSize divided by a number rounds each side, so 640 x 480 with m = 3 gives 240 x 180, the
        // grid the band is checked against.
        reader.setScaledSize(size * m / 8);
        const QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(whole.size(), size * m / 8);

        QRectF source;
        const QImage part = Band(path, band, target, &source);
        QVERIFY(!part.isNull());
        QCOMPARE(part.format(), QImage::Format_RGB32);
        const double s = m / 8.0;
        // The source rectangle is where the band lies inside the part. With band.x = 101 at 3/8,
        // the band starts at 37.875 in the grid, so a part whose first column is grid column 37
        // reports source.x = 0.875, and dx is 37.
        QCOMPARE(source.size(), QSizeF(band.size()) * s);
        // The part's origin lies a whole number of pixels into the picture.
        const double dx = band.x() * s - source.x(), dy = band.y() * s - source.y();
        QCOMPARE(dx, std::round(dx));
        QCOMPARE(dy, std::round(dy));
        // Rounding left and top down and right and bottom up checks every grid pixel the band
        // touches even partly. For example, columns 101 to 434 at 3/8 span 37.875 to 162.75, so
        // columns 37 through 162 are checked.
        const int left = int(std::floor(band.x() * s)), top = int(std::floor(band.y() * s));
        const int right = int(std::ceil((band.x() + band.width()) * s));
        const int bottom = int(std::ceil((band.y() + band.height()) * s));
        // The part must hold every pixel that is checked, so that the loop below never reads
        // outside it.
        QVERIFY(left - int(dx) >= 0 && top - int(dy) >= 0);
        QVERIFY(right - int(dx) <= part.width() && bottom - int(dy) <= part.height());
        int worst = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                // int(dx) is exact because dx was just shown to be a whole number.
                const QRgb p = part.pixel(x - int(dx), y - int(dy));
                QCOMPARE(qAlpha(p), 255);
                worst = std::max(worst, ChannelDifference(p, whole.pixel(x, y)));
            }
        // A difference of up to 2 in any channel still counts as the same pixel.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }

    // The fitted wallpaper of each fit mode is the whole picture decoded at its own size
    // and fitted by one smooth scaling, within the difference two resamplings make.
    void fitModesMatchTheWholePictureFitted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("progressive");
        const QSize screen(320, 240);
        QTest::newRow("cover, wide picture") << QSize(1200, 600) << screen << true << 1 << false;
        QTest::newRow("cover, tall picture") << QSize(600, 1200) << screen << true << 1 << false;
        QTest::newRow("cover, progressive") << QSize(1000, 700) << screen << true << 1 << true;
        QTest::newRow("whole picture, wide") << QSize(1200, 600) << screen << true << 0 << false;
        QTest::newRow("whole picture, tall") << QSize(600, 1200) << screen << true << 0 << false;
        QTest::newRow("stretched") << QSize(1000, 300) << screen << false << 0 << false;
        QTest::newRow("cover, enlarged") << QSize(200, 160) << screen << true << 1 << false;
        // The cover scale here is 320/365, about 0.877, just above 7/8.
        QTest::newRow("cover, 7/8") << QSize(365, 275) << screen << true << 1 << false;
    }
    void fitModesMatchTheWholePictureFitted()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, screen);
        QFETCH(bool, proportional);
        QFETCH(int, mode);
        QFETCH(bool, progressive);
        Options options;
        options.progressive = progressive;
        const QString path = Write(QStringLiteral("fit.jpg"),
                                   jpegfixtures::Encode(size.width(), size.height(), options,
                                                        [size](int x, int y) { return jpegfixtures::Photo(x, y, size); }));
        // mode 0 gives WholePicture and any other value, here only 1, gives Cover; the stretched
        // row turns the proportional fit off.
        const FitResult fit = ComputeFit(size, screen, proportional, mode == 0 ? FitMode::WholePicture : FitMode::Cover);
        // The reference is Qt's full-size decode, fitted in one step by DrawFit.
        const QImage expected = DrawFit(QImage(path).convertToFormat(QImage::Format_RGB32), fit);

        WallpaperPicture picture;
        QVERIFY(picture.Open(path));
        const QImage fitted = DecodeWallpaperPicture(picture, fit);
        QCOMPARE(fitted.size(), fit.destination);
        const double psnr = Psnr(fitted, expected);
        // 30 dB is the lowest PSNR accepted; the actual value is logged so the margin shows in the
        // test output.
        QVERIFY2(psnr >= 30, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        qInfo("PSNR %.1f dB", psnr);
    }

    // A picture counts when every scanline decodes from the file's own data, with or
    // without the end marker; data that runs out before the last scanline is refused, also
    // when the band shown ends above the missing rows.
    void completeness_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("endMarker");
        QTest::addColumn<double>("keep"); // share of the file kept, 1 = all
        QTest::addColumn<QRect>("band");
        QTest::addColumn<bool>("accepted");
        const QRect whole(0, 0, 400, 300), top(0, 0, 400, 60), middle(0, 100, 400, 100);
        QTest::newRow("complete") << false << true << 1.0 << whole << true;
        QTest::newRow("complete, top band") << false << true << 1.0 << top << true;
        QTest::newRow("no end marker") << false << false << 1.0 << whole << true;
        QTest::newRow("no end marker, top band") << false << false << 1.0 << top << true;
        QTest::newRow("cut in half") << false << true << 0.5 << whole << false;
        QTest::newRow("cut in half, top band") << false << true << 0.5 << top << false;
        QTest::newRow("cut in half, middle band") << false << true << 0.5 << middle << false;
        QTest::newRow("cut near the end, top band") << false << true << 0.95 << top << false;
        QTest::newRow("progressive complete") << true << true << 1.0 << top << true;
        QTest::newRow("progressive cut in half") << true << true << 0.5 << top << false;
        QTest::newRow("progressive without end marker") << true << false << 1.0 << whole << false;
    }
    void completeness()
    {
        QFETCH(bool, progressive);
        QFETCH(bool, endMarker);
        QFETCH(double, keep);
        QFETCH(QRect, band);
        QFETCH(bool, accepted);
        Options options;
        options.progressive = progressive;
        options.endMarker = endMarker;
        QByteArray bytes = jpegfixtures::Encode(400, 300, options, jpegfixtures::Grid);
        // The cast truncates toward zero, so keep = 1.0 leaves the file whole, and 0.5 keeps the
        // first half of its bytes.
        bytes.truncate(qsizetype(bytes.size() * keep));
        const QString path = Write(QStringLiteral("cut.jpg"), bytes);
        // The target is the band's own size, so no scaling takes part. The progressive rows expect
        // a refusal when the end marker is missing, unlike the baseline rows.
        QCOMPARE(!Band(path, band, band.size()).isNull(), accepted);
    }

    // The resolution the file states reaches the BMP header as Qt's reader gives it.
    void resolutionAsQtReadsIt_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("density");
        QTest::newRow("300 dpi") << 1 << 300;
        QTest::newRow("72 dpi") << 1 << 72;
        QTest::newRow("40 per cm") << 2 << 40;
        QTest::newRow("no unit") << 0 << 1;
    }
    void resolutionAsQtReadsIt()
    {
        QFETCH(int, unit);
        QFETCH(int, density);
        Options options;
        options.densityUnit = unit;
        options.density = density;
        const QString path = Write(QStringLiteral("dpi.jpg"),
                                   jpegfixtures::Encode(64, 48, options, jpegfixtures::Grid));
        const QImage expected = QImageReader(path).read();
        const QImage part = Band(path, QRect(0, 0, 64, 48), QSize(64, 48));
        QCOMPARE(part.dotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(part.dotsPerMeterY(), expected.dotsPerMeterY());
    }

    void garbageAfterTheEndCounts()
    {
        QByteArray bytes = jpegfixtures::Encode(400, 300, Options(), jpegfixtures::Grid);
        // 5000 bytes follow the encoded data, and a band of the top 30 rows must still decode.
        bytes.append(QByteArray(5000, 'x'));
        const QString path = Write(QStringLiteral("trailing.jpg"), bytes);
        QVERIFY(!Band(path, QRect(0, 0, 400, 30), QSize(400, 30)).isNull());
    }

    // A PNG and a CMYK JPEG must come back as NotHandled, while a ten-byte file that ends after
    // its header must come back as Refused.
    void otherInputIsLeftToOtherDecoders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<JpegBandDecoder::Status>("status");
        QTest::newRow("png") << "png" << JpegBandDecoder::Status::NotHandled;
        QTest::newRow("cmyk jpeg") << "cmyk" << JpegBandDecoder::Status::NotHandled;
        QTest::newRow("header only") << "header" << JpegBandDecoder::Status::Refused;
    }
    void otherInputIsLeftToOtherDecoders()
    {
        QFETCH(QString, kind);
        QFETCH(JpegBandDecoder::Status, status);
        // The PNG is saved by Qt under the bare kind name, and the other kinds go through Write;
        // both land at this same path.
        QString path = m_dir.filePath(kind);
        if (kind == QLatin1String("png")) {
            QImage(10, 10, QImage::Format_RGB32).save(path, "PNG");
        } else if (kind == QLatin1String("cmyk")) {
            Options options;
            options.cmyk = true;
            Write(kind, jpegfixtures::Encode(40, 30, options, jpegfixtures::Grid));
        } else if (kind == QLatin1String("header")) {
            Write(kind, QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        JpegBandDecoder decoder;
        QCOMPARE(decoder.Open(file), status);
    }

    // The pixels a band needs count against the limit, not the picture's.
    void allocationLimit_data()
    {
        QTest::addColumn<QRect>("band");
        QTest::addColumn<bool>("accepted");
        // 8200 x 8200 x 4 bytes = 269 MB, above 256 MB; a sixth of the rows is 45 MB.
        QTest::newRow("whole picture") << QRect(0, 0, 8200, 8200) << false;
        QTest::newRow("a band of it") << QRect(0, 3000, 8200, 1400) << true;
    }
    void allocationLimit()
    {
        QFETCH(QRect, band);
        QFETCH(bool, accepted);
        // The static path makes the 8200 x 8200 fixture encode once and serve both rows; m_dir
        // lives as long as the test object, so the file stays on disk between rows.
        static QString path;
        if (path.isEmpty()) {
            Options options;
            options.grey = true;
            path = Write(QStringLiteral("large.jpg"),
                         jpegfixtures::Encode(8200, 8200, options, [](int, int) { return qRgb(90, 90, 90); }));
        }
        const QImage part = Band(path, band, band.size());
        QCOMPARE(!part.isNull(), accepted);
        if (accepted)
            QCOMPARE(qGray(part.pixel(part.width() / 2, part.height() / 2)), 90);
    }
};


// A core application is enough, because nothing in these tests needs a GUI.
QTEST_GUILESS_MAIN(TestJpegBand)
#include "test_jpegband.moc"
