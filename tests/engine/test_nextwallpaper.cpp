// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>

#include <deque>
#include <random>

#include <QDir>
#include <QFile>
#include <QTest>

#include "core/messages.h"
#include "engine/nextwallpaper.h"
#include "platform/paths.h"
#include "sources/filesets.h"
#include "sources/picturelist.h"
#include "testutils.h"

namespace {

// Drives ChangeToNextWallpaper and ChangeToNextWallpapers against picture sets built in fresh
// folders, with the desktop's current wallpaper planted in the profile file by
// setCurrentWallpaper. Changer bundles the shared state, this host, silent messages and a random
// source the test controls. The host logs begin, set and end, and it reports whether a change is
// already running and which order is current. makeSet gives its files modification times one
// second apart, so date order follows the order the files are listed in. Each test ends by
// checking that no picture list is left behind.
class RecordingHost final : public ChangeHost
{
public:
    bool ChangeRunning() const override { return running; }
    void BeginChange() override { calls << QStringLiteral("begin"); }
    void EndChange() override { calls << QStringLiteral("end"); }
    int CurrentOrder() const override { return order; }
    void PictureSet() override { calls << QStringLiteral("set"); }
    bool running = false;
    int order = OrderName;
    QStringList calls;
};

// Ignores order selection and reports the settings dialog as hidden, which is all ApplyCurrentSet
// asks of it here.
class NoFileSetHost final : public FileSetHost
{
public:
    void SelectOrder(int) override {}
    bool SettingsDialogVisible() const override { return false; }
};

// The desktop's current wallpaper as the profile file records it ("" for none).
void setCurrentWallpaper(const QString &path)
{
    // The profile file is truncated first, so an empty path leaves it empty and records no
    // wallpaper.
    QFile ini(platform::WinIniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (!path.isEmpty()) {
        // The named wallpaper is also created as an empty file, so the path the profile records
        // exists on disk.
        QFile picture(path);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        ini.write("[Desktop]\nWallpaper=" + path.toUtf8() + "\n");
    }
}

// Files in a fresh folder, each one second later than the one before.
QString makeSet(const QStringList &files)
{
    const QString folder = testutils::freshFolder(QStringLiteral("set"));
    // The times start at a fixed second and rise by one for each file, so the first name given is
    // the oldest.
    qint64 seconds = 1600000000;
    for (const QString &name : files) {
        QFile file(folder + name);
        // An empty folder name makes the later path checks fail instead of running on a partial
        // set.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.close();
        // Access and modification times both get the same whole second.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(folder + name).constData(), times, 0);
        ++seconds;
    }
    return folder;
}

struct Changer
{
    SharedState state;
    RecordingHost host;
    SilentMessages messages;
    QStringList set; // names of the pictures set, in turn
    std::function<double()> random = [] { return 0.0; };

    // Makes one change. The setter requires each path to lie inside SetFolder and keeps only the
    // part after it. A failed QVERIFY inside the lambda returns from the lambda only.
    void change()
    {
        ChangeToNextWallpaper(state, host, messages,
                              [this](const QString &path) {
                                  QVERIFY(path.startsWith(state.SetFolder));
                                  set << path.mid(state.SetFolder.size());
                              },
                              random);
    }
};

} // namespace

class TestNextWallpaper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }
    // Each row starts with no wallpaper recorded.
    void init() { setCurrentWallpaper(QString()); }

    // Name and date order continue from the wallpaper on the desktop.
    void followingOrder_data()
    {
        // In these rows, 1 is name order and 2 is date order.
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("files"); // in date order
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("wallpaper"); // "" none; "work:x" a file in the work folder
        QTest::addColumn<QStringList>("expected");

        // The work-folder file B.~$~ is matched to b.jpg, so the next in name order is c.bmp, and
        // the list wraps round to it again.
        QTest::newRow("after b: c, a, b")
            << 1 << QStringList{"c.bmp", "a.bmp", "b.jpg"} << "*.bmp *.jpg" << "work:B.~$~"
            << QStringList{"c.bmp", "a.bmp", "b.jpg", "c.bmp"};
        QTest::newRow("wallpaper not in the set starts at the first")
            << 1 << QStringList{"b.bmp", "a.bmp", "c.bmp"} << "*.bmp" << "work:other.~$~"
            << QStringList{"a.bmp", "b.bmp", "c.bmp", "a.bmp"};
        QTest::newRow("the picture itself is the wallpaper")
            << 1 << QStringList{"a.bmp", "b.bmp", "c.bmp"} << "*.bmp" << "set:b.bmp"
            << QStringList{"c.bmp", "a.bmp"};
        QTest::newRow("backward search finds the later of sea.bmp and sea.jpg")
            << 1 << QStringList{"sea.bmp", "sea.jpg", "z.bmp"} << "*.bmp *.jpg" << "work:sea.~$~"
            << QStringList{"z.bmp", "sea.bmp"};
        QTest::newRow("date order")
            << 2 << QStringList{"z.bmp", "y.bmp", "x.bmp"} << "*.bmp" << "work:y.~$~"
            << QStringList{"x.bmp", "z.bmp", "y.bmp"};
        QTest::newRow("no wallpaper: only a name without extension matches")
            << 1 << QStringList{"a.bmp", "b", "c.bmp"} << "*" << ""
            << QStringList{"c.bmp", "a.bmp"};
        QTest::newRow("no wallpaper: the first")
            << 1 << QStringList{"b.bmp", "a.bmp"} << "*.bmp" << "" << QStringList{"a.bmp", "b.bmp"};
        QTest::newRow("one picture") << 1 << QStringList{"a.bmp"} << "*.bmp" << "work:a.~$~"
                                     << QStringList{"a.bmp", "a.bmp"};
    }
    void followingOrder()
    {
        QFETCH(int, order);
        QFETCH(QStringList, files);
        QFETCH(QString, patterns);
        QFETCH(QString, wallpaper);
        QFETCH(QStringList, expected);

        Changer changer;
        changer.state.SetFolder = makeSet(files);
        changer.state.SetPatterns = patterns;
        changer.host.order = order;
        if (wallpaper.startsWith(QLatin1String("work:")))
            setCurrentWallpaper(platform::WorkFolder() + wallpaper.mid(5));
        else if (wallpaper.startsWith(QLatin1String("set:")))
            setCurrentWallpaper(changer.state.SetFolder + wallpaper.mid(4));
        // The setter never updates the profile file, so every change after the first continues
        // from the state the one before it left.
        for (qsizetype i = 0; i < expected.size(); ++i)
            changer.change();
        QCOMPARE(changer.set, expected);
        // Every change must release the picture list it built.
        QCOMPARE(changer.state.PictureCount(), 0);
    }

    // Several monitors: the pictures of one change handed over together, the primary's first.
    void severalMonitors_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("files"); // in date order
        QTest::addColumn<QString>("wallpaper"); // "" none, else a conversion file's name
        QTest::addColumn<int>("monitors");
        QTest::addColumn<QList<double>>("draws"); // the generator's values, in turn
        // One change a row, names joined by spaces; #n the n-th of the list random order
        // makes (the folder's order).
        QTest::addColumn<QStringList>("expected");

        // With b shown, two monitors take c and d, then e and a after wrapping, then b and c.
        QTest::newRow("name order continues after the last shown")
            << 1 << QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"} << "b.~$~" << 2
            << QList<double>{} << QStringList{"c.bmp d.bmp", "e.bmp a.bmp", "b.bmp c.bmp"};
        QTest::newRow("date order, three monitors")
            << 2 << QStringList{"z.bmp", "y.bmp", "x.bmp", "w.bmp"} << "" << 3
            << QList<double>{} << QStringList{"z.bmp y.bmp x.bmp", "w.bmp z.bmp y.bmp"};
        // With only two pictures for three monitors, the names repeat: b, a, b.
        QTest::newRow("name order, more monitors than pictures")
            << 1 << QStringList{"a.bmp", "b.bmp"} << "a.~$~" << 3 << QList<double>{}
            << QStringList{"b.bmp a.bmp b.bmp"};
        // The same value drawn for the others still gives distinct pictures; the second
        // change's first draw avoids the first picture.
        QTest::newRow("random gives distinct pictures")
            << 0 << QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp"} << "" << 3
            << QList<double>{0.0, 0.0, 0.0, 0.3, 0.0, 0.0}
            << QStringList{"#0 #1 #2", "#1 #0 #2"};
        // 0.5 of 4 picks #2. The next draw chooses among the 3 left (#0, #1 and #3), and 0.99 of 3
        // lands on the third of them, #3.
        QTest::newRow("random draws among those left")
            << 0 << QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp"} << "" << 2
            << QList<double>{0.5, 0.99} << QStringList{"#2 #3"};
        // 0.99 of two picks #1, then 0.0 of the one left picks #0. With none left, the third draw
        // ranges over both again and picks #0.
        QTest::newRow("random, more monitors than pictures, starts over")
            << 0 << QStringList{"a.bmp", "b.bmp"} << "" << 3 << QList<double>{0.99, 0.0, 0.0}
            << QStringList{"#1 #0 #0"};
        QTest::newRow("one monitor as before")
            << 1 << QStringList{"a.bmp", "b.bmp", "c.bmp"} << "a.~$~" << 1 << QList<double>{}
            << QStringList{"b.bmp", "c.bmp"};
    }
    void severalMonitors()
    {
        QFETCH(int, order);
        QFETCH(QStringList, files);
        QFETCH(QString, wallpaper);
        QFETCH(int, monitors);
        QFETCH(QList<double>, draws);
        QFETCH(QStringList, expected);

        Changer changer;
        changer.state.SetFolder = makeSet(files);
        changer.state.SetPatterns = QStringLiteral("*.bmp");
        changer.host.order = order;
        if (!wallpaper.isEmpty())
            setCurrentWallpaper(platform::WorkFolder() + wallpaper);
        // The list is built only to turn each #n into a name in the folder's order. It is released
        // at once, so the changes build their own.
        BuildPictureList(changer.state, order, changer.messages);
        for (QString &change : expected) {
            QStringList names = change.split(QLatin1Char(' '));
            for (QString &name : names)
                if (name.startsWith(QLatin1Char('#')))
                    name = changer.state.PictureList[name.mid(1).toUInt()].name;
            change = names.join(QLatin1Char(' '));
        }
        changer.state.ReleasePictureList();
        qsizetype next = 0;
        const auto random = [&] {
            // Running out of values is a fault of the test's table, not of the code.
            if (next >= draws.size()) {
                qWarning("more draws than the table gives");
                return 0.0;
            }
            return draws[next++];
        };
        QStringList changes;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            ChangeToNextWallpapers(changer.state, changer.host, changer.messages, monitors,
                                   [&](const QStringList &paths) {
                                       QStringList names;
                                       for (const QString &path : paths)
                                           names << path.mid(changer.state.SetFolder.size());
                                       changes << names.join(QLatin1Char(' '));
                                   },
                                   random);
        }
        QCOMPARE(changes, expected);
        // Every value in the table must be drawn, no more and no fewer.
        QCOMPARE(next, draws.size());
        QCOMPARE(changer.state.PictureCount(), 0);
        // The host hears of one set per change, however many monitors take part.
        QCOMPARE(changer.host.calls.count(QStringLiteral("set")), expected.size());
    }

    void randomWithOnePictureSetsItEveryTime()
    {
        Changer changer;
        changer.state.SetFolder = makeSet({"only.jpg"});
        changer.state.SetPatterns = QStringLiteral("*.jpg");
        changer.host.order = OrderRandom;
        int draws = 0;
        changer.random = [&draws] { ++draws; return 0.99; };
        for (int i = 0; i < 3; ++i)
            changer.change();
        QCOMPARE(changer.set, (QStringList{"only.jpg", "only.jpg", "only.jpg"}));
        // With a single picture, random order sets it without drawing at all.
        QCOMPARE(draws, 0);
    }

    void randomNeverRepeatsTheLastIndex()
    {
        Changer changer;
        changer.state.SetFolder = makeSet({"a.jpg", "b.jpg"});
        changer.state.SetPatterns = QStringLiteral("*.jpg");
        changer.host.order = OrderRandom;
        // Draws that land on the last index are drawn again.
        std::deque<double> draws{0.1, 0.2, 0.4, 0.7, 0.6, 0.9, 0.0};
        changer.random = [&draws] {
            const double value = draws.front();
            draws.pop_front();
            return value;
        };
        for (int i = 0; i < 3; ++i)
            changer.change();
        QCOMPARE(changer.state.LastIndex, 0);
        QVERIFY(draws.empty());
        // Listing order is not fixed in random order: compare by alternation.
        QCOMPARE(changer.set.size(), 3);
        QVERIFY(changer.set[0] != changer.set[1]);
        QCOMPARE(changer.set[0], changer.set[2]);

        // A seeded generator makes the 20 further changes repeatable while checking that no change
        // repeats the one before it.
        std::mt19937 generator(12345);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        changer.random = [&] { return uniform(generator); };
        for (int i = 0; i < 20; ++i)
            changer.change();
        for (qsizetype i = 1; i < changer.set.size(); ++i)
            QVERIFY(changer.set[i] != changer.set[i - 1]);
    }

    void randomValueOfOneStaysInTheList()
    {
        Changer changer;
        changer.state.SetFolder = makeSet({"a.jpg", "b.jpg", "c.jpg"});
        changer.state.SetPatterns = QStringLiteral("*.jpg");
        changer.host.order = OrderRandom;
        // 1.0 times three pictures would be index 3, past the end, and it must land on the last
        // index, 2.
        changer.random = [] { return 1.0; };
        changer.change();
        QCOMPARE(changer.state.LastIndex, 2);
        QCOMPARE(changer.set.size(), 1);
    }

    void emptySetSetsNothing()
    {
        Changer changer;
        changer.state.SetFolder = makeSet({"a.png"});
        // a.png does not match *.jpg, so the set is empty. The change still begins and ends, but
        // it sets nothing and leaves LastIndex at 3.
        changer.state.SetPatterns = QStringLiteral("*.jpg");
        changer.state.LastIndex = 3;
        changer.change();
        QVERIFY(changer.set.isEmpty());
        QCOMPARE(changer.host.calls, (QStringList{"begin", "end"}));
        QCOMPARE(changer.state.LastIndex, 3);
    }

    void busyReturnsAtOnce()
    {
        Changer changer;
        changer.state.SetFolder = makeSet({"a.jpg"});
        changer.state.SetPatterns = QStringLiteral("*.jpg");
        // While the host reports a change running, the call returns before it calls BeginChange.
        changer.host.running = true;
        changer.change();
        QVERIFY(changer.set.isEmpty());
        QVERIFY(changer.host.calls.isEmpty());
    }

    void busyStateAroundAChange()
    {
        Changer changer;
        changer.state.SetFolder = makeSet({"a.jpg"});
        changer.state.SetPatterns = QStringLiteral("*.jpg");
        changer.change();
        QCOMPARE(changer.host.calls, (QStringList{"begin", "set", "end"}));
    }

    void setChangeSearchesTheWallpaperAgain()
    {
        Changer changer;
        const QString folder = makeSet({"a.bmp", "b.bmp", "c.bmp"});
        FileSetModel model;
        model.Load(QStringLiteral("/pics/"));
        // A set named abc whose pattern takes the folder's .bmp files, in name order.
        model.Replace(0, {QStringLiteral("abc"), folder + QStringLiteral("*.bmp"), OrderName});
        NoFileSetHost fileSetHost;
        model.ApplyCurrentSet(0, changer.state, fileSetHost, changer.messages);
        setCurrentWallpaper(folder + QStringLiteral("b.bmp"));

        changer.change();
        changer.change();
        // Starting after b gives c, and the second change continues from the state to a.
        QCOMPARE(changer.set, (QStringList{"c.bmp", "a.bmp"}));
        // The desktop still shows b.bmp (the setter here does not record it).
        model.ApplyCurrentSet(0, changer.state, fileSetHost, changer.messages);
        changer.change();
        QCOMPARE(changer.set.last(), QStringLiteral("c.bmp"));
    }
};

QTEST_GUILESS_MAIN(TestNextWallpaper)
#include "test_nextwallpaper.moc"
