// SPDX-License-Identifier: MIT
// The fitted picture handed on strip by strip while the JPEG is decoded must be the picture
// the whole band decoded at once and drawn in one smooth scaling gives, whatever the sampling,
// scan order, decode scale and fit; damaged data and a taker that gives up end it cleanly.
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "engine/fit.h"
#include "engine/fittedstream.h"
#include "engine/jpegband.h"
#include "engine/wallpaperdecode.h"
#include "jpegfixtures.h"
#include "picturecompare.h"

using jpegfixtures::Options;
using picturecompare::ChannelDifference;

namespace {

struct Difference
{
    int inside = 0; // the largest channel difference anywhere
    int edges = 0;  // ...on the first and last row and column only
};

Difference Compare(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int c = ChannelDifference(a.pixel(x, y), b.pixel(x, y));
            d.inside = std::max(d.inside, c);
            if (x == 0 || y == 0 || x == a.width() - 1 || y == a.height() - 1)
                d.edges = std::max(d.edges, c);
        }
    return d;
}

// The fit of each kind of the table, or none (the picture at its own size).
std::optional<FitResult> FitOf(const QString &kind, QSize picture, QSize screen)
{
    if (kind == QLatin1String("none"))
        return std::nullopt;
    if (kind == QLatin1String("stretch"))
        return ComputeFit(picture, screen, false, FitMode::WholePicture);
    return ComputeFit(picture, screen, true,
                      kind == QLatin1String("cover") ? FitMode::Cover : FitMode::WholePicture);
}

// What a stream handed on, and whether the strips kept to their order.
struct Delivery
{
    bool started = false;
    bool delivered = false;
    int calls = 0;
    QImage picture; // the strips put together
    QString fault;  // the first strip out of order, of the wrong width or format
};

} // namespace

class TestFittedStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("picture.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Streams `fit` of the file; `stopAt` > 0 makes the taker say no at that call.
    static Delivery Stream(const QString &path, const std::optional<FitResult> &fit, int stopAt = 0)
    {
        Delivery result;
        QFile file(path);
        JpegBandDecoder jpeg;
        if (!file.open(QIODevice::ReadOnly) || jpeg.Open(file) != JpegBandDecoder::Status::Ok)
            return result;
        FittedJpegStream stream;
        result.started = stream.Start(jpeg, jpeg.PictureSize(), fit);
        if (!result.started)
            return result;
        const QSize size = stream.Size();
        result.picture = QImage(size, QImage::Format_RGB32);
        result.picture.fill(qRgb(255, 0, 255)); // a row never handed on shows
        int next = 0;
        const auto fault = [&result](const QString &text) {
            if (result.fault.isEmpty())
                result.fault = text;
        };
        result.delivered = stream.Deliver([&](int top, const QImage &strip) {
            ++result.calls;
            if (top != next)
                fault(QStringLiteral("strip at row %1, expected %2").arg(top).arg(next));
            if (strip.width() != size.width())
                fault(QStringLiteral("strip %1 pixels wide").arg(strip.width()));
            if (strip.height() <= 0 || top + strip.height() > size.height())
                fault(QStringLiteral("strip of rows %1..%2").arg(top).arg(top + strip.height()));
            if (strip.format() != QImage::Format_RGB32 && strip.format() != QImage::Format_ARGB32)
                fault(QStringLiteral("strip of format %1").arg(int(strip.format())));
            if (result.fault.isEmpty())
                for (int r = 0; r < strip.height(); ++r)
                    std::copy_n(strip.constScanLine(r), size.width() * 4,
                                result.picture.scanLine(top + r));
            next = top + strip.height();
            return result.calls != stopAt;
        });
        if (result.delivered && next != size.height())
            fault(QStringLiteral("rows handed on up to %1 of %2").arg(next).arg(size.height()));
        return result;
    }

    // The picture as the whole band decoded at once and fitted in one smooth scaling.
    static QImage Reference(const QString &path, const std::optional<FitResult> &fit)
    {
        QFile file(path);
        JpegBandDecoder jpeg;
        if (!file.open(QIODevice::ReadOnly) || jpeg.Open(file) != JpegBandDecoder::Status::Ok)
            return {};
        const QSize size = jpeg.PictureSize();
        QRectF source;
        if (!fit)
            return jpeg.DecodeBand(QRect(QPoint(0, 0), size), size, &source);
        const QImage band = jpeg.DecodeBand(fit->source, fit->destination, &source);
        return band.isNull() ? QImage() : DrawFit(band, source, fit->destination);
    }

private Q_SLOTS:
    void sameAsTheWholeBandFitted_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("sampling"); // 4:2:0, 4:4:4, progressive or grey
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<int>("eighths"); // the decode scale the case is meant to reach
        QTest::addColumn<bool>("copied"); // no scaling: the rows must be the decoded ones
        const QSize screen(320, 200);
        QTest::newRow("cover 1/8, 4:2:0") << QSize(2560, 1600) << "4:2:0" << screen << "cover" << 1 << false;
        QTest::newRow("cover 2/8, 4:4:4") << QSize(1280, 960) << "4:4:4" << screen << "cover" << 2 << false;
        QTest::newRow("cover 3/8, progressive") << QSize(1000, 700) << "progressive" << screen << "cover" << 3 << false;
        QTest::newRow("cover 4/8, grey") << QSize(700, 500) << "grey" << screen << "cover" << 4 << false;
        QTest::newRow("cover 5/8, 4:2:0") << QSize(600, 400) << "4:2:0" << screen << "cover" << 5 << false;
        QTest::newRow("stretch 6/8, 4:4:4") << QSize(1000, 300) << "4:4:4" << screen << "stretch" << 6 << false;
        // 277 rows: neither a multiple of 8 nor of 8 x 7/8.
        QTest::newRow("whole 7/8, odd height, 4:2:0") << QSize(367, 277) << "4:2:0" << QSize(320, 240) << "whole" << 7 << false;
        QTest::newRow("whole 2/8, tall, 4:2:0") << QSize(600, 1203) << "4:2:0" << screen << "whole" << 2 << false;
        QTest::newRow("whole 8/8, slight shrink, progressive") << QSize(330, 211) << "progressive" << screen << "whole" << 8 << false;
        // A photo's size on a full HD screen: 1500 band rows pass through the few blocks.
        QTest::newRow("photo 6000 x 3999, cover 3/8") << QSize(6000, 3999) << "4:2:0" << QSize(1920, 1080) << "cover" << 3 << false;
        QTest::newRow("panorama cover 4/8") << QSize(4000, 500) << "4:2:0" << screen << "cover" << 4 << false;
        QTest::newRow("panorama whole 1/8") << QSize(4000, 500) << "4:4:4" << screen << "whole" << 1 << false;
        // One fitted row, one fitted column.
        QTest::newRow("panorama to a single row") << QSize(4000, 7) << "4:2:0" << screen << "whole" << 2 << false;
        QTest::newRow("tower to a single column") << QSize(13, 4000) << "4:4:4" << screen << "whole" << 1 << false;
        QTest::newRow("enlarged, cover, 4:2:0") << QSize(200, 123) << "4:2:0" << screen << "cover" << 8 << false;
        QTest::newRow("enlarged, whole, grey") << QSize(150, 90) << "grey" << screen << "whole" << 8 << false;
        // Fitted but not scaled: a band of the screen's size is copied.
        QTest::newRow("screen's size, fitted") << QSize(320, 200) << "4:2:0" << screen << "cover" << 8 << true;
        QTest::newRow("cover cut sideways, not scaled") << QSize(417, 200) << "4:4:4" << screen << "cover" << 8 << true;
        QTest::newRow("cover cut top and bottom, not scaled, progressive") << QSize(320, 333) << "progressive" << screen << "cover" << 8 << true;
        QTest::newRow("no fit, 4:2:0, odd size") << QSize(333, 517) << "4:2:0" << screen << "none" << 8 << true;
        QTest::newRow("no fit, grey") << QSize(640, 130) << "grey" << screen << "none" << 8 << true;
    }
    void sameAsTheWholeBandFitted()
    {
        QFETCH(QSize, size);
        QFETCH(QString, sampling);
        QFETCH(QSize, screen);
        QFETCH(QString, fit);
        QFETCH(int, eighths);
        QFETCH(bool, copied);
        Options options;
        options.subsampled = sampling == QLatin1String("4:2:0");
        options.progressive = sampling == QLatin1String("progressive");
        options.grey = sampling == QLatin1String("grey");
        const QString path = Write(jpegfixtures::Encode(size.width(), size.height(), options,
                                                        jpegfixtures::Grid));
        const std::optional<FitResult> fitted = FitOf(fit, size, screen);
        if (fitted)
            QCOMPARE(JpegScaleEighths(fitted->source.size(), fitted->destination), eighths);

        const QImage expected = Reference(path, fitted);
        QVERIFY(!expected.isNull());
        QCOMPARE(expected.size(), fitted ? fitted->destination : size);
        const Delivery got = Stream(path, fitted);
        QVERIFY(got.started);
        QVERIFY(got.delivered);
        QVERIFY2(got.fault.isEmpty(), qPrintable(got.fault));
        QCOMPARE(got.picture.size(), expected.size());
        const Difference d = Compare(got.picture, expected);
        qInfo("%d strips, largest channel difference %d, on the edges %d", got.calls, d.inside, d.edges);
        if (copied) {
            QCOMPARE(d.inside, 0);
        } else {
            // Two smooth scalings of the same rows differ only in rounding.
            QVERIFY2(d.inside <= 2, qPrintable(QStringLiteral("difference %1").arg(d.inside)));
        }
        QVERIFY2(d.edges <= 2, qPrintable(QStringLiteral("difference on the edges %1").arg(d.edges)));
    }

    // The BMP header takes the resolution from here: the file's own when the picture is
    // shown as it is, a drawn picture's when it is fitted, as with the whole picture.
    void resolution_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<int>("unit");
        QTest::newRow("300 dpi, no fit") << "none" << 1;
        QTest::newRow("40 per cm, no fit") << "none" << 2;
        QTest::newRow("300 dpi, cover") << "cover" << 1;
        QTest::newRow("no unit, no fit") << "none" << 0;
    }
    void resolution()
    {
        QFETCH(QString, fit);
        QFETCH(int, unit);
        Options options;
        options.densityUnit = unit;
        options.density = unit == 1 ? 300 : 40;
        const QString path = Write(jpegfixtures::Encode(400, 300, options, jpegfixtures::Grid));
        const std::optional<FitResult> fitted = FitOf(fit, QSize(400, 300), QSize(320, 200));
        QImage expected = QImageReader(path).read();
        if (fitted)
            expected = DrawFit(expected, *fitted);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        JpegBandDecoder jpeg;
        QCOMPARE(jpeg.Open(file), JpegBandDecoder::Status::Ok);
        FittedJpegStream stream;
        QVERIFY(stream.Start(jpeg, jpeg.PictureSize(), fitted));
        QCOMPARE(stream.Size(), expected.size());
        QCOMPARE(stream.DotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(stream.DotsPerMeterY(), expected.dotsPerMeterY());
        QVERIFY(stream.Deliver([](int, const QImage &) { return true; }));
    }

    // Data missing or broken anywhere is never a success, also when every row of the band
    // was there and only rows below it are missing.
    void damagedPictureIsRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fit");
        const QSize wide(640, 400), tall(320, 960);
        for (const char *fit : {"none", "cover"}) {
            QTest::addRow("cut in half, %s", fit) << wide << false << "half" << fit;
            QTest::addRow("end marker in the middle, %s", fit) << wide << false << "marker" << fit;
            QTest::addRow("progressive cut in half, %s", fit) << wide << true << "half" << fit;
            QTest::addRow("cut before the last rows, %s", fit) << wide << false << "tail" << fit;
        }
        // The cover band is rows 380..579 of 960; the data ends near row 770.
        QTest::newRow("cut below the cover band") << tall << false << "tail" << "cover";
    }
    void damagedPictureIsRefused()
    {
        QFETCH(QSize, size);
        QFETCH(bool, progressive);
        QFETCH(QString, damage);
        QFETCH(QString, fit);
        Options options;
        options.progressive = progressive;
        QByteArray bytes = jpegfixtures::Encode(size.width(), size.height(), options, jpegfixtures::Grid);
        if (damage == QLatin1String("half"))
            bytes.truncate(bytes.size() / 2);
        else if (damage == QLatin1String("tail"))
            bytes.truncate(bytes.size() * 4 / 5);
        else
            bytes.replace(bytes.size() / 2, 2, QByteArray("\xff\xd9", 2));
        const QString path = Write(bytes);
        ::alarm(60); // a hang ends the test instead of blocking the suite
        const Delivery got = Stream(path, FitOf(fit, size, QSize(320, 200)));
        ::alarm(0);
        QVERIFY2(!(got.started && got.delivered), "a damaged picture was delivered whole");
        QVERIFY2(got.fault.isEmpty(), qPrintable(got.fault));
    }

    // A taker that says no is not called again, and the stream ends without the rest.
    void takerStopsTheStream_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<int>("stopAt");
        for (const char *fit : {"none", "cover"})
            for (int stopAt : {1, 3}) // the first strip; one while the worker is still busy
                QTest::addRow("%s, no at call %d", fit, stopAt) << fit << stopAt;
    }
    void takerStopsTheStream()
    {
        QFETCH(QString, fit);
        QFETCH(int, stopAt);
        const QSize size(1200, 1600);
        const QString path = Write(jpegfixtures::Encode(size.width(), size.height(), Options(),
                                                        jpegfixtures::Grid));
        ::alarm(60);
        const Delivery got = Stream(path, FitOf(fit, size, QSize(320, 200)), stopAt);
        ::alarm(0);
        QVERIFY(got.started);
        QVERIFY(!got.delivered);
        QCOMPARE(got.calls, stopAt);
    }

    // The stream's end stops and waits for the worker wherever it is: still decoding, waiting
    // for room, finished, or after a failed delivery.
    void endsWithoutHanging_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QString>("when");
        QTest::newRow("large, right after the start") << QSize(2400, 3200) << "none" << "start";
        QTest::newRow("large cover, right after the start") << QSize(2400, 3200) << "cover" << "start";
        QTest::newRow("large, the worker waiting for room") << QSize(2400, 3200) << "none" << "waiting";
        QTest::newRow("small, the worker done") << QSize(64, 48) << "none" << "waiting";
        QTest::newRow("after a delivery of a cut picture") << QSize(1200, 1600) << "cover" << "cut";
    }
    void endsWithoutHanging()
    {
        QFETCH(QSize, size);
        QFETCH(QString, fit);
        QFETCH(QString, when);
        QByteArray bytes = jpegfixtures::Encode(size.width(), size.height(), Options(), jpegfixtures::Grid);
        if (when == QLatin1String("cut"))
            bytes.truncate(bytes.size() / 2);
        const QString path = Write(bytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        JpegBandDecoder jpeg;
        QCOMPARE(jpeg.Open(file), JpegBandDecoder::Status::Ok);
        ::alarm(60);
        {
            FittedJpegStream stream;
            QVERIFY(stream.Start(jpeg, size, FitOf(fit, size, QSize(320, 200))));
            if (when == QLatin1String("waiting"))
                QTest::qSleep(300);
            if (when == QLatin1String("cut"))
                QVERIFY(!stream.Deliver([](int, const QImage &) { return true; }));
        }
        ::alarm(0);
    }
};

QTEST_GUILESS_MAIN(TestFittedStream)
#include "test_fittedstream.moc"
