// SPDX-License-Identifier: MIT
// The browser's grid, scrolling, key moves and strip sizes, worked out by hand from the rules
// of the grid pass (names shown: 8-pixel gap rule, 8-pixel top room, spare pixels spread over
// the rows; names hidden: a 1-pixel room and one more row laid out).
#include <QTest>

#include "ui/layout/browsergeometry.h"

Q_DECLARE_METATYPE(SelectionKey)

namespace {
constexpr int Label = 26; // two lines of a 13-pixel font
}

class TestBrowserGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grid_data()
    {
        QTest::addColumn<int>("scrollLeft");
        QTest::addColumn<int>("scrollHeight");
        QTest::addColumn<bool>("names");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("gapX");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("pitchY");
        QTest::addColumn<double>("marginY");
        QTest::addColumn<int>("scrollMaximum");

        // 15 columns leave a 4-pixel gap: one fewer, 144 / 15 = 9.6 -> 10; 942 / 86 = 10 rows,
        // 82 spare pixels: 8 more per row. Last row starts at 1232, last page at 1232 - 126.
        QTest::newRow("names, gap rule, spare pixels")
            << 1264 << 950 << true << 1234 << 14 << 10.0 << 10 << 94.0 << 8.0 << 1106;
        // Without names the narrow gap stays; 949 / 61 = 15 rows; 1230 - 14 * 15.
        QTest::newRow("no names, narrow gap kept")
            << 1264 << 950 << false << 1234 << 15 << 4.0 << 15 << 61.0 << 1.0 << 1020;
        // One column is never reduced. 392 / 86 = 4 rows, 48 spare: 12 more per row.
        QTest::newRow("one column, gap under 8")
            << 90 << 400 << true << 3 << 1 << 5.0 << 4 << 98.0 << 8.0 << 2;
        // Two columns would leave 3 pixels: one column with 45 on each side.
        QTest::newRow("two columns become one")
            << 170 << 400 << true << 10 << 1 << 45.0 << 4 << 98.0 << 8.0 << 6;
        // 3 spare pixels on 3 rows are not spread; 4 are.
        QTest::newRow("spare pixels equal to rows")
            << 900 << 269 << true << 0 << 10 << 9.0 << 3 << 86.0 << 8.0 << 0;
        QTest::newRow("spare pixels above rows")
            << 900 << 270 << true << 0 << 10 << 9.0 << 3 << 87.0 << 8.0 << 0;
        // Lower than one row: still one row.
        QTest::newRow("at least one row")
            << 900 << 50 << true << 25 << 10 << 9.0 << 1 << 86.0 << 8.0 << 20;
        // Exactly one page: the first index of the last row, the bar is not used.
        QTest::newRow("one full page")
            << 1264 << 950 << true << 140 << 14 << 10.0 << 10 << 94.0 << 8.0 << 126;
        QTest::newRow("fewer than a row")
            << 1264 << 950 << true << 5 << 14 << 10.0 << 10 << 94.0 << 8.0 << 0;
    }
    void grid()
    {
        QFETCH(int, scrollLeft);
        QFETCH(int, scrollHeight);
        QFETCH(bool, names);
        QFETCH(int, count);
        const GridGeometry g = ComputeThumbnailGrid(scrollLeft, scrollHeight, Label, names, count);
        QTEST(g.columns, "columns");
        QTEST(g.gapX, "gapX");
        QTEST(g.rows, "rows");
        QTEST(g.pitchY, "pitchY");
        QTEST(g.marginY, "marginY");
        QTEST(g.scrollMaximum, "scrollMaximum");
        QFETCH(double, gapX);
        QCOMPARE(g.pitchX, 80 + gapX);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QCOMPARE(g.smallChange, columns);
        QCOMPARE(g.largeChange, columns * rows);
    }

    void fitsClient_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("fits");
        // 80 + 16 (bar) + 16 wide and 60 + 8 high with names; 96 x 60 without.
        QTest::newRow("names, exact") << QSize(112, 68) << true << true;
        QTest::newRow("names, one pixel narrow") << QSize(111, 68) << true << false;
        QTest::newRow("names, one pixel low") << QSize(112, 67) << true << false;
        QTest::newRow("no names, exact") << QSize(96, 60) << false << true;
        QTest::newRow("no names, too low") << QSize(96, 59) << false << false;
    }
    void fitsClient()
    {
        QFETCH(QSize, client);
        QFETCH(bool, names);
        QTEST(GridFitsClient(client, 16, names), "fits");
    }

    void viewRangeAndPlaces()
    {
        const GridGeometry shown = ComputeThumbnailGrid(1264, 950, Label, true, 1234);
        QCOMPARE(GridViewEnd(shown, 14, true, 1234), 154);
        QCOMPARE(GridViewEnd(shown, 1106, true, 1234), 1234);
        // Names hidden: one further row (15 more).
        const GridGeometry hidden = ComputeThumbnailGrid(1264, 950, Label, false, 1234);
        QCOMPARE(GridViewEnd(hidden, 0, false, 1234), 240);
        QVERIFY(GridShowsWholly(hidden, 0, 224));
        QVERIFY(!GridShowsWholly(hidden, 0, 225));
        QVERIFY(!GridShowsWholly(hidden, 15, 14));

        // Second row, second column: 1 x 90 + 10, 1 x 94 + 8; the label is centred on the gap.
        QCOMPARE(ThumbnailPlace(shown, 0, 15), QPoint(100, 102));
        QCOMPARE(ThumbnailPlace(shown, 14, 15), QPoint(100, 8));
        QCOMPARE(NameLabelRect(shown, 0, 15, Label), QRect(95, 162, 90, Label));
        QCOMPARE(ThumbnailPlace(hidden, 0, 16), QPoint(88, 62));
    }

    void scrollIntoView_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // Rows of 4, pages of 8, maximum 92.
        QTest::newRow("above: its row first") << 2 << 8 << 0;
        QTest::newRow("below: its row last") << 17 << 0 << 12;
        QTest::newRow("in view: unchanged") << 10 << 4 << 4;
        QTest::newRow("last page capped") << 99 << 0 << 92;
    }
    void scrollIntoView()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QTEST(ScrollValueShowing(index, value, 4, 8, 92), "expected");
    }

    void keys_data()
    {
        QTest::addColumn<SelectionKey>("key");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("target");
        // 10 thumbnails in rows of 4, pages of 8.
        QTest::newRow("left on first") << SelectionKey::Left << 0 << 0;
        QTest::newRow("home") << SelectionKey::Home << 6 << 0;
        QTest::newRow("right on last") << SelectionKey::Right << 9 << 9;
        QTest::newRow("end") << SelectionKey::End << 2 << 9;
        QTest::newRow("right wraps to next row") << SelectionKey::Right << 3 << 4;
        QTest::newRow("left wraps to row above") << SelectionKey::Left << 4 << 3;
        QTest::newRow("page down near end") << SelectionKey::PageDown << 5 << 9;
        QTest::newRow("page up near start") << SelectionKey::PageUp << 5 << 0;
        QTest::newRow("page down") << SelectionKey::PageDown << 1 << 9;
        QTest::newRow("up on first row") << SelectionKey::Up << 2 << 0;
        QTest::newRow("up") << SelectionKey::Up << 6 << 2;
        QTest::newRow("down past end") << SelectionKey::Down << 7 << 9;
    }
    void keys()
    {
        QFETCH(SelectionKey, key);
        QFETCH(int, selected);
        QTEST(SelectionTarget(key, selected, 10, 4, 8), "target");
    }

    void strips_data()
    {
        QTest::addColumn<bool>("names");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("rowHeight");
        // Frame 4, caption 19, bar 16: 2 x 4 + 80 + 16 + 16 and 19 + 4 + 60 + 26 + 8 with
        // names; 16 narrower and 19 + 4 + 62 without.
        QTest::newRow("names") << true << 120 << 117;
        QTest::newRow("no names") << false << 104 << 85;
    }
    void strips()
    {
        QFETCH(bool, names);
        const FrameMetrics frame{4, 4, 19};
        QTEST(StripColumnWidth(frame, 16, names), "columnWidth");
        QTEST(StripRowHeight(frame, Label, names), "rowHeight");
    }

    void placements_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("window");
        const QRect work(0, 32, 1280, 992);
        QTest::newRow("full") << 0 << work;
        QTest::newRow("top") << 2 << QRect(0, 32, 1280, 117);
        QTest::newRow("bottom ends at the bottom") << 3 << QRect(0, 907, 1280, 117);
        QTest::newRow("left") << 4 << QRect(0, 32, 120, 992);
        QTest::newRow("right ends at the right") << 5 << QRect(1160, 32, 120, 992);
    }
    void placements()
    {
        QFETCH(int, placement);
        QTEST(PlacementRect(placement, QRect(0, 32, 1280, 992), 120, 117), "window");
    }

    void storedPlacement_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("placement");
        QTest::newRow("absent") << 0.0 << 0;
        QTest::newRow("separator") << 1.0 << 0;
        QTest::newRow("top") << 2.0 << 2;
        QTest::newRow("bottom") << 3.0 << 3;
        QTest::newRow("left") << 4.0 << 4;
        QTest::newRow("right") << 5.0 << 5;
        QTest::newRow("beyond the menu") << 6.0 << 0;
        QTest::newRow("negative") << -2.0 << 0;
        QTest::newRow("rounded down") << 4.4 << 4;
        QTest::newRow("rounded up") << 4.6 << 5;
        QTest::newRow("huge") << 1e300 << 0;
    }
    void storedPlacement()
    {
        QFETCH(double, stored);
        QTEST(PlacementFromStored(stored), "placement");
    }
};

QTEST_APPLESS_MAIN(TestBrowserGeometry)
#include "test_browsergeometry.moc"
