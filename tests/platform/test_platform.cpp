// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

#include "platform/appinfo.h"
#include "platform/checkedfile.h"
#include "platform/paths.h"
#include "platform/patternmatch.h"
#include "platform/settingsstore.h"
#include "platform/singleinstance.h"
#include "platform/uniquefd.h"
#include "testutils.h"

// Tests the platform layer: file-name pattern matching, folder and runtime-file paths, the
// single-instance lock, the settings store, temporary save files and descriptor ownership. Several
// tests change process-wide state (environment variables, permissions, mounts) and put it back
// before their checks run.
class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The application name feeds the work folder, lock, socket and store paths, so every test
    // expects the "Vorelt" name set here.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    // Patterns use only "*" (any run, including none) and "?" (exactly one character). Matching
    // ignores case, including non-ASCII letters, and must cover the whole name.
    void patternMatch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star ext") << "*.jpg" << "sea.jpg" << true;
        QTest::newRow("case-insensitive") << "*.jpg" << "A.JPG" << true;
        QTest::newRow("other ext") << "*.jpg" << "sea.jpeg" << false;
        QTest::newRow("star matches empty") << "*.bmp" << ".bmp" << true;
        QTest::newRow("question one") << "a?.gif" << "ab.gif" << true;
        QTest::newRow("question not zero") << "a?.gif" << "a.gif" << false;
        QTest::newRow("two stars") << "*a*b*" << "xxaYYbzz" << true;
        // "*ab" against "aab": the star first takes nothing, "a" matches but "a" is not "b", so
        // the star grows by one and "ab" matches the rest.
        QTest::newRow("backtrack") << "*ab" << "aab" << true;
        QTest::newRow("no match tail") << "*ab" << "aba" << false;
        QTest::newRow("star alone") << "*" << "" << true;
        QTest::newRow("empty pattern empty name") << "" << "" << true;
        QTest::newRow("empty pattern") << "" << "a" << false;
        QTest::newRow("japanese") << "*.jpg" << "海.JPG" << true;
        QTest::newRow("exact") << "sea.bmp" << "SEA.BMP" << true;
        QTest::newRow("prefix only") << "sea" << "sea.bmp" << false;
        // Checks case folding beyond ASCII: "Ä" in the pattern matches "ä" in the name.
        QTest::newRow("german sharp s folds") << "*.Ä" << "x.ä" << true;
    }
    void patternMatch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(platform::MatchFilePattern(pattern, name), matches);
    }

    // The name is 5000 'a' and the pattern ends in 'b', so there is no match. A matcher that
    // retried every split for each of the eight stars would face a huge number of combinations.
    // Only the false result is checked, so a slow matcher shows up as a hang, not a failure.
    void patternMatchHasNoExponentialBlowUp()
    {
        // A pathological pattern finishes at once with the single-backtrack matcher.
        const QString name(5000, QLatin1Char('a'));
        QVERIFY(!platform::MatchFilePattern(QStringLiteral("*a*a*a*a*a*a*a*a*b"), name));
    }

    void folders()
    {
        QCOMPARE(platform::WindowsDir(), QDir::homePath() + QStringLiteral("/Pictures/"));
        const QString work = platform::WorkFolder();
        QCOMPARE(work, QDir::homePath() + QStringLiteral("/.local/share/Vorelt/"));
        QVERIFY(QFileInfo(work).isDir());
        // The mask must come out empty: the work folder may not be readable by group or others,
        // nor writable by others.
        QCOMPARE(QFileInfo(work).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                  | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(platform::WinIniPath(), work + QStringLiteral("WIN.INI"));
    }

    void trailingSlash_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/a" << "/a/";
        QTest::newRow("already") << "/a/" << "/a/";
        QTest::newRow("root") << "/" << "/";
    }
    void trailingSlash()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(platform::WithTrailingSlash(folder), expected);
    }

    void applicationName() { QCOMPARE(platform::ApplicationName(), QStringLiteral("Vorelt")); }

    void singleInstance()
    {
        platform::SingleInstance first;
        QVERIFY(first.tryAcquire());
        // A holder that asks again is not refused by its own lock.
        QVERIFY(first.tryAcquire()); // asking again keeps it

        // Another process must be refused while we hold it.
        QProcess other;
        // Runs this test binary in child mode (see main), which exits with 1 when the lock is
        // refused.
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--try-lock")});
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 1);
    }

    // The settings file on a full disk: a write that cannot reach the disk whole leaves the
    // earlier file as it was.
    void storeSurvivesAFullDisk()
    {
        const QString folder = QFileInfo(platform::StoreFilePath()).absolutePath();
        QDir().mkpath(folder);
        QProcess mount;
        // A 64 KiB tmpfs is mounted over the store's folder so that it can be filled. This needs
        // privileges, hence the skip below.
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                              QStringLiteral("-o"), QStringLiteral("size=64k"),
                                              QStringLiteral("tmpfs"), folder});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            QSKIP("mounting a tmpfs is not permitted here");
        platform::WriteStoreValue(QStringLiteral("Settings"), QStringLiteral("Order"), QStringLiteral("1"));
        platform::WriteStoreValue(QStringLiteral("FileSets"), QStringLiteral("SetSpec1"), QStringLiteral("/p/*.jpg"));
        QFile store(platform::StoreFilePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray before = store.readAll();
        store.close();
        QVERIFY(before.contains("Order=1"));
        QFile filler(folder + QStringLiteral("/filler"));
        // Unbuffered makes each write go to the file at once, so the loop stops at the first short
        // write, when the tmpfs is full.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        // This write has no room on the disk. The file read next must be byte for byte the one
        // read before it.
        platform::WriteStoreValue(QStringLiteral("Settings"), QStringLiteral("Interval"), QStringLiteral("45"));

        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray after = store.readAll();
        store.close();
        // Unmounts before the comparison so that a mismatch does not leave the tmpfs mounted.
        QProcess::execute(QStringLiteral("umount"), {folder});
        QCOMPARE(after, before);
    }

    // Thumbnail workers write cache files at once: every one of them gets a temporary file of
    // its own, named after this process (not from a generator they share, which is a data
    // race ThreadSanitizer reports), and each lands under its own final name.
    void temporaryFilesFromManyThreads()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("temporaries"));
        // 8 threads × 40 files gives 320 save files, all opened at the same time.
        constexpr int Threads = 8;
        constexpr int PerThread = 40;
        std::vector<std::unique_ptr<platform::CheckedSaveFile>> files;
        for (int i = 0; i < Threads * PerThread; ++i)
            files.push_back(std::make_unique<platform::CheckedSaveFile>(
                folder + QStringLiteral("file-%1").arg(i)));
        std::vector<std::thread> threads;
        // Threads add to this at once, so it is atomic. Every Open must succeed, so the count must
        // reach 320.
        std::atomic<int> opened{0};
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = t * PerThread; i < (t + 1) * PerThread; ++i)
                    opened += files[i]->Open() ? 1 : 0;
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(opened.load(), Threads * PerThread);
        // QDir::Hidden also lists dot-named entries. Right after Open, each save file should
        // appear only as its temporary.
        const QStringList temporaries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(temporaries.size(), Threads * PerThread);
        // Expected prefix: TemporaryPrefix, the process id in hexadecimal, then '-'. For pid 4660
        // the id part is "1234".
        const QString ours = QLatin1String(platform::TemporaryPrefix) + QString::number(::getpid(), 16)
                             + QLatin1Char('-');
        for (const QString &name : temporaries)
            QVERIFY2(name.startsWith(ours) && name.endsWith(QLatin1String(".tmp")), qPrintable(name));
        for (auto &file : files) {
            QVERIFY(file->write("x", 1) == 1);
            // After Commit, the folder still holds 320 files and none ends in ".tmp", so each
            // temporary was moved to its final name.
            QVERIFY(file->Commit());
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), Threads * PerThread);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    void unchangedValueIsNotWrittenAgain()
    {
        platform::WriteStoreValue(QStringLiteral("Settings"), QStringLiteral("Timer"), QStringLiteral("Yes"));
        const QByteArray path = QFile::encodeName(platform::StoreFilePath());
        struct stat before{};
        QCOMPARE(::stat(path.constData(), &before), 0);
        platform::WriteStoreValue(QStringLiteral("Settings"), QStringLiteral("Timer"), QStringLiteral("Yes"));
        struct stat after{};
        QCOMPARE(::stat(path.constData(), &after), 0);
        // The test relies on a store write replacing the file, which gives it a new inode. An
        // equal inode shows that writing the same value left the file untouched.
        QCOMPARE(after.st_ino, before.st_ino);
        // A changed value is written.
        platform::WriteStoreValue(QStringLiteral("Settings"), QStringLiteral("Timer"), QStringLiteral("No"));
        QCOMPARE(platform::ReadStoreValue(QStringLiteral("Settings"), QStringLiteral("Timer")), QStringLiteral("No"));
        QFile store(platform::StoreFilePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(store.readAll().contains("Timer=No"));
    }

    void oversizedStoreIsSetAside_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("setAside");
        // The limit is 1 MB (1048576 bytes). A file of exactly 1048576 bytes is kept, and one of
        // 1048577 is set aside.
        QTest::newRow("a small file") << qint64(300) << false;
        QTest::newRow("exactly 1 MB") << qint64(1024 * 1024) << false;
        QTest::newRow("one byte over 1 MB") << qint64(1024 * 1024 + 1) << true;
        QTest::newRow("50 MB") << qint64(50) * 1024 * 1024 << true;
    }
    void oversizedStoreIsSetAside()
    {
        QFETCH(qint64, size);
        QFETCH(bool, setAside);
        const QString path = platform::StoreFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.resize(size));
        }
        // Returns the new path when the file was moved and an empty string otherwise. A moved file
        // keeps its size under a ".broken-" name next to the store.
        const QString moved = platform::SetAsideOversizedStore();
        QCOMPARE(!moved.isEmpty(), setAside);
        QCOMPARE(QFile::exists(path), !setAside);
        if (setAside) {
            QVERIFY2(moved.startsWith(path + QStringLiteral(".broken-")), qPrintable(moved));
            QCOMPARE(QFileInfo(moved).size(), size);
            QFile::remove(moved);
        }
        QFile::remove(path);
    }

    void staleLockOfACrashedRunIsTakenOver()
    {
        // A lock file naming a process that no longer exists, as a crash leaves it.
        QProcess gone;
        // "echo $$" prints the shell's own pid. Once the shell has finished, that pid names a
        // process that has exited.
        gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(gone.waitForFinished());
        const QByteArray deadPid = gone.readAllStandardOutput().trimmed();
        QVERIFY(!deadPid.isEmpty());
        QFile lock(platform::SingleInstance::lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Writes the lock in the layout QLockFile uses: pid, application name, host name, one per
        // line. The child can then judge it stale and take it over (exit code 0).
        lock.write(deadPid + "\nVorelt\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--try-lock")});
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
    }

    // Each descriptor is closed exactly once, whichever owner it ends up with.
    void uniqueFdClosesOnce()
    {
        // fcntl with F_GETFD fails on a closed descriptor, so this tells whether an fd is still
        // open.
        const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        {
            platform::UniqueFd a(fds[0]);
            platform::UniqueFd b(std::move(a));
            QVERIFY(!a.IsValid());
            QCOMPARE(b.Get(), fds[0]);
            platform::UniqueFd c(fds[1]);
            // Move assignment closes the descriptor the target held (fds[1]) before taking the
            // moved one.
            c = std::move(b); // c's own descriptor goes, fds[0] moves in
            QVERIFY(!isOpen(fds[1]));
            QVERIFY(isOpen(fds[0]));
            // Self-move assignment must not close the descriptor the object holds.
            c = std::move(c);
            QVERIFY(isOpen(fds[0]));
        }
        QVERIFY(!isOpen(fds[0]));

        // Released: the new owner closes it. Close reports and leaves nothing to close twice.
        QCOMPARE(::pipe(fds), 0);
        int kept = -1;
        {
            platform::UniqueFd d(fds[0]);
            // Release hands back the fd and drops ownership. kept must still be open after d is
            // destroyed, and this test closes it at the end.
            kept = d.Release();
            platform::UniqueFd e(fds[1]);
            QVERIFY(e.Close());
            QVERIFY(!e.IsValid());
            // A second Close on an empty object still returns true and closes nothing.
            QVERIFY(e.Close());
        }
        QVERIFY(isOpen(kept));
        QVERIFY(!isOpen(fds[1]));
        ::close(kept);
    }

    // Without a session runtime folder the lock and the socket go to a folder of this user's
    // alone, never to the shared temporary folder; one that others may write in is refused.
    void runtimeFileWithoutRuntimeFolder()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString lock = platform::RuntimeFile(QStringLiteral(".lock"));
        const QString folder = QFileInfo(lock).absolutePath();
        struct stat info{};
        // The folder's mode is recorded before the chmod below. The checks that follow therefore
        // see the folder as RuntimeFile made it: owned by this user, mode 0700.
        const int statResult = ::lstat(QFile::encodeName(folder).constData(), &info);
        ::chmod(QFile::encodeName(folder).constData(), 0770);
        // With group write allowed (0770), RuntimeFile warns and returns an empty string instead
        // of a path.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a folder of this user's alone"));
        const QString refused = platform::RuntimeFile(QStringLiteral(".lock"));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        // The mode and the variable are restored before any check, because a failing QCOMPARE
        // returns from the test at once.
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY2(QFileInfo(lock).absolutePath() != QDir::tempPath(), qPrintable(lock));
        // Without XDG_RUNTIME_DIR, the lock goes under XDG_CACHE_HOME and never into
        // QDir::tempPath().
        QVERIFY2(lock.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QLatin1Char('/')), qPrintable(lock));
        QCOMPARE(QFileInfo(lock).fileName(), platform::ApplicationName() + QStringLiteral(".lock"));
        QCOMPARE(statResult, 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, getuid());
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QCOMPARE(refused, QString());
    }

    // The lock, the socket and the helper's id all live in the session's runtime folder.
    void runtimeFileInRuntimeFolder()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QString folder = testutils::freshFolder(QStringLiteral("runtime"));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
        // freshFolder's path ends in '/', as the comparison below shows, so chopped(1) drops that
        // slash before it becomes the runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.chopped(1)));
        const QString lock = platform::RuntimeFile(QStringLiteral(".lock"));
        const QString lockPath = platform::SingleInstance::lockFilePath();
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(lock, folder + platform::ApplicationName() + QStringLiteral(".lock"));
        // The single-instance lock path is the same file RuntimeFile gives for ".lock".
        QCOMPARE(lockPath, lock);
    }
};

// One binary serves as both test runner and lock child.
int main(int argc, char *argv[])
{
    // Child mode: try the lock once and report by exit status (0 acquired, 1 refused).
    if (argc == 2 && qstrcmp(argv[1], "--try-lock") == 0) {
        QCoreApplication app(argc, argv);
        // The child sets the same application name as the tests, so it resolves the same lock path
        // as the parent.
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        platform::SingleInstance instance;
        return instance.tryAcquire() ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_platform.moc"
