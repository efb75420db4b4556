// SPDX-License-Identifier: MIT
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/bmpwriter.h"
#include "platform/checkedfile.h"

namespace {

// Takes `room` bytes, then refuses; or, when `shortWrites`, takes less than asked once full.
class LimitedDevice : public QIODevice
{
public:
    // Opens itself write-only in the constructor, because QIODevice::write refuses a device that
    // is not open and the test would then never reach writeData.
    LimitedDevice(qint64 room, bool shortWrites) : m_room(room), m_short(shortWrites)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    // The device is only ever written to, so reading reports an error.
    qint64 readData(char *, qint64) override { return -1; }
    // Takes as much as the remaining room allows and shrinks the room by that. For example, with
    // room 20 a 54-byte write takes 20. In short mode it returns 20 and every later write returns
    // 0. Otherwise it returns -1, a hard failure.
    qint64 writeData(const char *, qint64 size) override
    {
        const qint64 taken = std::min(size, m_room);
        m_room -= taken;
        if (taken < size && !m_short)
            return -1;
        return taken;
    }

private:
    qint64 m_room;
    bool m_short;
};

// `dotsPerMeter` 0 keeps Qt's default resolution.
QImage Pattern(QSize size, int dotsPerMeter = 0)
{
    // The channels vary with both x and y, so mixed-up rows, swapped columns or misplaced padding
    // change the bytes. The modulo keeps each channel in 0..255. For example, the pixel at x 5, y
    // 3 is red 38, green 39, blue 15.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 13) % 256, (x * y) % 256));
    // Zero leaves the resolution alone, so these cases compare Qt's default resolution in the
    // header.
    if (dotsPerMeter) {
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

// Gives an empty array when Qt cannot save, so callers check isEmpty before comparing.
QByteArray QtBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    return image.save(&out, "BMP") ? bytes : QByteArray();
}

// Like QtBmp but through WriteBmp24, so the two outputs can be compared byte for byte.
QByteArray OurBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    return WriteBmp24(out, image) ? bytes : QByteArray();
}

// An empty array when the file cannot be opened, which then fails the comparison.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A strip writer on a fresh file of its own.
struct StripFile
{
    // Members are built in the order declared, so each initializer can use the members above it,
    // and they are destroyed the other way round.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("strips.bmp"));
    platform::CheckedSaveFile file{path};
    BmpStripWriter writer{file};
};

} // namespace

class TestBmpWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The file is the one Qt's own BMP writer makes: row padding, bottom-up rows, more rows
    // than one strip, the resolution of the image.
    void sameBytesAsQt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dotsPerMeter");
        QTest::newRow("one pixel") << QSize(1, 1) << 0;
        // 5 pixels give 15 bytes a row, padded to 16.
        QTest::newRow("padded rows") << QSize(5, 3) << 0;
        // 4 pixels give exactly 12 bytes, so there is no padding.
        QTest::newRow("rows without padding") << QSize(4, 2) << 0;
        QTest::newRow("several strips") << QSize(33, 70) << 0;
        // 641 pixels give 1923 bytes, padded to 1924.
        QTest::newRow("one long row") << QSize(641, 1) << 0;
        // Rows converted sixteen pixels at a time, and the pixels left over after them.
        QTest::newRow("sixteen pixels a row") << QSize(16, 3) << 0;
        QTest::newRow("sixteen and three a row") << QSize(19, 4) << 0;
        QTest::newRow("thirty-two and fifteen a row") << QSize(47, 2) << 0;
        // 11811 dots per meter is 300 dots per inch.
        QTest::newRow("300 dpi") << QSize(7, 9) << 11811;
    }
    void sameBytesAsQt()
    {
        QFETCH(QSize, size);
        QFETCH(int, dotsPerMeter);
        const QImage image = Pattern(size, dotsPerMeter);
        const QByteArray expected = QtBmp(image);
        QVERIFY(!expected.isEmpty());
        const QByteArray written = OurBmp(image);
        // Comparing lengths first gives a plain message before the bulk comparison of the bytes.
        QCOMPARE(written.size(), expected.size());
        QCOMPARE(written, expected);
        // Reading the file back checks the pixels themselves, not only agreement with Qt.
        QCOMPARE(QImage::fromData(written, "BMP").convertToFormat(QImage::Format_RGB32), image);
    }

    void failedWritesAreReported_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("shortWrites");
        // With no room at all, the first write fails.
        QTest::newRow("nothing taken") << qint64(0) << false;
        // The device takes 20 bytes of the 54-byte header, then answers every write with 0 rather
        // than -1.
        QTest::newRow("header cut short") << qint64(20) << true;
        // There is room for the 54 bytes before the pixels plus 4000 bytes, that is 13 full
        // 300-byte rows and part of the next.
        QTest::newRow("fails in the second strip") << qint64(54 + 40 * 100) << false;
        // 100 rows of 300 bytes need no padding, so only the file's last byte finds no room. The
        // short count alone has to be taken as failure.
        QTest::newRow("last row short") << qint64(54 + 300 * 100 - 1) << true;
    }
    void failedWritesAreReported()
    {
        QFETCH(qint64, room);
        QFETCH(bool, shortWrites);
        LimitedDevice device(room, shortWrites);
        QVERIFY(!WriteBmp24(device, Pattern(QSize(100, 100))));
    }

    void otherFormatsAreLeftToQt()
    {
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        // Neither a palette image nor a null image is written.
        QVERIFY(!WriteBmp24(out, Pattern(QSize(4, 4)).convertToFormat(QImage::Format_Indexed8)));
        QVERIFY(!WriteBmp24(out, QImage()));
        // Nothing may reach the device, so the refusal has to come before any byte is written.
        QVERIFY(written.isEmpty());
    }

    // Strips of any heights, added top to bottom as a picture is made, give the very file
    // the whole picture gives, written at once or by Qt.
    void stripsMakeTheWholeFile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<bool>("argb");
        QTest::addColumn<int>("dotsPerMeter");
        // 5 pixels give 15 bytes a row, padded to 16.
        QTest::newRow("one strip, padded rows") << QSize(5, 9) << QList<int>{9} << false << 0;
        // 33 pixels give 99 bytes, padded to 100; the heights sum to 70.
        QTest::newRow("uneven strips, 1 byte of padding") << QSize(33, 70) << QList<int>{1, 32, 5, 31, 1} << false << 0;
        // 642 pixels give 1926 bytes, padded to 1928.
        QTest::newRow("uneven strips, 2 bytes of padding") << QSize(642, 41) << QList<int>{7, 1, 13, 20} << false << 2835;
        // 7 pixels give 21 bytes, padded to 24.
        QTest::newRow("uneven strips, 3 bytes of padding") << QSize(7, 50) << QList<int>{3, 40, 7} << false << 0;
        QTest::newRow("row by row, no padding") << QSize(4, 6) << QList<int>{1, 1, 1, 1, 1, 1} << false << 0;
        // The pattern is opaque, so ARGB32 strips hold the same colours as the RGB32 picture.
        QTest::newRow("ARGB32 strips, 300 dpi") << QSize(31, 33) << QList<int>{16, 17} << true << 11811;
    }
    void stripsMakeTheWholeFile()
    {
        QFETCH(QSize, size);
        QFETCH(QList<int>, heights);
        QFETCH(bool, argb);
        QFETCH(int, dotsPerMeter);
        const QImage image = Pattern(size, dotsPerMeter);
        const QByteArray whole = OurBmp(image);
        QVERIFY(!whole.isEmpty());

        StripFile out;
        QVERIFY(out.file.Open());
        // The size and resolution come from the image, so the header can match the one written at
        // once.
        QVERIFY(out.writer.Start(size, image.dotsPerMeterX(), image.dotsPerMeterY()));
        int top = 0;
        for (int rows : heights) {
            QImage strip = image.copy(0, top, size.width(), rows);
            if (argb)
                strip.convertTo(QImage::Format_ARGB32);
            // Each strip's top row follows the rows already added, and the row counter moves only
            // after a successful Add.
            QVERIFY(out.writer.Add(top, strip));
            top += rows;
        }
        // The heights must add up to the picture's height, or the comparison below would test an
        // incomplete file.
        QCOMPARE(top, size.height());
        // The file is read back only after Commit.
        QVERIFY(out.file.Commit());
        const QByteArray written = ReadAll(out.path);
        QCOMPARE(written.size(), whole.size());
        QCOMPARE(written, whole);
        QCOMPARE(written, QtBmp(image));
    }

    // A strip that does not belong to the picture is refused and writes nothing: the strips
    // that do belong still make the whole file.
    void strayStripsAreRefused_data()
    {
        // The rectangle's y is the row handed to Add and its size is the stray image's size; its x
        // is not used.
        QTest::addColumn<QRect>("strip"); // rows and width of the stray strip
        QTest::addColumn<int>("format");
        // The picture is 21 wide and 30 tall. Widths 20 and 22 miss by one, and rows -1, 28..30
        // and 30 fall outside it.
        QTest::newRow("narrower") << QRect(0, 10, 20, 5) << int(QImage::Format_RGB32);
        QTest::newRow("wider") << QRect(0, 10, 22, 5) << int(QImage::Format_RGB32);
        QTest::newRow("above the picture") << QRect(0, -1, 21, 3) << int(QImage::Format_RGB32);
        QTest::newRow("past the last row") << QRect(0, 28, 21, 3) << int(QImage::Format_RGB32);
        QTest::newRow("below the picture") << QRect(0, 30, 21, 1) << int(QImage::Format_RGB32);
        QTest::newRow("24-bit pixels") << QRect(0, 10, 21, 5) << int(QImage::Format_RGB888);
        QTest::newRow("palette") << QRect(0, 10, 21, 5) << int(QImage::Format_Indexed8);
        // A height of 0 makes an empty rectangle, so the stray stays a null image.
        QTest::newRow("no pixels") << QRect(0, 10, 21, 0) << int(QImage::Format_RGB32);
    }
    void strayStripsAreRefused()
    {
        QFETCH(QRect, strip);
        QFETCH(int, format);
        const QSize size(21, 30);
        const QImage image = Pattern(size);
        StripFile out;
        QVERIFY(out.file.Open());
        QVERIFY(out.writer.Start(size, image.dotsPerMeterX(), image.dotsPerMeterY()));
        // The first 15 rows go in first, so the stray arrives partway through the picture.
        QVERIFY(out.writer.Add(0, image.copy(0, 0, 21, 15)));
        QImage stray;
        if (!strip.isEmpty()) {
            stray = QImage(strip.size(), QImage::Format_RGB32);
            // Magenta shows up in the final comparison if any stray row was written.
            stray.fill(qRgb(255, 0, 255));
            stray.convertTo(QImage::Format(format));
        }
        QVERIFY(!out.writer.Add(strip.y(), stray));
        // Accepting row 15 after the refusal, and the file then equalling Qt's, shows the stray
        // left no trace.
        QVERIFY(out.writer.Add(15, image.copy(0, 15, 21, 15)));
        QVERIFY(out.file.Commit());
        QCOMPARE(ReadAll(out.path), QtBmp(image));
    }

    void picturesABmpCannotHoldAreRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("no rows") << QSize(100, 0);
        QTest::newRow("no columns") << QSize(0, 100);
        // 40000 × 40000 pixels at 3 bytes each is 4.8e9 bytes, above 2^32.
        QTest::newRow("over 4 GB of pixels") << QSize(40000, 40000);
    }
    void picturesABmpCannotHoldAreRefused()
    {
        QFETCH(QSize, size);
        StripFile out;
        QVERIFY(out.file.Open());
        // The resolution is irrelevant here because Start must refuse on size alone.
        QVERIFY(!out.writer.Start(size, 0, 0));
        // Nothing to add to either.
        QImage row(std::max(1, size.width()), 1, QImage::Format_RGB32);
        row.fill(Qt::black);
        QVERIFY(!out.writer.Add(0, row));
    }
};

QTEST_GUILESS_MAIN(TestBmpWriter)
#include "test_bmpwriter.moc"
