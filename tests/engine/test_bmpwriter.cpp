// SPDX-License-Identifier: MIT
#include <QBuffer>
#include <QTest>

#include "engine/bmpwriter.h"

namespace {

// Takes `room` bytes, then refuses; or, when `shortWrites`, takes less than asked once full.
class LimitedDevice : public QIODevice
{
public:
    LimitedDevice(qint64 room, bool shortWrites) : m_room(room), m_short(shortWrites)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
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

QImage Pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 13) % 256, (x * y) % 256));
    return image;
}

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
        QTest::newRow("padded rows") << QSize(5, 3) << 0;
        QTest::newRow("rows without padding") << QSize(4, 2) << 0;
        QTest::newRow("several strips") << QSize(33, 70) << 0;
        QTest::newRow("one long row") << QSize(641, 1) << 0;
        QTest::newRow("300 dpi") << QSize(7, 9) << 11811;
    }
    void sameBytesAsQt()
    {
        QFETCH(QSize, size);
        QFETCH(int, dotsPerMeter);
        QImage image = Pattern(size);
        if (dotsPerMeter) {
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
        }
        QByteArray expected;
        QBuffer qtOut(&expected);
        qtOut.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&qtOut, "BMP"));
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        QVERIFY(WriteBmp24(out, image));
        QCOMPARE(written.size(), expected.size());
        QCOMPARE(written, expected);
        QCOMPARE(QImage::fromData(written, "BMP").convertToFormat(QImage::Format_RGB32), image);
    }

    void failedWritesAreReported_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("shortWrites");
        QTest::newRow("nothing taken") << qint64(0) << false;
        QTest::newRow("header cut short") << qint64(20) << true;
        QTest::newRow("fails in the second strip") << qint64(54 + 40 * 100) << false;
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
        QVERIFY(!WriteBmp24(out, Pattern(QSize(4, 4)).convertToFormat(QImage::Format_Indexed8)));
        QVERIFY(!WriteBmp24(out, QImage()));
        QVERIFY(written.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBmpWriter)
#include "test_bmpwriter.moc"
