// SPDX-License-Identifier: MIT
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include "app/setreader.h"

using namespace std::chrono_literals;

// The bound of a set's read counts from its last progress: a long read that keeps moving on
// (a large picture on a slow share) is waited for, one that stands still is given up.
class TestSetReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boundCountsFromLastProgress_data()
    {
        QTest::addColumn<int>("steps");     // how many pieces the read does
        QTest::addColumn<int>("stepMs");    // how long each piece takes
        QTest::addColumn<bool>("tells");    // whether it says it moved on after each piece
        QTest::addColumn<int>("stallMs");   // a final stretch without progress
        QTest::addColumn<bool>("finished"); // whether its result arrives
        // Limit 400 ms in every row.
        QTest::newRow("slow and moving on") << 12 << 100 << true << 0 << true;
        QTest::newRow("slow and silent") << 12 << 100 << false << 0 << false;
        QTest::newRow("moving on, then standing still") << 4 << 100 << true << 1500 << false;
        QTest::newRow("quick") << 1 << 10 << false << 0 << true;
    }
    void boundCountsFromLastProgress()
    {
        QFETCH(int, steps);
        QFETCH(int, stepMs);
        QFETCH(bool, tells);
        QFETCH(int, stallMs);
        QFETCH(bool, finished);
        SetReader reader(400);
        if (!finished)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not answer within 400 ms")));
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> result = reader.Read<int>(
            [=] {
                for (int i = 0; i < steps; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
                    if (tells)
                        NoteSetReadProgress();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
                return 42;
            },
            QStringLiteral("test read"));
        const qint64 took = clock.elapsed();
        QCOMPARE(result.has_value(), finished);
        if (finished)
            QCOMPARE(*result, 42);
        if (!finished && tells)
            // Given up a bound after the last progress, not a bound after the start.
            QVERIFY2(took >= steps * stepMs + 300, qPrintable(QString::number(took)));
        // Whatever was given up comes back by itself; the reader then reads again.
        QTRY_VERIFY_WITH_TIMEOUT(!reader.Stuck(), 5000);
        QCOMPARE(reader.Read<int>([] { return 7; }, QStringLiteral("again")), std::optional<int>(7));
    }

    // Progress told from another thread than a read's own moves no read on.
    void progressOutsideAReadIsIgnored()
    {
        NoteSetReadProgress();
        SetReader reader(300);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not answer within 300 ms")));
        std::atomic<bool> stop{false};
        std::thread teller([&stop] {
            while (!stop) {
                NoteSetReadProgress();
                std::this_thread::sleep_for(20ms);
            }
        });
        const auto result = reader.Read<int>([] {
            std::this_thread::sleep_for(1200ms);
            return 1;
        }, QStringLiteral("silent read"));
        stop = true;
        teller.join();
        QVERIFY(!result);
        QTRY_VERIFY_WITH_TIMEOUT(!reader.Stuck(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestSetReader)
#include "test_setreader.moc"
