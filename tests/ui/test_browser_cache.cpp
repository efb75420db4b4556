// SPDX-License-Identifier: MIT
// The browser's thumbnails on the offscreen platform: the ".TMN" files its switch and its
// loading leave on disk, stopping the loading, archive sets, closing while loading.
#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>

#include "browser_fixtures.h"
#include "modalanswers.h"
#include "ui/forms/questionbox.h"
#include "sources/archivelibrary.h"
#include "unlha32/lhawriter.h"

using namespace browserfixtures;

namespace {

QStringList cacheFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.TMN")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Three pictures, optionally with cache files already there.
QString threePictures(const QString &name)
{
    const QString folder = testutils::freshFolder(name);
    writePicture(folder + "a.bmp", Qt::red);
    writePicture(folder + "b.jpg", Qt::green, QSize(64, 48));
    writePicture(folder + "c.bmp", Qt::blue);
    return folder;
}

// An LHA archive whose members are small magenta BMP pictures.
void writeMagentaArchive(const QString &path, std::initializer_list<const char *> names)
{
    QList<lhawriter::Entry> members;
    for (const char *name : names) {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        members << lhawriter::Entry(name, {}, bytes, 1);
    }
    writeBytes(path, lhawriter::Archive(members));
}

} // namespace

class TestBrowserCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { testutils::clearStore(); }

    // The switch starts checked exactly when the folder has a cache file.
    void startState()
    {
        const QString folder = threePictures("start");
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host);
        QVERIFY(!window->ckSaveThumbnail->isChecked());
        QCOMPARE(loadedCount(*window), 3);
        QCOMPARE(cacheFiles(folder), QStringList{});
        delete window;

        // An empty cache file: the box is on, the thumbnail is made again and the file written.
        writeBytes(folder + "b.TMN", {});
        window = openBrowser(host);
        QVERIFY(window->ckSaveThumbnail->isChecked());
        QCOMPARE(cacheFiles(folder), (QStringList{"a.TMN", "b.TMN", "c.TMN"}));
        QVERIFY(QFileInfo(folder + "b.TMN").size() > 0);
        QCOMPARE(QImage(folder + "b.TMN", "BMP").size(), QSize(80, 60));
        QCOMPARE(QImage(folder + "b.TMN", "BMP").pixelColor(40, 30).green() > 200, true);
        delete window;
    }

    // Saving after a Yes; No unchecks; unchecking deletes after a Yes, No checks again.
    void switchAsksAndActs()
    {
        const QString folder = threePictures("switch");
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host);
        QStringList questions;
        bool answer = false;
        window->Ask = [&](const QString &q) { questions << q; return answer; };

        window->ckSaveThumbnail->click();
        QCOMPARE(questions, QStringList{"一覧イメージを " + folder + " に保存しますか？"});
        QVERIFY(!window->ckSaveThumbnail->isChecked());
        QCOMPARE(cacheFiles(folder), QStringList{});

        answer = true;
        window->ckSaveThumbnail->click();
        QVERIFY(window->ckSaveThumbnail->isChecked());
        QCOMPARE(cacheFiles(folder), (QStringList{"a.TMN", "b.TMN", "c.TMN"}));
        QCOMPARE(window->lbInstruction->text(), QStringLiteral("* 画像を選んでください。（右クリックで表示変更）"));

        answer = false;
        questions.clear();
        window->ckSaveThumbnail->click();
        QCOMPARE(questions, QStringList{"一覧イメージを " + folder + " から削除しますか？"});
        QVERIFY(window->ckSaveThumbnail->isChecked());
        QCOMPARE(cacheFiles(folder).size(), 3);

        answer = true;
        window->ckSaveThumbnail->click();
        QVERIFY(!window->ckSaveThumbnail->isChecked());
        QCOMPARE(cacheFiles(folder), QStringList{});
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);

        // Checked, but the files went meanwhile: unchecking checks it again without a question.
        window->ckSaveThumbnail->click();
        QVERIFY(window->ckSaveThumbnail->isChecked());
        for (const QString &name : cacheFiles(folder))
            QFile::remove(folder + name);
        questions.clear();
        window->ckSaveThumbnail->click();
        QCOMPARE(questions, QStringList{});
        QVERIFY(window->ckSaveThumbnail->isChecked());
        delete window;
    }

    // The question itself: a Japanese yes/no box with the question icon.
    void questionBox()
    {
        const QString folder = threePictures("box");
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host);
        ModalAnswers answers;
        answers.answers = {QMessageBox::Yes};
        window->ckSaveThumbnail->click();
        const ModalAnswers::Box box = answers.boxes.value(0);
        // Shown so that its lines break beside the folder only (joiners in its words).
        QCOMPARE(box.text, BreakingAtBlanks("一覧イメージを " + folder + " に保存しますか？"));
        QCOMPARE(QString(box.text).remove(QChar(0x2060)), "一覧イメージを " + folder + " に保存しますか？");
        QCOMPARE(box.icon, QMessageBox::Question);
        QStringList buttons = box.buttonTexts;
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"いいえ(&N)", "はい(&Y)"}));
        QCOMPARE(cacheFiles(folder).size(), 3);
        delete window;
    }

    // A file that is no picture: empty thumbnail, no cache file, no message.
    void unreadablePictureLeavesNoFile()
    {
        const QString folder = threePictures("unreadable");
        writeBytes(folder + "bad.jpg", "no picture");
        writeBytes(folder + "x.TMN", {}); // turns the cache on
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host);
        QVERIFY(window->ckSaveThumbnail->isChecked());
        QCOMPARE(window->ThumbnailCount(), 4);
        QVERIFY(window->Entries()[2].image.isNull()); // a, b, bad, c
        QCOMPARE(loadedCount(*window), 3);
        QVERIFY(!QFile::exists(folder + "bad.TMN"));
        QVERIFY(host.messages.critical.isEmpty() && host.messages.warning.isEmpty());
        QCOMPARE(testutils::filesBelow(host.state.WorkFolder), QStringList{});
        delete window;
    }

    // Esc stops after the pictures in hand; scrolling goes on loading.
    void escapeStopsLoading()
    {
        const QString folder = testutils::freshFolder("escape");
        // Noise keeps the decoder busy; the other pictures are links to the first.
        QImage noise(1600, 1200, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
        noise.save(folder + "n000.jpg", "JPEG", 90);
        for (int i = 1; i < 120; ++i)
            QFile::link(folder + "n000.jpg", folder + QStringLiteral("n%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host, 1, false);
        QVERIFY(host.state.ThumbnailsLoading);
        QSignalSpy finished(window.data(), &frmThumbnail::LoadingFinished);
        QTest::keyClick(window->picFocus, Qt::Key_Escape);
        QVERIFY(host.state.LoadCancelRequested);
        QVERIFY(finished.wait(20000));
        const int inView = window->grid->End() - window->grid->First();
        const int loaded = loadedCount(*window);
        QVERIFY2(loaded < inView, qPrintable(QStringLiteral("%1 of %2").arg(loaded).arg(inView)));
        QCOMPARE(window->lbInstruction->text(), QStringLiteral("* 画像を選んでください。（右クリックで表示変更）"));
        QVERIFY(!host.state.ThumbnailsLoading);

        // Scrolling one row loads what is in view now, the rows above it included.
        window->VScroll1->setValue(window->Geometry().columns);
        QVERIFY(finished.wait(60000));
        for (int i = window->grid->First(); i < window->grid->End(); ++i)
            QVERIFY(!window->Entries()[std::size_t(i)].image.isNull());
        delete window;
    }

    // Closing while the thumbnails are made: no crash, nothing arrives afterwards.
    void closeWhileLoading()
    {
        const QString folder = testutils::freshFolder("closing");
        writePicture(folder + "c00.bmp", Qt::gray, QSize(1200, 900));
        for (int i = 1; i < 60; ++i)
            QFile::link(folder + "c00.bmp", folder + QStringLiteral("c%1.bmp").arg(i, 2, 10, QLatin1Char('0')));
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host, 2, false);
        window->close();
        QTRY_VERIFY(!window);
        QTest::qWait(200);
        QVERIFY(!host.state.BrowserOpen);
        QVERIFY(!host.state.ThumbnailsLoading);
        QVERIFY(host.timerOn);
    }

    // Unchecking the switch (and agreeing) while a scroll pass loads: the pictures made
    // afterwards, and the one in hand, leave no cache file behind.
    void switchOffDuringScrollPass()
    {
        const QString folder = testutils::freshFolder("switchoff");
        for (int i = 0; i < 150; ++i)
            writePicture(folder + QStringLiteral("s%1.bmp").arg(i, 3, 10, QLatin1Char('0')), Qt::cyan);
        writeBytes(folder + "s000.TMN", "old"); // a picture's cache file turns the cache on
        auto gate = std::make_shared<JobGate>();
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host, 1, true, gatedLoad(gate));
        makeThreeByTwo(*window);
        QVERIFY(waitForPass(host));
        QVERIFY(window->ckSaveThumbnail->isChecked());
        QVERIFY(!cacheFiles(folder).isEmpty());

        gate->Close();
        const int before = gate->Arrived();
        // The last page lies beyond what the first, whole-screen pass had in view.
        window->VScroll1->setValue(window->VScroll1->maximum());
        QVERIFY2(gate->WaitArrived(before + 1), "the scroll pass started no job within 10 s");
        QVERIFY(window->ckSaveThumbnail->isEnabled());
        window->Ask = [](const QString &) { return true; };
        window->ckSaveThumbnail->click();
        QVERIFY(!window->ckSaveThumbnail->isChecked());
        QCOMPARE(cacheFiles(folder), QStringList{});
        gate->Open();
        QVERIFY(waitForPass(host));
        for (int i = window->grid->First(); i < window->grid->End(); ++i)
            QVERIFY(!window->Entries()[std::size_t(i)].image.isNull());
        QCOMPARE(cacheFiles(folder), QStringList{});
        delete window;
    }

    // A pass interrupted by a resize or by the name toggle: afterwards every thumbnail in
    // view is loaded, the ones the first pass had queued included.
    void interruptedPassLoadsAllInView_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::newRow("resize") << false;
        QTest::newRow("names toggled") << true;
    }
    void interruptedPassLoadsAllInView()
    {
        QFETCH(bool, toggle);
        const QString folder = testutils::freshFolder("interrupted");
        for (int i = 0; i < 40; ++i)
            writePicture(folder + QStringLiteral("i%1.bmp").arg(i, 2, 10, QLatin1Char('0')), Qt::yellow);
        auto gate = std::make_shared<JobGate>(false);
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host, 1, false, gatedLoad(gate));
        QVERIFY2(gate->WaitArrived(1), "no thumbnail job started within 10 s");
        if (toggle)
            window->mnShowFileName->trigger();
        else
            window->resize(window->width() - 100, window->height() - 50);
        gate->Open();
        QVERIFY(waitForPass(host));
        QVERIFY(window->grid->End() > window->grid->First() + 1);
        for (int i = window->grid->First(); i < window->grid->End(); ++i)
            QVERIFY2(!window->Entries()[std::size_t(i)].image.isNull(), qPrintable(QString::number(i)));
        delete window;
    }

    // A picture that does not answer (held on its worker): destroying the browser returns at
    // once, and the worker ending later reaches nothing of it.
    void destroyWhilePictureHangs()
    {
        const QString folder = threePictures("hanging");
        auto gate = std::make_shared<JobGate>(false, std::chrono::seconds(3));
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host, 1, false, gatedLoad(gate));
        QVERIFY2(gate->WaitArrived(1), "no thumbnail job started within 10 s");
        QElapsedTimer clock;
        clock.start();
        window->close();
        delete window;
        const qint64 took = clock.elapsed();
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
        gate->Open();
        QVERIFY2(gate->WaitLeft(1), "the held job did not end within 10 s");
        QTest::qWait(100);
        QCOMPARE(gate->Arrived(), 1);
        QVERIFY(!host.state.BrowserOpen);
    }

    // An archive set: thumbnails from the members, no extracted copy left behind.
    void archiveSet()
    {
        QVERIFY2(sources::ArchiveLibrary::Instance().IsReady(), "libunlha32 next to the test");
        const QString folder = testutils::freshFolder("archive");
        writeMagentaArchive(folder + "pics.lzh", {"one.bmp", "two.bmp", "three.bmp"});
        FakeHost host;
        host.useFolder(folder, "*.bmp");
        host.state.SetIsArchive = true;
        host.state.SetArchiveName = "pics.lzh";
        QPointer<frmThumbnail> window = openBrowser(host);
        QCOMPARE(window->ThumbnailCount(), 3);
        QCOMPARE(loadedCount(*window), 3);
        QCOMPARE(window->Entries()[0].image.pixelColor(40, 30), QColor(Qt::magenta));
        QCOMPARE(testutils::filesBelow(host.state.WorkFolder),
                 QStringList{});
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"pics.lzh"});
        delete window;
    }
    // Unchecking the switch in an archive set takes the members' cache files (by their base
    // names) and leaves the rest of the folder's ".TMN" files: a user's notes.tmn, and one
    // named after no member and no picture.
    void switchOffInArchiveSetTakesOnlyMembers()
    {
        QVERIFY2(sources::ArchiveLibrary::Instance().IsReady(), "libunlha32 next to the test");
        const QString folder = testutils::freshFolder("archiveoff");
        writeMagentaArchive(folder + "pics.lzh", {"one.bmp", "sub/two.bmp"});
        writePicture(folder + "loose.jpg", Qt::red);
        for (const char *name : {"one.TMN", "two.TMN", "loose.TMN", "gone.TMN", "notes.tmn"})
            writeBytes(folder + name, "BM");
        FakeHost host;
        host.useFolder(folder, "*.bmp");
        host.state.SetIsArchive = true;
        host.state.SetArchiveName = "pics.lzh";
        QPointer<frmThumbnail> window = openBrowser(host);
        QVERIFY(window->ckSaveThumbnail->isChecked());
        window->Ask = [](const QString &) { return true; };
        window->ckSaveThumbnail->click();
        QVERIFY(!window->ckSaveThumbnail->isChecked());
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.tmn")}, QDir::Files, QDir::Name), (QStringList{"gone.TMN", "notes.tmn"}));
        QVERIFY(QFile::exists(folder + "notes.tmn"));
        delete window;
    }

    // A hidden temporary file that a killed earlier run left beside the pictures goes when the
    // browser opens the folder; a fresh one (maybe being written) and a user's file stay.
    void openingRemovesLeftovers()
    {
        const QString folder = threePictures("leftovers");
        const QString old = folder + ".vorelt-2a-1234abcd-0.tmp";
        const QString fresh = folder + ".vorelt-2b-1234abcd-1.tmp";
        const QString users = folder + ".vorelt-mine.tmp";
        for (const QString &path : {old, fresh, users}) {
            writeBytes(path, "BM half");
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QDateTime when = path == fresh ? QDateTime::currentDateTime()
                                                 : QDateTime::currentDateTime().addSecs(-300);
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        FakeHost host;
        host.useFolder(folder);
        QPointer<frmThumbnail> window = openBrowser(host);
        QTRY_VERIFY2_WITH_TIMEOUT(!QFile::exists(old), "the leftover is still there", 10000);
        QVERIFY(QFile::exists(fresh));
        QVERIFY(QFile::exists(users));
        delete window;
    }
};

QTEST_MAIN(TestBrowserCache)
#include "test_browser_cache.moc"
