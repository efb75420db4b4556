// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QTest>

#include "sources/folderlisting.h"
#include "testutils.h"

using folderlisting::Mount;
using folderlisting::Place;

// Registering both vector types as metatypes lets QTest data columns hold them and lets QFETCH
// read them back in the test slots.
Q_DECLARE_METATYPE(std::vector<Mount>)
Q_DECLARE_METATYPE(std::vector<Place>)

namespace {

// Creates an empty file, or truncates an existing one. A failed open fails the running test
// through QVERIFY, which returns only from this helper, so the caller carries on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestFolderListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the mounts passed to SelectPlaces with home "/home/aki" and the places
    // expected back, in order. Root and home lead every row, even when there are no mounts.
    void places_data()
    {
        QTest::addColumn<std::vector<Mount>>("mounts");
        QTest::addColumn<std::vector<Place>>("places");
        const Place root{"/", "/"};
        const Place home{"/home/aki", "ホーム (/home/aki)"};

        QTest::newRow("no mounts") << std::vector<Mount>{} << std::vector<Place>{root, home};
        // Kernel, runtime, snap, container and per-user portal mounts are expected to be dropped,
        // and so are "/tmp" and "/boot/efi" despite its label. A kept mount is shown as "label
        // (path)" when it has a label and as the bare path otherwise, as "/home" shows.
        QTest::newRow("a typical desktop")
            << std::vector<Mount>{{"/", "ext4", ""},
                                  {"/proc", "proc", ""},
                                  {"/sys", "sysfs", ""},
                                  {"/dev", "devtmpfs", ""},
                                  {"/dev/pts", "devpts", ""},
                                  {"/run", "tmpfs", ""},
                                  {"/sys/fs/cgroup", "cgroup2", ""},
                                  {"/tmp", "tmpfs", ""},
                                  {"/snap/core/123", "squashfs", ""},
                                  {"/boot/efi", "vfat", "EFI"},
                                  {"/home", "ext4", ""},
                                  {"/data", "xfs", "写真"},
                                  {"/media/aki/CAMERA", "vfat", "CAMERA"},
                                  {"/run/media/aki/USB STICK", "exfat", "USB STICK"},
                                  {"/run/user/1000/doc", "fuse.portal", ""},
                                  {"/var/lib/docker/overlay2/x/merged", "overlay", ""}}
            << std::vector<Place>{root, home, {"/home", "/home"}, {"/data", "写真 (/data)"},
                                  {"/media/aki/CAMERA", "CAMERA (/media/aki/CAMERA)"},
                                  {"/run/media/aki/USB STICK", "USB STICK (/run/media/aki/USB STICK)"}};
        // "/home/aki/" is the home path with a trailing slash, so it adds nothing. The second
        // "/mnt/nas" is a duplicate and adds nothing either.
        QTest::newRow("each path once, trailing slash ignored")
            << std::vector<Mount>{{"/home/aki/", "ext4", ""}, {"/mnt/nas", "nfs4", ""},
                                  {"/mnt/nas", "nfs4", ""}}
            << std::vector<Place>{root, home, {"/mnt/nas", "/mnt/nas"}};
    }

    // Places are flattened to "path|label" strings so that a mismatch prints two readable lists.
    void places()
    {
        QFETCH(std::vector<Mount>, mounts);
        QFETCH(std::vector<Place>, places);
        const std::vector<Place> selected = folderlisting::SelectPlaces(QStringLiteral("/home/aki"), mounts);
        QStringList got, want;
        for (const Place &p : selected)
            got << p.path + QLatin1Char('|') + p.label;
        for (const Place &p : places)
            want << p.path + QLatin1Char('|') + p.label;
        QCOMPARE(got, want);
    }

    // Each row expects the place whose path is the longest prefix of the folder that ends on a
    // whole path component.
    void placeForFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("place");
        QTest::newRow("root itself") << "/" << "/";
        QTest::newRow("outside home") << "/usr/share" << "/";
        QTest::newRow("home itself") << "/home/aki" << "/home/aki";
        QTest::newRow("deep in home") << "/home/aki/写真/2024/" << "/home/aki";
        // "/home/aki/nas" wins over "/home/aki" because it is the longer matching place.
        QTest::newRow("volume inside home wins") << "/home/aki/nas/a" << "/home/aki/nas";
        // "/home/akiko" starts with the text "/home/aki" but not at a component boundary, so it
        // falls back to "/home".
        QTest::newRow("a name that only starts alike") << "/home/akiko" << "/home";
        // The star must be taken as a plain character, not as a wildcard.
        QTest::newRow("a folder name with a star") << "/home/aki/*new*" << "/home/aki";
    }

    void placeForFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, place);
        // The places are not in length order, so the right answer cannot come from simply taking
        // the first or last prefix in the list.
        const std::vector<Place> places{{"/", "/"}, {"/home/aki", "h"}, {"/home", "/home"},
                                        {"/home/aki/nas", "nas"}};
        const int index = folderlisting::PlaceForFolder(places, folder);
        // A negative index fails the row before it is used to index places.
        QVERIFY(index >= 0);
        QCOMPARE(places[std::size_t(index)].path, place);
    }

    void listings()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("listing"));
        // Only non-hidden names ending in ".bmp", in any case, should match. "bmp" has no dot,
        // "x.bmp.txt" ends otherwise, and "d.jpg" matches neither pattern.
        for (const char *name : {"b.BMP", "a.bmp", ".h.bmp", "C.bmp", "d.jpg", "bmp", "x.bmp.txt"})
            touch(folder + QLatin1String(name));
        for (const char *name : {"zeta", "Alpha", "beta", ".git", "sub.bmp"})
            QVERIFY(QDir().mkpath(folder + QLatin1String(name)));
        // "link.bmp" points at a file and is listed as one. "linked" points at a folder and is
        // listed among the subfolders. "dangling.bmp" points at nothing and appears in neither
        // list.
        QVERIFY(QFile::link(folder + QStringLiteral("a.bmp"), folder + QStringLiteral("link.bmp")));
        QVERIFY(QFile::link(folder + QStringLiteral("zeta"), folder + QStringLiteral("linked")));
        QVERIFY(QFile::link(folder + QStringLiteral("gone"), folder + QStringLiteral("dangling.bmp")));

        // Patterns are separated by ';' and matched without regard to case, so "*.BMP" takes
        // "a.bmp". "sub.bmp" is a folder and is left out of the file list.
        const auto files = folderlisting::ListMatchingFiles(folder, QStringLiteral("*.BMP;*.gif"));
        QVERIFY(files.readable);
        // Names come back sorted as SortNames sorts, with case folded, so "C.bmp" falls between
        // "b.BMP" and "link.bmp". The hidden ".git" folder is also missing from the subfolder list
        // below.
        QCOMPARE(files.names, (QStringList{"a.bmp", "b.BMP", "C.bmp", "link.bmp"}));
        const auto folders = folderlisting::ListSubfolders(folder);
        QVERIFY(folders.readable);
        QCOMPARE(folders.names, (QStringList{"Alpha", "beta", "linked", "sub.bmp", "zeta"}));

        // A folder that does not exist gives readable false and an empty name list.
        const auto missing = folderlisting::ListSubfolders(folder + QStringLiteral("gone"));
        QVERIFY(!missing.readable);
        QVERIFY(missing.names.isEmpty());
    }

    // The expected order compares without case, and puts the capital first when two names differ
    // only in case. Digits compare as characters, so "10" precedes "9".
    void sortNames()
    {
        QStringList names{"b", "B", "a", "Ab", "aa", "写真", "10", "9"};
        folderlisting::SortNames(names);
        QCOMPARE(names, (QStringList{"10", "9", "a", "aa", "Ab", "B", "b", "写真"}));
    }
};

QTEST_GUILESS_MAIN(TestFolderListing)
#include "test_folderlisting.moc"
