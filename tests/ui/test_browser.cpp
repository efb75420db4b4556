// SPDX-License-Identifier: MIT
// The thumbnail browser on Qt's offscreen platform: keys, mouse, titles, placements.
#include <atomic>
#include <algorithm>
#include <cstdlib>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "browser_fixtures.h"
#include "core/settings.h"
#include "platform/desktop.h"
#include "sources/exclusions.h"
#include "sources/setsource.h"

using namespace browserfixtures;

namespace {

// Pixels of `area` that are not white.
int inkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
    return count;
}

// How far a colour lies from the middle grey: a picture faded toward grey has less of it,
// whether it was light or dark.
int vividness(QColor colour)
{
    return std::max({std::abs(colour.red() - 128), std::abs(colour.green() - 128),
                     std::abs(colour.blue() - 128)});
}

QRect cellOf(const frmThumbnail &window, int index)
{
    return QRect(ThumbnailPlace(window.Geometry(), window.VScroll1->value(), index),
                 QSize(ThumbnailWidth, ThumbnailHeight));
}

// Pixels of `area` that differ from `colour`.
int pixelsNot(const QImage &image, const QRect &area, QColor colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) != colour ? 1 : 0;
    return count;
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT
private:
    QString m_many; // 1,234 pictures p0000.bmp ... (empty files: their thumbnails stay empty)
    QString m_twenty;

private Q_SLOTS:
    void initTestCase()
    {
        m_many = testutils::freshFolder(QStringLiteral("many"));
        for (int i = 0; i < 1234; ++i)
            writeBytes(m_many + QStringLiteral("p%1.bmp").arg(i, 4, 10, QLatin1Char('0')), {});
        m_twenty = testutils::freshFolder(QStringLiteral("twenty"));
        for (int i = 0; i < 20; ++i)
            writePicture(m_twenty + QStringLiteral("t%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                         QColor::fromHsv(i * 18, 200, 200));
    }
    void init() { testutils::clearStore(); }

    void keysMoveAndScroll_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("scroll");
        // 20 thumbnails, 3 columns, 2 rows: the last page starts at 18 - 3 = 15.
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << 1 << 0;
        QTest::newRow("down") << QList<int>{Qt::Key_Down} << 3 << 0;
        QTest::newRow("right across row end") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 3 << 0;
        QTest::newRow("left at first") << QList<int>{Qt::Key_Left} << 0 << 0;
        QTest::newRow("up at first row") << QList<int>{Qt::Key_Right, Qt::Key_Up} << 0 << 0;
        QTest::newRow("home") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Home} << 0 << 0;
        QTest::newRow("page down scrolls") << QList<int>{Qt::Key_PageDown} << 6 << 3;
        QTest::newRow("end") << QList<int>{Qt::Key_End} << 19 << 15;
        QTest::newRow("right at last") << QList<int>{Qt::Key_End, Qt::Key_Right} << 19 << 15;
        QTest::newRow("page down near end") << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_PageDown} << 19 << 15;
        QTest::newRow("page up near start") << QList<int>{Qt::Key_Down, Qt::Key_PageUp} << 0 << 0;
        QTest::newRow("up scrolls back") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 0;
    }
    void keysMoveAndScroll()
    {
        QFETCH(QList<int>, keys);
        FakeHost host;
        host.useFolder(m_twenty);
        QPointer<frmThumbnail> window = openBrowser(host);
        QVERIFY(window && window->ListLoaded);
        makeThreeByTwo(*window);
        QCOMPARE(window->Geometry().columns, 3);
        QCOMPARE(window->Geometry().rows, 2);
        for (int key : keys)
            QTest::keyClick(window->picFocus, Qt::Key(key));
        QTEST(int(host.state.SelectedThumbnail), "selected");
        QTEST(window->VScroll1->value(), "scroll");
        // The selected thumbnail is in view and its frame is shown.
        QVERIFY(window->grid->First() <= host.state.SelectedThumbnail);
        QVERIFY(host.state.SelectedThumbnail < window->grid->End());
        QVERIFY(window->SelectFrameShown());
        QVERIFY(host.wallpapers.isEmpty());
        delete window;
    }

    // The keys act on whatever control has the focus: the window sees them first.
    void keysReachTheWindowFirst()
    {
        FakeHost host;
        host.useFolder(m_twenty);
        QPointer<frmThumbnail> window = openBrowser(host);
        makeThreeByTwo(*window);
        QTest::keyClick(window->btExit, Qt::Key_Right);
        QCOMPARE(int(host.state.SelectedThumbnail), 1);
        // Enter sets the selected picture even from the close button.
        QTest::keyClick(window->btExit, Qt::Key_Return);
        QCOMPARE(host.wallpapers, QStringList{m_twenty + "t01.bmp"});
        QTRY_VERIFY(!window);
    }

    // "&" shows once and goes to the wallpaper once; Enter closes the browser.
    void ampersandNameSetByEnter()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("amp"));
        writePicture(folder + "a.bmp", Qt::red);
        writePicture(folder + "sun&sea.bmp", Qt::blue);
        FakeHost host;
        host.useFolder(folder);
        testutils::writeStore(SectionSettings, "ShowFileName", "No");
        QPointer<frmThumbnail> window = openBrowser(host);
        QTest::keyClick(window->picFocus, Qt::Key_Right);
        QCOMPARE(window->Entries()[1].caption, QStringLiteral("sun&&sea"));
        QCOMPARE(window->Entries()[1].tag, QStringLiteral(".bmp"));
        QCOMPARE(window->windowTitle(), QStringLiteral("壁紙の一覧 （名前順：全2枚） - sun&sea"));
        QTest::keyClick(window->picFocus, Qt::Key_Enter);
        QCOMPARE(host.wallpapers, QStringList{folder + "sun&sea.bmp"});
        QTRY_VERIFY(!window);
        QVERIFY(!host.state.BrowserOpen);
        QVERIFY(host.timerOn);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("showNames");
        QTest::addColumn<bool>("dateOrder");
        QTest::addColumn<QString>("title");
        const QString names = QStringLiteral("壁紙の一覧 （名前順：全1,234枚）");
        QTest::newRow("full, names") << "0" << "Yes" << false << names;
        QTest::newRow("full, date order") << "0" << "Yes" << true
                                          << QStringLiteral("壁紙の一覧 （日付順：全1,234枚）");
        QTest::newRow("full, names hidden") << "0" << "No" << false << names + " - p0000";
        QTest::newRow("top, names") << "2" << "Yes" << false << names;
        QTest::newRow("bottom, names hidden") << "3" << "No" << false << names + " - p0000";
        QTest::newRow("left") << "4" << "Yes" << false << QStringLiteral("壁紙の一覧");
        QTest::newRow("right, names hidden") << "5" << "No" << true << QStringLiteral("壁紙の一覧");
    }
    void titles()
    {
        QFETCH(QString, position);
        QFETCH(QString, showNames);
        QFETCH(bool, dateOrder);
        testutils::writeStore(SectionSettings, "Position", position);
        testutils::writeStore(SectionSettings, "ShowFileName", showNames);
        FakeHost host;
        host.useFolder(m_many, "*.bmp");
        host.dateOrder = dateOrder;
        QPointer<frmThumbnail> window = openBrowser(host);
        QTEST(window->windowTitle(), "title");
        QCOMPARE(window->mnThumbnailPos[position.toInt()]->isChecked(), true);
        QCOMPARE(window->mnShowFileName->isChecked(), showNames == "Yes");
        delete window;
    }

    // The wallpaper shown opens selected and in view; a kept selection beyond the list is
    // brought into it.
    void openingSelection()
    {
        FakeHost host;
        host.useFolder(m_many, "*.bmp");
        host.caption = "p0700";
        QPointer<frmThumbnail> window = openBrowser(host);
        QCOMPARE(int(host.state.SelectedThumbnail), 700);
        QVERIFY(GridShowsWholly(window->Geometry(), window->VScroll1->value(), 700));
        QVERIFY(window->VScroll1->isEnabled());
        delete window;

        // Kept from a longer list: the last picture, scrolled into view.
        FakeHost kept;
        kept.useFolder(m_many, "*.bmp");
        kept.state.SelectedThumbnail = 5000;
        window = openBrowser(kept);
        QCOMPARE(int(kept.state.SelectedThumbnail), 1233);
        QCOMPARE(window->VScroll1->value(), window->VScroll1->maximum());
        QVERIFY(GridShowsWholly(window->Geometry(), window->VScroll1->value(), 1233));
        QTest::keyClick(window->picFocus, Qt::Key_Left);
        QCOMPARE(int(kept.state.SelectedThumbnail), 1232);
        delete window;
    }

    // When everything fits, the first thumbnail is selected and the bar is off.
    void everythingFitsSelectsFirst()
    {
        FakeHost host;
        host.useFolder(m_twenty);
        host.caption = "t05";
        QPointer<frmThumbnail> window = openBrowser(host);
        QVERIFY(window->Geometry().columns * window->Geometry().rows >= 20);
        QCOMPARE(int(host.state.SelectedThumbnail), 0);
        QVERIFY(!window->VScroll1->isEnabled());
        QCOMPARE(window->VScroll1->value(), 0);
        delete window;
    }

    // An empty set: keys, Enter and the button find nothing to act on.
    void emptySet()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("empty"));
        FakeHost host;
        host.useFolder(folder);
        host.state.SelectedThumbnail = 4;
        QPointer<frmThumbnail> window = openBrowser(host);
        QCOMPARE(window->ThumbnailCount(), 0);
        for (Qt::Key key : {Qt::Key_End, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(window->picFocus, key);
        window->btSetWall->click();
        QVERIFY(host.wallpapers.isEmpty());
        QVERIFY(window);
        QVERIFY(!window->VScroll1->isEnabled());
        // No selection ever happened: the title keeps its first text.
        QCOMPARE(window->windowTitle(), QStringLiteral("壁紙の一覧"));
        // The grid says why it is empty, rather than staying a blank white page.
        QVERIFY2(inkPixels(window->grid->grab().toImage(), window->grid->rect()) > 20,
                 "the empty grid is blank");
        delete window;
    }

    // A picture that cannot be read gets a mark; a readable one, its thumbnail.
    void unreadablePictureMarked()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("unreadable"));
        writeBytes(folder + QStringLiteral("a-broken.bmp"), QByteArrayLiteral("BM not a bitmap"));
        writePicture(folder + QStringLiteral("b-good.bmp"), Qt::blue);
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host);
        QCOMPARE(window->ThumbnailCount(), 2);
        QVERIFY(window->Entries()[0].image.isNull());
        QVERIFY(window->Entries()[0].unreadable);
        QVERIFY(!window->Entries()[1].image.isNull());
        QVERIFY(!window->Entries()[1].unreadable);
        // The selection frame (red too) is left out of the picture.
        window->ShowSelectFrame(false);
        const QImage shot = window->grid->grab().toImage();
        const auto placeOf = [&](int index) {
            return QRect(ThumbnailPlace(window->Geometry(), window->VScroll1->value(), index),
                         QSize(ThumbnailWidth, ThumbnailHeight));
        };
        QVERIFY2(inkPixels(shot, placeOf(0)) > 20, "the unreadable picture is a blank square");
        QCOMPARE(shot.pixelColor(placeOf(1).center()), QColor(Qt::blue));
        delete window;
    }

    // Pictures excluded from the set show faded at the thumbnail's full size, whatever their
    // colours; the others as they are.
    void excludedPicturesFaded_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << QColor(Qt::red);
        QTest::newRow("blue") << QColor(Qt::blue);
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void excludedPicturesFaded()
    {
        QFETCH(QColor, colour);
        const QString folder = testutils::freshFolder(QStringLiteral("faded"));
        writePicture(folder + QStringLiteral("a.bmp"), colour);
        writePicture(folder + QStringLiteral("b.bmp"), colour);
        FakeHost host;
        host.useFolder(folder);
        sources::ExcludedPictures excluded;
        excluded.Add(SetSpec::Current(host.state).Text(), QStringLiteral("b.bmp"));
        QVERIFY(excluded.Save(host.state.WorkFolder));

        QPointer<frmThumbnail> window = openBrowser(host);
        QCOMPARE(window->ThumbnailCount(), 2);
        QVERIFY(!window->Entries()[0].excluded);
        QVERIFY(window->Entries()[1].excluded);
        window->ShowSelectFrame(false);
        const QImage shot = window->grid->grab().toImage();
        const QColor shown = shot.pixelColor(cellOf(*window, 0).center());
        const QColor faded = shot.pixelColor(cellOf(*window, 1).center());
        QCOMPARE(pixelsNot(shot, cellOf(*window, 0), colour), 0);
        QVERIFY2(vividness(faded) < vividness(shown) - 30,
                 qPrintable(QStringLiteral("excluded %1, shown %2").arg(faded.name(), shown.name())));
        // The whole cell alike, no blank part: the thumbnail keeps its size.
        QCOMPARE(pixelsNot(shot, cellOf(*window, 1), faded), 0);
        QVERIFY(faded != QColor(Qt::white));
        // Still its own colour, only paler: red stays reddish.
        if (colour.hsvSaturation() > 0)
            QCOMPARE(faded.hsvHue(), colour.hsvHue());
        delete window;
    }

    // The menu on an excluded picture takes it back: the store no longer has it, the
    // others stay excluded, and it shows as any other picture. On a picture that is not
    // excluded the item is not there.
    void excludedPictureTakenBack()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("takeback"));
        for (const QString &name : {QStringLiteral("a.bmp"), QStringLiteral("b.bmp"), QStringLiteral("c.bmp")})
            writePicture(folder + name, Qt::red);
        FakeHost host;
        host.useFolder(folder);
        const QString spec = SetSpec::Current(host.state).Text();
        sources::ExcludedPictures excluded;
        excluded.Add(spec, QStringLiteral("b.bmp"));
        excluded.Add(spec, QStringLiteral("c.bmp"));
        QVERIFY(excluded.Save(host.state.WorkFolder));

        QPointer<frmThumbnail> window = openBrowser(host);
        QTest::mouseClick(window->grid, Qt::RightButton, {}, thumbnailCentre(*window, 0));
        QTRY_VERIFY(window->mnPopup2->isVisible());
        QVERIFY(!window->mnTakeBack->isVisible());
        window->mnPopup2->close();

        QTest::mouseClick(window->grid, Qt::RightButton, {}, thumbnailCentre(*window, 1));
        QTRY_VERIFY(window->mnPopup2->isVisible());
        QVERIFY(window->mnTakeBack->isVisible());
        QCOMPARE(window->mnTakeBack->text(), QStringLiteral("表示しないを取り消す(&U)"));
        // The right click opened the menu only.
        QCOMPARE(int(host.state.SelectedThumbnail), 0);
        window->mnTakeBack->trigger();
        window->mnPopup2->close();

        const sources::ExcludedPictures stored = sources::ExcludedPictures::Load(host.state.WorkFolder);
        QVERIFY(!stored.Contains(spec, QStringLiteral("b.bmp")));
        QVERIFY(stored.Contains(spec, QStringLiteral("c.bmp")));
        QVERIFY(!window->Entries()[1].excluded);
        QVERIFY(window->Entries()[2].excluded);
        window->ShowSelectFrame(false);
        const QImage shot = window->grid->grab().toImage();
        QCOMPARE(pixelsNot(shot, cellOf(*window, 1), Qt::red), 0);
        QVERIFY(shot.pixelColor(cellOf(*window, 2).center()) != QColor(Qt::red));
        delete window;

        // Opened again, it reads the store afresh.
        window = openBrowser(host);
        QVERIFY(!window->Entries()[1].excluded);
        QVERIFY(window->Entries()[2].excluded);
        delete window;
    }

    // Keys and clicks before the list exists are ignored.
    void inputBeforeFirstPass()
    {
        FakeHost host;
        host.useFolder(m_twenty);
        frmThumbnail window(host);
        QTest::keyClick(window.picFocus, Qt::Key_End);
        window.SelectThumbnail(3, 1);
        window.btSetWall_Click();
        QVERIFY(host.wallpapers.isEmpty());
        QCOMPARE(int(host.state.SelectedThumbnail), 0);
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("sets");
        QTest::newRow("full screen only selects") << "0" << false;
        QTest::newRow("top strip sets") << "2" << true;
        QTest::newRow("left strip sets") << "4" << true;
    }
    void clicks()
    {
        QFETCH(QString, position);
        QFETCH(bool, sets);
        testutils::writeStore(SectionSettings, "Position", position);
        FakeHost host;
        host.useFolder(m_twenty);
        QPointer<frmThumbnail> window = openBrowser(host);
        QTest::mouseClick(window->grid, Qt::LeftButton, {}, thumbnailCentre(*window, 1));
        QCOMPARE(int(host.state.SelectedThumbnail), 1);
        QCOMPARE(host.wallpapers, sets ? QStringList{m_twenty + "t01.bmp"} : QStringList{});
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // A double click sets and closes in every placement.
        QTest::mouseDClick(window->grid, Qt::LeftButton, {}, thumbnailCentre(*window, 1));
        QCOMPARE(host.wallpapers.last(), m_twenty + "t01.bmp");
        QTRY_VERIFY(!window);
    }

    // The strips' sizes and edges; the placement is stored and the item in force is checked.
    void placements()
    {
        FakeHost host;
        host.useFolder(m_twenty);
        QPointer<frmThumbnail> window = openBrowser(host);
        const QRect work = platform::WorkAreaPixels();
        QCOMPARE(window->frameGeometry(), work);
        const int label = window->LabelHeight();
        const int bar = window->VScroll1->width();
        // The frame the platform draws: sides, bottom, and the caption above the top side.
        const int side = window->geometry().left() - window->frameGeometry().left();
        const int bottom = window->frameGeometry().bottom() - window->geometry().bottom();
        const int caption = window->geometry().top() - window->frameGeometry().top() - bottom;

        window->mnThumbnailPos[3]->trigger();
        QCOMPARE(GetSettingText(SectionSettings, "Position"), QStringLiteral("3"));
        // Caption and one frame thickness over a row of 60 + label + 8, at the bottom.
        QCOMPARE(window->frameGeometry().height(), caption + bottom + 60 + label + 8);
        QCOMPARE(window->frameGeometry().bottom(), work.bottom());
        QCOMPARE(window->frameGeometry().width(), work.width());
        QVERIFY(!window->mnThumbnailPos[0]->isChecked());
        QVERIFY(window->mnThumbnailPos[3]->isChecked());
        QCOMPARE(window->Geometry().rows, 1);

        // Names hidden: the strip shrinks to 62.
        window->mnShowFileName->trigger();
        QCOMPARE(GetSettingText(SectionSettings, "ShowFileName"), QStringLiteral("No"));
        QCOMPARE(window->frameGeometry().height(), caption + bottom + 62);
        QCOMPARE(window->frameGeometry().bottom(), work.bottom());

        window->mnThumbnailPos[5]->trigger();
        QCOMPARE(window->frameGeometry().width(), 2 * side + 80 + bar);
        QCOMPARE(window->frameGeometry().right(), work.right());
        QCOMPARE(window->frameGeometry().height(), work.height());
        QCOMPARE(window->Geometry().columns, 1);

        // The placement in force again: nothing changes, its check mark stays.
        const QRect before = window->frameGeometry();
        window->mnThumbnailPos[5]->trigger();
        QVERIFY(window->mnThumbnailPos[5]->isChecked());
        QCOMPARE(window->frameGeometry(), before);
        delete window;
    }

    // Values the program never writes open full screen.
    void strangeStoredPosition_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("separator") << "1";
        QTest::newRow("beyond") << "9";
        QTest::newRow("text") << "left";
    }
    void strangeStoredPosition()
    {
        QFETCH(QString, stored);
        testutils::writeStore(SectionSettings, "Position", stored);
        FakeHost host;
        host.useFolder(m_twenty);
        QPointer<frmThumbnail> window = openBrowser(host);
        QVERIFY(window->mnThumbnailPos[0]->isChecked());
        QVERIFY(!window->mnThumbnailPos[1]->isChecked());
        QCOMPARE(window->frameGeometry(), platform::WorkAreaPixels());
        QCOMPARE(GetSettingText(SectionSettings, "Position"), QStringLiteral("0"));
        delete window;
    }

    // The periodic timer stays off while a pass loads, also when a click or a key selects
    // meanwhile, and comes back with the frame when the pass ends.
    void timerOffThroughoutPass()
    {
        auto gate = std::make_shared<JobGate>(false);
        FakeHost host;
        host.useFolder(m_twenty);
        QPointer<frmThumbnail> window = openBrowser(host, 1, false, gatedLoad(gate));
        QVERIFY2(gate->WaitArrived(1), "no thumbnail job started within 10 s");
        QVERIFY(host.state.ThumbnailsLoading);
        QVERIFY(!host.timerOn);
        QTest::mouseClick(window->grid, Qt::LeftButton, {}, thumbnailCentre(*window, 2));
        QCOMPARE(int(host.state.SelectedThumbnail), 2);
        QTest::keyClick(window->picFocus, Qt::Key_Right);
        QTest::qWait(50);
        QVERIFY(!host.timerOn);
        QVERIFY(!window->SelectFrameShown() || !host.timerOn);

        gate->Open();
        QVERIFY(waitForPass(host));
        QCOMPARE(host.timerOnDuringPass, 0);
        QVERIFY(host.timerOn);
        QVERIFY(window->SelectFrameShown());

        // A scroll pass the same way.
        gate->Close();
        window->VScroll1->setValue(window->VScroll1->maximum());
        QVERIFY(!host.timerOn);
        gate->Open();
        QVERIFY(waitForPass(host));
        QCOMPARE(host.timerOnDuringPass, 0);
        delete window;
    }

    // Thumbnails far from the view are kept packed, not as images: after 300 seen at most the
    // screen in view and two either way are images. Scrolling back shows them again without
    // a single new make, and as they looked.
    void farThumbnailsKeptPacked()
    {
        auto makes = std::make_shared<std::atomic<int>>(0);
        const auto colourOf = [](const QString &name) {
            return QColor::fromHsv(name.mid(1, 4).toInt() * 37 % 360, 220, 230);
        };
        ThumbnailLoader::MakeFunction make = [makes, colourOf](const ThumbnailRequest &request) {
            ++*makes;
            QImage thumbnail(ThumbnailWidth, ThumbnailHeight, QImage::Format_RGB32);
            thumbnail.fill(colourOf(request.name));
            return thumbnail;
        };
        FakeHost host;
        host.useFolder(m_many, "*.bmp");
        QPointer<frmThumbnail> window = openBrowser(host, 2, true, make);
        makeThreeByTwo(*window);
        QVERIFY(waitForPass(host));
        const int page = window->VScroll1->pageStep();
        const int screen = 6;
        while (window->VScroll1->value() < 300) {
            window->VScroll1->setValue(window->VScroll1->value() + page);
            QVERIFY(waitForPass(host));
            QVERIFY2(loadedCount(*window) <= 5 * screen,
                     qPrintable(QStringLiteral("%1 images at %2")
                                    .arg(loadedCount(*window))
                                    .arg(window->VScroll1->value())));
        }
        const int made = makes->load();
        QVERIFY2(made >= 300, qPrintable(QString::number(made)));

        window->VScroll1->setValue(0);
        QVERIFY(waitForPass(host));
        QCOMPARE(makes->load(), made);
        QVERIFY(loadedCount(*window) <= 5 * screen);
        const QImage shown = window->grid->grab().toImage();
        for (int i = 0; i < screen; ++i) {
            const QColor expected = colourOf(window->Entries()[std::size_t(i)].caption);
            const QColor seen = shown.pixelColor(thumbnailCentre(*window, i));
            QVERIFY2(std::abs(seen.red() - expected.red()) <= 3
                         && std::abs(seen.green() - expected.green()) <= 3
                         && std::abs(seen.blue() - expected.blue()) <= 3,
                     qPrintable(QStringLiteral("thumbnail %1: %2 instead of %3")
                                    .arg(i)
                                    .arg(seen.name(), expected.name())));
        }
        delete window;
    }

    // Closing with the selection scrolled out of view leaves the periodic timer running.
    void closingEnablesTimer()
    {
        FakeHost host;
        host.useFolder(m_many, "*.bmp");
        QPointer<frmThumbnail> window = openBrowser(host);
        window->VScroll1->setValue(window->VScroll1->maximum());
        QTRY_VERIFY(!host.state.ThumbnailsLoading);
        QVERIFY(!host.timerOn);
        window->mnClose->trigger();
        QTRY_VERIFY(!window);
        QVERIFY(host.timerOn);
        QVERIFY(!host.state.BrowserOpen);
    }
};

QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
