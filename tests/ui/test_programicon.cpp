// SPDX-License-Identifier: MIT
// The program's icon: each size from its own bitmap, shrunk but never enlarged.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/main/programicon.h"

// Each slot builds a fresh ProgramIcon and compares it with the PNG resources it should draw from.
class TestProgramIcon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizesOfTheBitmaps()
    {
        // Compared in order, smallest first: adding or dropping a bitmap resource means updating
        // this list.
        const QList<QSize> sizes = ProgramIcon().availableSizes();
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {32, 32}, {48, 48}, {64, 64},
                                      {128, 128}, {256, 256}}));
    }

    void pixmapForASize_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("given");
        QTest::addColumn<int>("bitmap"); // the file it must come from, as it is or shrunk
        QTest::newRow("tray, exact") << QSize(22, 22) << QSize(22, 22) << 22;
        QTest::newRow("smallest") << QSize(16, 16) << QSize(16, 16) << 16;
        // 24 × 24 lies between the 22 and 32 bitmaps, so the expected pixels are the 32 one shrunk
        // to 24, not the 22 one enlarged.
        QTest::newRow("between: the next larger, shrunk") << QSize(24, 24) << QSize(24, 24) << 32;
        QTest::newRow("below the smallest") << QSize(8, 8) << QSize(8, 8) << 16;
        // Asking beyond 256 returns the 256 bitmap at its own size, so callers cannot assume they
        // get the size they asked for.
        QTest::newRow("beyond the largest: not enlarged") << QSize(400, 400) << QSize(256, 256) << 256;
        // By area, as Qt's own engine chooses: 48 x 48 covers 64 x 32.
        QTest::newRow("not square: fits the square in") << QSize(64, 32) << QSize(32, 32) << 48;
    }
    void pixmapForASize()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, given);
        QFETCH(int, bitmap);
        const QIcon icon = ProgramIcon();
        // Both images go to one premultiplied format so that a format difference alone cannot fail
        // the pixel comparison.
        const QImage image = icon.pixmap(asked).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(image.size(), given);
        QCOMPARE(icon.actualSize(asked), given);
        QImage file(QStringLiteral(":/resources/vorelt-%1.png").arg(bitmap), "PNG");
        QVERIFY(!file.isNull());
        file = file.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The reference is shrunk with the same aspect-keeping smooth scaling, so the pixels match
        // only if the icon scales the same bitmap the same way.
        if (file.size() != given)
            file = file.scaled(given, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(image, file);
    }

    void paintedIntoARectangle()
    {
        QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            // The painter has its own scope so it has finished before the image is compared.
            QPainter painter(&target);
            ProgramIcon().paint(&painter, target.rect());
        }
        const QImage file = QImage(QStringLiteral(":/resources/vorelt-32.png"), "PNG")
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A 32 × 32 rectangle matches a bitmap, so painting must reproduce that file exactly, with
        // no scaling.
        QCOMPARE(target, file);
    }

    void disabledLooksDifferent()
    {
        const QIcon icon = ProgramIcon();
        const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
        const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
        QCOMPARE(disabled.size(), normal.size());
        // Only a difference is required, not a particular look; both go through ARGB32 so formats
        // alone cannot make them differ.
        QVERIFY(disabled.convertToFormat(QImage::Format_ARGB32)
                != normal.convertToFormat(QImage::Format_ARGB32));
    }

    void nothingForAnEmptySize()
    {
        QVERIFY(ProgramIcon().pixmap(QSize(0, 0)).isNull());
        QVERIFY(!ProgramIcon().isNull());
    }
};

QTEST_MAIN(TestProgramIcon)
#include "test_programicon.moc"
