// SPDX-License-Identifier: MIT
// The thumbnail loader's contract with its owner, with jobs the test holds on their workers:
// "finished" only after the last result arrived, destroying never waits for a worker, the cache
// switch read when a job starts, and a new request keeping what is still queued.
#include <chrono>
#include <memory>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "engine/thumbnailloader.h"
#include "jobgate.h"

using namespace std::chrono_literals;

namespace {

ThumbnailLoader::Job job(int index)
{
    ThumbnailLoader::Job made;
    made.index = index;
    made.request.folder = QStringLiteral("/nowhere/");
    made.request.name = QStringLiteral("p%1.bmp").arg(index);
    return made;
}

std::vector<ThumbnailLoader::Job> jobs(std::initializer_list<int> indexes)
{
    std::vector<ThumbnailLoader::Job> made;
    for (int index : indexes)
        made.push_back(job(index));
    return made;
}

QImage filled(QColor colour)
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A job that waits at `gate`, then gives a red thumbnail.
ThumbnailLoader::MakeFunction gated(const std::shared_ptr<JobGate> &gate)
{
    return [gate](const ThumbnailRequest &) {
        gate->Pass();
        QImage image = filled(Qt::red);
        gate->Left();
        return image;
    };
}

} // namespace

class TestThumbnailLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Both results made and the worker gone before the interface thread looks: "finished"
    // still comes after the last of them, and until then the loader counts as busy.
    void finishedAfterLastDelivery()
    {
        auto gate = std::make_shared<JobGate>();
        ThumbnailLoader loader(1, nullptr, gated(gate));
        QStringList events;
        connect(&loader, &ThumbnailLoader::Loaded, this,
                [&](int index, const QImage &) { events << QStringLiteral("L%1").arg(index); });
        connect(&loader, &ThumbnailLoader::Finished, this, [&] { events << QStringLiteral("F"); });
        loader.Load(jobs({0, 1}));
        QVERIFY2(gate->WaitLeft(2), "the two jobs were not made within 10 s");
        // What the worker does after a job takes microseconds: this lets it leave first.
        std::this_thread::sleep_for(200ms);
        QVERIFY2(loader.Busy(), "results not handed over yet must keep the loader busy");
        QVERIFY(loader.Pending(1));
        QTRY_VERIFY2_WITH_TIMEOUT(events.contains(QStringLiteral("F")), "no Finished within 10 s", 10000);
        QCOMPARE(events, (QStringList{"L0", "L1", "F"}));
        QVERIFY(!loader.Busy());
        QVERIFY(!loader.Pending(1));
    }

    // A worker stuck on a picture that does not answer (a hung network mount): destroying the
    // loader returns at once, drops what is queued, and the worker finishing later touches
    // nothing of the loader and delivers nothing.
    void destroyingDoesNotWaitForAHungWorker()
    {
        auto gate = std::make_shared<JobGate>(false, 3s);
        const std::weak_ptr<JobGate> held = gate;
        auto loader = std::make_unique<ThumbnailLoader>(2, nullptr, gated(gate));
        int delivered = 0;
        int finished = 0;
        connect(loader.get(), &ThumbnailLoader::Loaded, this, [&] { ++delivered; });
        connect(loader.get(), &ThumbnailLoader::Finished, this, [&] { ++finished; });
        loader->Load(jobs({0, 1, 2, 3}));
        QVERIFY2(gate->WaitArrived(2), "the two workers did not start within 10 s");

        QElapsedTimer clock;
        clock.start();
        loader.reset();
        const qint64 took = clock.elapsed();
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("destroying took %1 ms").arg(took)));

        gate->Open();
        gate.reset();
        // The workers held the job function, and with it the gate, until they were done.
        QTRY_VERIFY2_WITH_TIMEOUT(held.expired(), "the workers did not end within 10 s", 10000);
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
        QCOMPARE(finished, 0);
    }

    // The cache switch counts as it is when a job starts, not when it was queued; a job
    // that wrote its cache file while the switch went off takes the file back.
    void cacheSwitchReadWhenJobStarts()
    {
        const QString folder = QDir::temp().filePath(QStringLiteral("vorelt-loader-%1/").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(folder);
        auto gate = std::make_shared<JobGate>(false);
        std::mutex mutex;
        std::vector<std::pair<int, bool>> seen;
        ThumbnailLoader loader(1, nullptr, [&, gate](const ThumbnailRequest &request) {
            {
                const std::lock_guard<std::mutex> guard(mutex);
                seen.emplace_back(request.name.mid(1, 1).toInt(), request.cacheOn);
            }
            gate->Pass();
            // What a made thumbnail leaves with the cache on.
            if (request.cacheOn) {
                QFile file(ThumbnailCachePath(request.folder + request.name));
                if (file.open(QIODevice::WriteOnly))
                    file.write("BM");
            }
            gate->Left();
            return filled(Qt::red);
        });
        std::vector<ThumbnailLoader::Job> queued = jobs({0, 1, 2});
        for (ThumbnailLoader::Job &each : queued)
            each.request.folder = folder;
        QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
        loader.SetCacheOn(true);
        loader.Load(queued);
        QVERIFY2(gate->WaitArrived(1), "the first job did not start within 10 s");
        loader.SetCacheOn(false);
        gate->Open();
        QVERIFY2(finished.wait(10000), "no Finished within 10 s");
        QCOMPARE(seen, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, false}}));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.TMN")}, QDir::Files), QStringList{});
        QDir(folder).removeRecursively();
    }

    // A new request keeps the jobs still queued that it asks for again, in its own order, and
    // never makes again a picture in hand or made but not yet handed over.
    void newRequestKeepsWhatIsQueued()
    {
        auto gate = std::make_shared<JobGate>(false);
        ThumbnailLoader loader(1, nullptr, gated(gate));
        QList<int> order;
        connect(&loader, &ThumbnailLoader::Loaded, this, [&](int index) { order << index; });
        QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
        loader.Load(jobs({0, 1, 2, 3}));
        QVERIFY2(gate->WaitArrived(1), "the first job did not start within 10 s");
        loader.Load(jobs({4, 0, 3, 2}));
        QVERIFY(loader.Pending(0));
        QVERIFY(!loader.Pending(1));
        gate->Open();
        QVERIFY2(finished.wait(10000), "no Finished within 10 s");
        QCOMPARE(order, (QList<int>{0, 4, 3, 2}));
        QCOMPARE(gate->Arrived(), 4);
    }

    // Cancelling drops what is queued; the picture in hand is still handed over, then
    // "finished" follows.
    void cancelDropsQueued()
    {
        auto gate = std::make_shared<JobGate>(false);
        ThumbnailLoader loader(1, nullptr, gated(gate));
        QList<int> order;
        connect(&loader, &ThumbnailLoader::Loaded, this, [&](int index) { order << index; });
        QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
        loader.Load(jobs({0, 1, 2}));
        QVERIFY2(gate->WaitArrived(1), "the first job did not start within 10 s");
        loader.Cancel();
        QVERIFY(!loader.Pending(1));
        QVERIFY(loader.Busy());
        gate->Open();
        QTRY_VERIFY2_WITH_TIMEOUT(finished.count() > 0, "no Finished within 10 s", 10000);
        QCOMPARE(order, QList<int>{0});
        QCOMPARE(gate->Arrived(), 1);
    }
};

QTEST_GUILESS_MAIN(TestThumbnailLoader)
#include "test_thumbnailloader.moc"
