// SPDX-License-Identifier: MIT
#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/time.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "sources/thumbnailcache.h"
#include "platform/temporaryname.h"
#include "sources/thumbnailcachefile.h"
#include "testutils.h"

namespace {

// Creates or overwrites the file with the given bytes; a failed open records a test failure and
// returns from this helper only, not from the calling test.
void touch(const QString &path, const QByteArray &content = QByteArrayLiteral("x"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as "(missing)", so it compares unequal to any expected
// content, the empty one included.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Names files, folders and hidden entries alike, sorted, so a listing compares equal however the
// file system ordered it and shows any leftover temporary file.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden
                                                   | QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    names.sort();
    return names;
}

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deleteCache_data()
    {
        // Folder contents (a trailing "/" makes a folder), the answer, then the expectations.
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left");

        // "notes.TMN.txt" and "tmn" are not cache file names, so a folder of these holds nothing
        // to delete and no question is put.
        const QStringList pictures{"a.jpg", "b.bmp", "notes.TMN.txt", "tmn"};
        QTest::newRow("no cache file: not asked")
            << pictures << true << false << false << pictures;
        QTest::newRow("only a folder named like one: not asked")
            << QStringList{"a.jpg", "old.TMN/"} << true << false << false
            << QStringList{"a.jpg", "old.TMN"};
        QTest::newRow("declined: everything stays")
            << QStringList{"a.jpg", "a.TMN"} << false << true << false
            << QStringList{"a.TMN", "a.jpg"};
        // Every case of ".tmn" beside a picture goes; the folder "d.TMN" and "notes.TMN.txt" stay,
        // as do all the pictures.
        QTest::newRow("agreed: every case of the extension goes")
            << QStringList{"a.jpg", "a.TMN", "b.BMP", "b.tmn", "c.gif", "c.Tmn", "e.jpeg", "e.TMN",
                           "f.png", "f.TMN", "notes.TMN.txt", "d.TMN/"}
            << true << true << true
            << QStringList{"a.jpg", "b.BMP", "c.gif", "d.TMN", "e.jpeg", "f.png", "notes.TMN.txt"};
        // An empty cache file still counts as one and is deleted.
        QTest::newRow("agreed, empty cache files too")
            << QStringList{"sea.jpg", "sea.TMN="} << true << true << true << QStringList{"sea.jpg"};
        // Only files named after a picture of the folder are cache files: a user's notes.tmn
        // and the file of a picture no longer there stay.
        QTest::newRow("agreed: only those of the pictures")
            << QStringList{"a.jpg", "a.TMN", "b.TMN", "notes.tmn", ".TMN", "notes.txt", "x.TMN.jpg"}
            << true << true << true
            << QStringList{".TMN", "a.jpg", "b.TMN", "notes.tmn", "notes.txt", "x.TMN.jpg"};
        // Neither "b.TMN" nor "notes.tmn" has a picture of its name in the folder, so nothing
        // qualifies and the question is never put.
        QTest::newRow("no picture's cache file: not asked")
            << QStringList{"a.jpg", "b.TMN", "notes.tmn"} << true << false << false
            << QStringList{"a.jpg", "b.TMN", "notes.tmn"};
    }

    void deleteCache()
    {
        QFETCH(QStringList, contents);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, result);
        QFETCH(QStringList, left);

        const QString folder = testutils::freshFolder(QStringLiteral("cache"));
        for (const QString &entry : contents) {
            // The marker picks what to make: a trailing "/" a folder by mkpath, a trailing "=" an
            // empty file with the marker cut off, anything else a file holding "x".
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(folder + entry));
            else if (entry.endsWith(QLatin1Char('=')))
                touch(folder + entry.chopped(1), QByteArray());
            else
                touch(folder + entry);
        }

        QStringList questions;
        // The callback stands for the question to the user: it records each question and gives the
        // row's answer, which decides whether anything is deleted.
        const bool returned = DeleteThumbnailCache(folder, [&](const QString &question) {
            questions << question;
            return answer;
        });

        QCOMPARE(returned, result);
        // However many cache files there are, the user is asked once at most.
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.first(), "一覧イメージを " + folder + " から削除しますか？");
        QCOMPARE(filesIn(folder), left);
    }

    void missingFolderAsksNothing()
    {
        bool asked = false;
        // A folder that does not exist makes DeleteThumbnailCache return false before the callback
        // is reached; the callback would set asked and say yes.
        QVERIFY(!DeleteThumbnailCache(QDir::homePath() + QStringLiteral("/nowhere/"),
                                      [&](const QString &) { return asked = true; }));
        QVERIFY(!asked);
    }

    // The cache file sits in the folder and takes the picture's name with its last extension
    // replaced by "TMN": "a.b.gif" gives "a.b.TMN", "x.jpeg" gives "x.TMN".
    void cacheFileNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("cache");
        QTest::newRow("jpg") << "/p/" << "sunset.jpg" << false << "/p/sunset.TMN";
        QTest::newRow("two dots") << "/p/" << "a.b.gif" << false << "/p/a.b.TMN";
        QTest::newRow("long extension") << "/p/" << "x.jpeg" << false << "/p/x.TMN";
        QTest::newRow("capitals") << "/p/" << "SEA.BMP" << false << "/p/SEA.TMN";
        QTest::newRow("Japanese") << "/写真/" << "海.jpg" << false << "/写真/海.TMN";
        QTest::newRow("member") << "/p/" << "sea.jpg" << true << "/p/sea.TMN";
        // A member's folders come from whoever made the archive: only its base name counts,
        // and a name that leaves no file of the folder gives none (refused, logged).
        QTest::newRow("member in a folder") << "/p/" << "sub/sea.jpg" << true << "/p/sea.TMN";
        // Every "/" or "\" part before the base name is dropped, so "../../../out/trav.jpg" still
        // lands in "/p/" as "trav.TMN".
        QTest::newRow("member climbing") << "/p/" << "../../../out/trav.jpg" << true << "/p/trav.TMN";
        QTest::newRow("member climbing, backslash") << "/p/" << "..\\..\\out\\t.jpg" << true << "/p/t.TMN";
        QTest::newRow("member absolute") << "/p/" << "/etc/cron.d/x.jpg" << true << "/p/x.TMN";
        // Only the member's own name is cut at a dot: in "/p.d/" the name "sea" with no extension
        // gives "/p.d/sea.TMN".
        QTest::newRow("member without extension") << "/p.d/" << "sea" << true << "/p.d/sea.TMN";
        // Names whose last part is "..", "." or nothing leave no file to name, so the path is
        // empty.
        QTest::newRow("member dot-dot") << "/p/" << "a/.." << true << "";
        QTest::newRow("member dot") << "/p/" << "." << true << "";
        QTest::newRow("member folder only") << "/p/" << "sub\\" << true << "";
        QTest::newRow("member empty") << "/p/" << "" << true << "";
    }
    void cacheFileNames()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, member);
        QFETCH(QString, cache);
        // Refused rows expect the warning; QTest fails a row whose ignored message never arrives,
        // so each refusal must log it.
        if (cache.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no cache file for the archive member"));
        const auto made = member ? sources::ThumbnailCacheFile::ForMember(folder, name)
                                  : sources::ThumbnailCacheFile::ForPicture(folder + name);
        QCOMPARE(made.Path(), cache);
        // Refused is true exactly when no path was made.
        QCOMPARE(made.Refused(), cache.isEmpty());
    }

    void isCacheFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // The name must end in a dot and "tmn" in any case; ".TMN" alone counts, "tmn" without a
        // dot does not.
        QTest::newRow("capitals") << "a.TMN" << true;
        QTest::newRow("small letters") << "b.tmn" << true;
        QTest::newRow("mixed") << "c.Tmn" << true;
        QTest::newRow("hidden, no stem") << ".TMN" << true;
        QTest::newRow("more after it") << "notes.TMN.txt" << false;
        QTest::newRow("no dot") << "tmn" << false;
        QTest::newRow("a picture") << "a.jpg" << false;
    }
    void isCacheFileName()
    {
        QFETCH(QString, name);
        QTEST(sources::ThumbnailCacheFile::IsCacheFileName(name), "matches");
    }

    // Written whole or not at all, readable by the group and others as the umask lets, and
    // usable only with content.
    void writeRemoveUsable()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("write"));
        // Write hands the callback a device to fill and keeps the file only when the callback
        // returns true.
        const auto cache = sources::ThumbnailCacheFile::ForPicture(folder + "sea.jpg");
        QVERIFY(!cache.Exists());
        QVERIFY(!cache.Usable());

        // Here write("half") returns 4, so the callback returns false and Write fails; the empty
        // listing shows that neither the file nor a temporary was left.
        QVERIFY(!cache.Write([](QIODevice &file) { return file.write("half") < 0; }));
        QCOMPARE(filesIn(folder), QStringList());

        // With umask 027 a file made with mode 0666 ends up 0640 (0666 & ~027), the mode checked
        // below; the old mask is restored at once for later tests.
        const mode_t before = ::umask(027);
        const bool written = cache.Write([](QIODevice &file) { return file.write("BM..") == 4; });
        ::umask(before);
        QVERIFY(written);
        QCOMPARE(filesIn(folder), QStringList{"sea.TMN"});
        QVERIFY(cache.Usable());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(cache.Path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0640));

        QVERIFY(cache.Remove());
        QVERIFY(!cache.Exists());
        // Existence alone is not enough: a zero-byte file at the cache path must not be taken as
        // usable.
        touch(cache.Path(), QByteArray());
        QVERIFY(cache.Exists());
        QVERIFY(!cache.Usable());
    }
    // Cache files lie beside the user's pictures, where nobody cleans up after a killed
    // program: a kill in the middle of a write leaves no file of ours there, and an earlier
    // cache file as it was. The child process is killed from inside the write.
    void killedWhileWriting_data()
    {
        QTest::addColumn<QByteArray>("earlier"); // the cache file before; "-": none
        QTest::newRow("no cache file yet") << QByteArray("-");
        QTest::newRow("an empty one, being made again") << QByteArray();
        QTest::newRow("an older one, being made again") << QByteArray("BM old");
    }
    void killedWhileWriting()
    {
        QFETCH(QByteArray, earlier);
        const QString folder = testutils::freshFolder(QStringLiteral("killed"));
        touch(folder + "sea.jpg");
        const auto cache = sources::ThumbnailCacheFile::ForPicture(folder + "sea.jpg");
        if (earlier != "-")
            touch(cache.Path(), earlier);
        const QStringList before = filesIn(folder);

        // The write runs in a forked child so the kill ends only the child; the parent then
        // inspects the folder.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The callback writes 4000 bytes and kills its own process before returning, so Write
            // never reaches its end.
            cache.Write([](QIODevice &file) {
                file.write(QByteArray(4000, 'B'));
                ::raise(SIGKILL);
                return true;
            });
            ::_exit(3); // the kill did not come
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child that exits with status 3 reached _exit instead, meaning SIGKILL did not end it,
        // and fails this check.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the writer was not killed");
        // The listing includes hidden entries, so equality with the one taken before the fork
        // shows no partial file or temporary remains.
        QCOMPARE(filesIn(folder), before);
        // An earlier cache file, even an empty one, keeps its old bytes.
        if (earlier != "-")
            QCOMPARE(contentOf(cache.Path()), earlier);
    }

    // A whole write replaces an older cache file and leaves only it.
    void writeReplaces()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("replace"));
        const auto cache = sources::ThumbnailCacheFile::ForPicture(folder + "sea.jpg");
        touch(cache.Path(), "BM old");
        QVERIFY(cache.Write([](QIODevice &file) { return file.write("BM new") == 6; }));
        // Only sea.TMN remains, so the replacing write left nothing beside it.
        QCOMPARE(filesIn(folder), QStringList{"sea.TMN"});
        QCOMPARE(contentOf(cache.Path()), QByteArray("BM new"));
    }

    // Leftovers of earlier runs (or of earlier versions, which wrote every cache file through
    // a hidden name) go when the folder is opened: only names this program makes, of other
    // processes, a minute old.
    void staleTemporaries_data()
    {
        QTest::addColumn<QString>("name");  // "<own>" stands for a name of this process
        QTest::addColumn<int>("age");       // seconds since its last change
        QTest::addColumn<QString>("kind");  // file, folder or link
        QTest::addColumn<bool>("removed");
        // At 120 seconds old the entry is removed; the same name at 10 seconds stays.
        QTest::newRow("an old leftover") << ".vorelt-1f2e-0a1b2c3d-5.tmp" << 120 << "file" << true;
        QTest::newRow("just made: maybe in use") << ".vorelt-1f2e-0a1b2c3d-5.tmp" << 10 << "file" << false;
        // A name TemporaryName makes for this process stays even at 120 seconds.
        QTest::newRow("this process's own") << "<own>" << 120 << "file" << false;
        // Only the full shape of the name counts: the prefix alone, no leading dot, or more text
        // after ".tmp" keeps the entry.
        QTest::newRow("a user's file with the prefix") << ".vorelt-notes.tmp" << 120 << "file" << false;
        QTest::newRow("not hidden") << "vorelt-1f2e-0a1b2c3d-5.tmp" << 120 << "file" << false;
        QTest::newRow("other ending") << ".vorelt-1f2e-0a1b2c3d-5.tmp.txt" << 120 << "file" << false;
        // Only regular files go: a folder or a symbolic link with a matching name and age stays.
        QTest::newRow("a folder") << ".vorelt-1f2e-0a1b2c3d-5.tmp" << 120 << "folder" << false;
        QTest::newRow("a link") << ".vorelt-1f2e-0a1b2c3d-5.tmp" << 120 << "link" << false;
    }
    void staleTemporaries()
    {
        QFETCH(QString, name);
        QFETCH(int, age);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QString folder = testutils::freshFolder(QStringLiteral("stale"));
        if (name == "<own>") {
            // Replaces the "<own>" marker with a real name that TemporaryName makes for this
            // process with the ".vorelt-" prefix.
            name = QString::fromStdString(platform::TemporaryName(".vorelt-"));
            QVERIFY(name.startsWith(".vorelt-"));
        }
        touch(folder + "a.jpg");
        // "target" gives the link row something to point at; it must survive the removal pass.
        touch(folder + "target");
        const QByteArray path = QFile::encodeName(folder + name);
        if (kind == "folder")
            QVERIFY(QDir().mkdir(folder + name));
        else if (kind == "link")
            QCOMPARE(::symlink("target", path.constData()), 0);
        else
            touch(folder + name);
        // Both access and change times are set back by age seconds; lutimes dates a link itself
        // rather than its target.
        const struct timeval times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
        QCOMPARE(::lutimes(path.constData(), times), 0);

        // RemoveStaleTemporaries returns how many entries it removed: one for a stale row, none
        // otherwise.
        QCOMPARE(sources::ThumbnailCacheFile::RemoveStaleTemporaries(folder), removed ? 1 : 0);
        // exists() follows a link to its target, so isSymLink checks the link entry itself.
        QCOMPARE(QFileInfo::exists(folder + name) || QFileInfo(folder + name).isSymLink(), !removed);
        // The picture and the link's target must survive the pass.
        QVERIFY(QFileInfo::exists(folder + "a.jpg"));
        QVERIFY(QFileInfo::exists(folder + "target"));
    }
};

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnailcache.moc"
