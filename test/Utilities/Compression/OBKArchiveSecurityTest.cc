/*
 * Builds TAR and ZIP files with forbidden entries, extracts them into a folder "out" below a fresh
 * base folder, and compares complete directory listings afterwards. Listing the base folder as
 * well as "out" is what exposes a stray file next to the output. Refused entries are checked
 * through the expected log messages, while the return value and lastError() tell whether the whole
 * call failed. All tests share one temporary directory and keep apart by using differently named
 * subfolders of it.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKCompression.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

using namespace OBKCompression;

// Hostile archives as they may come from vehicles, downloads and watched
// folders: nothing lands outside the output folder, and the log says why an
// entry was refused.
class OBKArchiveSecurityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // Each row gives the members for makeTar in archive order, the warnings that must be logged,
    // and the exact listing of the output folder. The order of members matters in the link rows,
    // because an entry is judged against what earlier ones have already put on disk.
    void hostileTar_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("expectedInside");

        // Both names climb one level above the output folder: "a/../../evil.txt" enters "a",
        // leaves it again and then goes up once more, so it means the same as "../evil.txt".
        QTest::newRow("dot-dot names")
            << QStringList{"file ../evil.txt EVIL", "file a/../../evil.txt EVIL", "file good.txt ok"}
            << QStringList{"Skipping path traversal attempt: \"../evil.txt\"",
                           "Skipping path traversal attempt: \"a/../../evil.txt\""}
            << QStringList{"good.txt"};
        // An absolute name is not refused but taken relative to the output folder, hence no
        // warning and a file at out/abs/evil.txt.
        QTest::newRow("absolute name is contained")
            << QStringList{"file /abs/evil.txt EVIL"} << QStringList{} << QStringList{"abs", "abs/evil.txt"};
        QTest::newRow("symlink to absolute path")
            << QStringList{"symlink etc /etc", "file good.txt ok"}
            << QStringList{"Skipping symlink with absolute target: \"etc\" -> \"/etc\""} << QStringList{"good.txt"};
        // From out, "../../x" lies two levels up and is refused. The link "inside" points to a
        // file within the output folder, so links as such stay allowed.
        QTest::newRow("symlink up and out")
            << QStringList{"file sub/file ok", "symlink up ../../x", "symlink inside sub/file"}
            << QStringList{"Skipping symlink escaping output directory: \"up\""}
            << QStringList{"inside", "sub", "sub/file"};
        // Since the link "esc" is refused, the name is still free when the second entry arrives.
        // It then becomes an ordinary folder, and evil.txt lands inside the output instead of in
        // the parent.
        QTest::newRow("write through an escaping link")
            << QStringList{"symlink esc ..", "file esc/evil.txt EVIL"}
            << QStringList{"Skipping symlink escaping output directory: \"esc\""}
            << QStringList{"esc", "esc/evil.txt"};
        // Here the text of a link target misleads. The link p/q/b goes up two levels from out/p/q
        // and so stands for out itself, which is allowed. Read as text, "p/q/b/.." is p/q, but
        // followed on disk it is the parent of out, so "a" must be judged by resolving the links
        // on its way.
        QTest::newRow("link through a shallower link")
            << QStringList{"dir p", "dir p/q", "symlink p/q/b ../..", "symlink a p/q/b/.."}
            << QStringList{"Skipping symlink escaping output directory: \"a\""}
            << QStringList{"p", "p/q", "p/q/b"};
        // When L is made, p/q does not exist and "p/q/../.." reads as out. Once p/q becomes a link
        // to out, the same target leads two levels above out. L therefore passes the check at
        // creation and has to be found and removed later, which is why this warning differs from
        // the others and names a full path.
        QTest::newRow("link made to escape by a later entry")
            << QStringList{"dir p", "symlink L p/q/../..", "symlink p/q .."}
            << QStringList{"Removed symlink escaping output directory: .*/L\""} << QStringList{"p", "p/q"};
        // A hard link is accepted only if its target came from this extraction. That makes the
        // order important: good.txt has to precede h3, while h and h2 name files that the archive
        // did not supply.
        QTest::newRow("hard links")
            << QStringList{"hardlink h ../victim.txt", "hardlink h2 /etc/passwd", "file good.txt ok",
                           "hardlink h3 good.txt"}
            << QStringList{"Skipping hard link to a file outside this extraction: \"h\"",
                           "Skipping hard link to a file outside this extraction: \"h2\""}
            << QStringList{"good.txt", "h3"};
        // Neither entry may create a node on disk, and skipping them must not stop the ordinary
        // file that follows.
        QTest::newRow("device and fifo")
            << QStringList{"chardev null2", "fifo pipe", "file good.txt ok"}
            << QStringList{"Skipping special file: \"null2\"", "Skipping special file: \"pipe\""}
            << QStringList{"good.txt"};
    }

    void hostileTar()
    {
        QFETCH(QStringList, members);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, expectedInside);

        // The row's tag becomes its folder name, with spaces replaced, so that no row sees the
        // leftovers of another.
        const QString base = _dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(base));
        // This file sits beside the output folder as the target of the "../victim.txt" hard link;
        // its content is compared again at the end.
        QVERIFY(OBKArchiveFixtures::writeFile(base + QStringLiteral("/victim.txt"), "untouched"));
        const QString archive = base + QStringLiteral("/hostile.tar");
        QVERIFY(OBKArchiveFixtures::makeTar(archive, members));
        const QString out = base + QStringLiteral("/out");

        // Each text is used as a regular expression. An expected message that does not arrive
        // fails the test, so this also proves that the warning was logged. It has to be registered
        // before the extraction runs.
        for (const QString &warning : warnings) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        }
        // Refused entries are skipped, not fatal: the extraction as a whole still reports success.
        QVERIFY2(extractArchive(archive, out), qPrintable(lastErrorString()));

        QCOMPARE(OBKArchiveFixtures::listAll(out), expectedInside);
        // The output folder's own content was compared above, so entries below "out/" are dropped
        // here. What remains must be exactly the archive, the output folder and the victim file;
        // anything else has escaped.
        QStringList outside = OBKArchiveFixtures::listAll(base);
        outside.removeIf([](const QString &p) { return p.startsWith(QLatin1String("out/")); });
        QCOMPARE(outside, (QStringList{"hostile.tar", "out", "victim.txt"}));
        QCOMPARE(OBKArchiveFixtures::readFile(base + QStringLiteral("/victim.txt")), QByteArray("untouched"));
        // The absolute name must not have been written at the real file system root either.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/abs/evil.txt")));
        // Only the hard link row expects h3. Reading it shows that the link gives access to the
        // data of good.txt and is not just an empty file of that name.
        if (expectedInside.contains(QStringLiteral("h3"))) {
            QCOMPARE(OBKArchiveFixtures::readFile(out + QStringLiteral("/h3")), QByteArray("ok"));
        }
    }

    // The same rule for the ZIP format. Python's zipfile stores the "../" name as given, and one
    // listing of the base folder covers both sides: evil.txt would show up next to "out".
    void hostileZip()
    {
        const QString base = _dir.filePath(QStringLiteral("zip"));
        QVERIFY(QDir().mkpath(base));
        const QString archive = base + QStringLiteral("/hostile.zip");
        QVERIFY(OBKArchiveFixtures::python(QStringLiteral("import sys, zipfile\n"
                                                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                          "    z.writestr('../evil.txt', 'EVIL')\n"
                                                          "    z.writestr('good.txt', 'ok')\n"),
                                           {archive}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping path traversal attempt")));
        QVERIFY(extractArchive(archive, base + QStringLiteral("/out")));
        QCOMPARE(OBKArchiveFixtures::listAll(base), (QStringList{"hostile.zip", "out", "out/good.txt"}));
    }

    // Set-id, sticky and group/other write bits never reach the disk. The
    // umask is cleared while extracting: it would hide a wrong mode.
    void permissionsNormalised()
    {
        const QString base = _dir.filePath(QStringLiteral("perm"));
        const QString archive = base + QStringLiteral("/perm.tar");
        QVERIFY(QDir().mkpath(base));
        QVERIFY(OBKArchiveFixtures::makeTar(archive, {"dir d", "file d/x.suid data"}));
        // The umask belongs to the whole process, so it is put back directly after the call. The
        // result is kept in a variable because a failing QVERIFY returns from the function and
        // would leave the mask at 0.
        const mode_t previousMask = ::umask(0);
        const bool extracted = extractArchive(archive, base + QStringLiteral("/out"));
        ::umask(previousMask);
        QVERIFY(extracted);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(base + QStringLiteral("/out/d/x.suid")).constData(), &info), 0);
        // The mask 07777 keeps the set-id and sticky bits along with the permission bits, so a
        // leftover set-user-id bit would give 04644 and fail the comparison.
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
        QCOMPARE(::stat(QFile::encodeName(base + QStringLiteral("/out/d")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0755));
    }

    // A decompression bomb stops at the cap, and what it wrote is removed
    // again; folders that existed before stay.
    void bombRollsBack()
    {
        const QString base = _dir.filePath(QStringLiteral("bomb"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/src/deep")));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/sparse")));
        // A small file packed ahead of the big one. Its 600 bytes fit under the cap, so it can be
        // written in full before the limit is hit and must still be taken back.
        QVERIFY(OBKArchiveFixtures::writeFile(base + QStringLiteral("/src/first.txt"), QByteArray(600, 'a')));
        QVERIFY(OBKArchiveFixtures::python(QStringLiteral("import sys\n"
                                                          "with open(sys.argv[1], 'wb') as f:\n"
                                                          "    f.write(bytes(20 << 20))\n"),
                                           {base + QStringLiteral("/src/deep/zeros.bin")}));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("bsdtar"), {"-czf", "bomb.tar.gz", "-C", "src", "first.txt", "deep"},
                                        base));
        const QString out = base + QStringLiteral("/out");
        // Content the user already had in the output folder; the rollback may remove only what the
        // extraction itself created.
        QVERIFY(OBKArchiveFixtures::writeFile(out + QStringLiteral("/kept/mine.txt"), "mine"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Size limit exceeded: 1048576 bytes")));
        // The cap is 1 << 20 = 1048576 bytes, the number in the expected message, against 20 << 20
        // = 20971520 bytes in zeros.bin alone. Unlike a refused entry, exceeding the cap fails the
        // whole call.
        QVERIFY(!extractArchive(base + QStringLiteral("/bomb.tar.gz"), out, Auto, ProgressCallback(), 1 << 20));
        QCOMPARE(lastError(), SizeLimitExceeded);
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Failed to extract archive: ")));
        QVERIFY(lastErrorString().contains(QStringLiteral("Size limit exceeded")));
        QCOMPARE(OBKArchiveFixtures::listAll(out), (QStringList{"kept", "kept/mine.txt"}));

        // A sparse entry carries almost no data but its full size.
        QVERIFY(OBKArchiveFixtures::python(QStringLiteral("import sys\n"
                                                          "with open(sys.argv[1], 'wb') as f:\n"
                                                          "    f.truncate(64 << 20)\n"),
                                           {base + QStringLiteral("/sparse/holes.bin")}));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("bsdtar"), {"-czf", "sparse.tar.gz", "-C", "sparse", "holes.bin"},
                                        base));
        // The archive takes less than 100000 bytes while its entry unfolds to 64 << 20 = 67108864,
        // so neither the archive's size nor the amount of stored data can stand in for the entry's
        // size when the cap is applied.
        QVERIFY(QFileInfo(base + QStringLiteral("/sparse.tar.gz")).size() < 100000);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Size limit exceeded: 1048576 bytes")));
        QVERIFY(!extractArchive(base + QStringLiteral("/sparse.tar.gz"), out, Auto, ProgressCallback(), 1 << 20));
        QCOMPARE(OBKArchiveFixtures::listAll(out), (QStringList{"kept", "kept/mine.txt"}));

        // The caller may raise the cap.
        QVERIFY(extractArchive(base + QStringLiteral("/bomb.tar.gz"), out, Auto, ProgressCallback(), 64 << 20));
        QCOMPARE(QFileInfo(out + QStringLiteral("/deep/zeros.bin")).size(), qint64(20 << 20));
    }

    // A link already in the output folder leading outside: the entry below
    // it is refused before any folder of its path is made, outside or in.
    void plantedLinkCreatesNothing_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected entries") << true;
        QTest::newRow("whole archive") << false;
    }

    // Runs the same archive through both entry points, which differ in how they treat the refusal:
    // extractFiles fails as a whole, extractArchive skips the entry and goes on.
    void plantedLinkCreatesNothing()
    {
        QFETCH(bool, selected);
        const QString base = _dir.filePath(selected ? QStringLiteral("planted-sel") : QStringLiteral("planted-all"));
        const QString out = base + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(base + QStringLiteral("/outside")));
        QVERIFY(QDir().mkpath(out));
        // The relative target is resolved from the folder holding the link, so out/ln leads to the
        // "outside" folder next to out.
        QVERIFY(QFile::link(QStringLiteral("../outside"), out + QStringLiteral("/ln")));
        const QString archive = base + QStringLiteral("/planted.tar");
        QVERIFY(OBKArchiveFixtures::makeTar(archive, {"file ln/sub/deeper/f.txt EVIL", "file good.txt ok"}));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping path traversal attempt")));
        if (selected) {
            // The permitted good.txt is asked for first, yet it must not be there afterwards: one
            // refused selection leaves no output from the call.
            QVERIFY(!extractFiles(archive, {"good.txt", "ln/sub/deeper/f.txt"}, out));
            QCOMPARE(lastError(), PermissionDenied);
            QCOMPARE(OBKArchiveFixtures::listAll(out), QStringList{"ln"});
        } else {
            QVERIFY2(extractArchive(archive, out), qPrintable(lastErrorString()));
            QCOMPARE(OBKArchiveFixtures::listAll(out), (QStringList{"good.txt", "ln"}));
        }
        // An empty listing proves more than the absence of f.txt: the folders "sub" and "deeper"
        // must not have been made through the link either.
        QCOMPARE(OBKArchiveFixtures::listAll(base + QStringLiteral("/outside")), QStringList());
    }

    // Selected entries are held to the same rule as a full extraction.
    void selectiveExtraction()
    {
        const QString base = _dir.filePath(QStringLiteral("select"));
        QVERIFY(QDir().mkpath(base));
        const QString archive = base + QStringLiteral("/sel.tar");
        QVERIFY(OBKArchiveFixtures::makeTar(archive, {"file ../evil.txt EVIL", "file sub/b.txt bravo", "file a.txt alpha"}));
        const QString out = base + QStringLiteral("/out");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping path traversal attempt")));
        // Naming the entry explicitly does not lift the rule, and the call reports
        // PermissionDenied instead of skipping the entry quietly.
        QVERIFY(!extractFiles(archive, {"a.txt", "../evil.txt"}, out));
        QCOMPARE(lastError(), PermissionDenied);
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/evil.txt")));

        // A link planted in the output folder does not lead entries outside.
        QVERIFY(QFile::link(base, out + QStringLiteral("/sub")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping path traversal attempt")));
        QVERIFY(!extractFiles(archive, {"sub/b.txt"}, out));
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/b.txt")));
        // Removes the link only, not the folder it points to. While it is there, the next call
        // would be refused for sub/b.txt again.
        QVERIFY(QFile::remove(out + QStringLiteral("/sub")));

        // The selection names a.txt twice and is not in archive order, where sub/b.txt comes
        // first. Neither may cause an error.
        QVERIFY2(extractFiles(archive, {"a.txt", "sub/b.txt", "a.txt"}, out), qPrintable(lastErrorString()));
        QCOMPARE(OBKArchiveFixtures::readTree(out),
                 (QMap<QString, QByteArray>{{"a.txt", "alpha"}, {"sub/b.txt", "bravo"}}));

        // Missing entries report their own error, never "No error".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("File not found in archive: \"nope\"")));
        // The log puts the entry name in quotes, while lastErrorString() gives it without them;
        // both forms are checked.
        QVERIFY(!extractFile(archive, QStringLiteral("nope"), out + QStringLiteral("/nope")));
        QCOMPARE(lastError(), FileNotFoundInArchive);
        QCOMPARE(lastErrorString(), QStringLiteral("File not found in archive: nope"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("File not found in archive: \"x\"")));
        QVERIFY(!extractFiles(archive, {"x"}, out));
        QCOMPARE(lastErrorString(), QStringLiteral("File not found in archive: x"));
    }

private:
    QTemporaryDir _dir;
};

OBK_REGISTER_TEST(OBKArchiveSecurityTest);
#include "OBKArchiveSecurityTest.moc"
