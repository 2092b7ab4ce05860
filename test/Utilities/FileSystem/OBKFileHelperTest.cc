/*
 * Exercises path, hashing, disk space, writing and reading helpers against real files in one
 * temporary directory that the slots share. Table-driven tests come in pairs: the `_data` slot
 * fills rows, and the slot without that suffix runs once per row. A warning that a call should log
 * is announced with ignoreMessage before that call, and Qt Test fails the test if it does not
 * arrive. Compressed inputs come from running gzip and zip in that directory. Since files stay
 * there between slots, a new test must not create the names that others expect to be absent, such
 * as "missing".
 */
#include "Utilities/Compression/OBKArchiveFixtures.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "common/OBKTestMain.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QResource>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

class OBKFileHelperTest : public QObject
{
    Q_OBJECT

private slots:
    // If the directory could not be created, a failure here makes Qt Test skip the other slots,
    // which would otherwise work on an invalid path.
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void paths_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::newRow("trailing slash") << "dir/" << "a.txt" << "dir/a.txt";
        QTest::newRow("plain") << "dir" << "a.txt" << "dir/a.txt";
        // With no directory the name must stay relative; "/a.txt" would point at the file system
        // root.
        QTest::newRow("empty directory") << "" << "a.txt" << "a.txt";
    }

    void paths()
    {
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        QCOMPARE(OBKFileHelper::joinPath(directory, name), joined);
    }

    void localPaths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("converted");
        // A file URL is percent-decoded on conversion: %20 becomes a blank.
        QTest::newRow("file url with blank") << "file:///tmp/a%20b.txt" << true << "/tmp/a b.txt";
        QTest::newRow("qrc absolute") << "qrc:/icons/a.svg" << true << ":/icons/a.svg";
        // Both qrc spellings, with and without the slash after the colon, must end up as the same
        // ":/" path.
        QTest::newRow("qrc relative") << "qrc:icons/a.svg" << true << ":/icons/a.svg";
        QTest::newRow("resource") << ":/icons/a.svg" << true << ":/icons/a.svg";
        QTest::newRow("plain path") << "/data/x.kml" << true << "/data/x.kml";
        QTest::newRow("web") << "https://example.org/x.kml" << false << "https://example.org/x.kml";
        // The drive letter reads like a one-letter URL scheme. So the row expects "not local", and
        // the converted text carries the scheme in lower case, "c:" for "C:".
        QTest::newRow("drive letter") << "C:/data/x.kml" << false << "c:/data/x.kml";
        QTest::newRow("empty") << "" << false << "";
    }

    void localPaths()
    {
        QFETCH(QString, input);
        QFETCH(bool, local);
        QFETCH(QString, converted);
        QCOMPARE(OBKFileHelper::isLocalPath(input), local);
        QCOMPARE(OBKFileHelper::toLocalPath(input), converted);
    }

    void existsAndResources()
    {
        // A resource path is expected to count as existing although nothing is registered under
        // this name, so a true result does not prove that the resource can be opened.
        QVERIFY(OBKFileHelper::exists(QStringLiteral(":/no/such/file")));
        // The scheme is matched without regard to case.
        QVERIFY(OBKFileHelper::isQtResource(QStringLiteral("QRC:/x")));
        QVERIFY(!OBKFileHelper::isQtResource(QStringLiteral("/x")));
        QVERIFY(!OBKFileHelper::exists(_dir.filePath(QStringLiteral("missing"))));
    }

    void atomicWrite()
    {
        // Neither "new" nor "new/dir" exists yet, so the first write has to create both parents.
        // The second write to the same path must replace the content: appending would give
        // "firstsecond".
        const QString target = _dir.filePath(QStringLiteral("new/dir/file.txt"));
        QVERIFY(OBKFileHelper::atomicWrite(target, "first"));
        QCOMPARE(OBKArchiveFixtures::readFile(target), QByteArray("first"));
        QVERIFY(OBKFileHelper::atomicWrite(target, "second"));
        QCOMPARE(OBKArchiveFixtures::readFile(target), QByteArray("second"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("atomicWrite: file path is empty")));
        QVERIFY(!OBKFileHelper::atomicWrite(QString(), "x"));
        // A parent that is a file can't be created.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed to create parent directory")));
        QVERIFY(!OBKFileHelper::atomicWrite(target + QStringLiteral("/below.txt"), "x"));
        // The refused write used the target as a folder name; the target must still be a file with
        // its old content.
        QCOMPARE(OBKArchiveFixtures::readFile(target), QByteArray("second"));
    }

    void diskSpace()
    {
        QVERIFY(OBKFileHelper::hasSufficientDiskSpace(_dir.path(), 0));
        QVERIFY(OBKFileHelper::availableDiskSpace(_dir.path()) > 0);
        // The path does not exist yet, but a caller may ask before creating it, so an answer for
        // the surrounding volume is expected instead of an error.
        QVERIFY(OBKFileHelper::availableDiskSpace(_dir.filePath(QStringLiteral("notyet"))) > 0);
        // -1 stands for "unknown", which keeps it apart from 0, a full disk.
        QCOMPARE(OBKFileHelper::availableDiskSpace(QString()), qint64(-1));
        QVERIFY(OBKFileHelper::hasSufficientDiskSpace(_dir.path(), 1024));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Insufficient disk space: required .* \\( .* \\+ 10 % margin\\)")));
        // A quarter of the qint64 maximum is about 2.3e18 bytes, more than the test disk has free.
        // It also leaves room for the margin: with 10 % added it is about 2.5e18, still below the
        // maximum of about 9.2e18, so the sum does not overflow.
        QVERIFY(!OBKFileHelper::hasSufficientDiskSpace(_dir.path(), std::numeric_limits<qint64>::max() / 4));
    }

    void hashes()
    {
        const QString empty = _dir.filePath(QStringLiteral("empty"));
        QVERIFY(OBKArchiveFixtures::writeFile(empty, QByteArray()));
        // An empty file is valid input and has a real hash, the SHA-256 of zero bytes. An empty
        // string is the sign of failure, as for the missing file below.
        QCOMPARE(OBKFileHelper::computeFileHash(empty),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("computeFileHash: failed to open file")));
        QCOMPARE(OBKFileHelper::computeFileHash(_dir.filePath(QStringLiteral("missing"))), QString());
    }

    void byteSizes_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        // Units step by 1024. 1023 is still below the first step and is printed as whole bytes
        // with a thousands separator; 1536 / 1024 gives 1.5KB; 1048576 is exactly 1024 * 1024 and
        // must already read 1.0MB, not 1,024.0KB.
        QTest::newRow("bytes") << quint64(1023) << "1,023B";
        QTest::newRow("kilo") << quint64(1536) << "1.5KB";
        QTest::newRow("mega") << quint64(1048576) << "1.0MB";
        QTest::newRow("giga") << quint64(3) * 1073741824ULL << "3.0GB";
        QTest::newRow("tera") << quint64(1099511627776ULL) << "1.0TB";
    }

    void byteSizes()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteSize(bytes), text);
    }

    // Temporary files go to a folder only this user can enter; a folder of
    // that name prepared by someone else is never used.
    void privateTempFolder()
    {
        const QString dir = OBKFileHelper::privateTempDir();
        QVERIFY(!dir.isEmpty());
        QVERIFY(dir.startsWith(QStandardPaths::writableLocation(QStandardPaths::TempLocation)));
        struct stat info {};
        // lstat reports a symbolic link as a link instead of following it, so the S_ISDIR check
        // below would fail for a link to a directory.
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        // The mask drops the file type bits that st_mode also holds, leaving the permissions.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QCOMPARE(info.st_uid, ::geteuid());

        const QString path = OBKFileHelper::uniqueTempPath(QStringLiteral("report.json"));
        QCOMPARE(QFileInfo(path).absolutePath(), dir);
        // The random part goes between base name and suffix, as in report_Ab12Cd.json, so the file
        // type can still be told from the name.
        QVERIFY(QRegularExpression(QStringLiteral("^report_[A-Za-z0-9]{6}\\.json$")).match(QFileInfo(path).fileName()).hasMatch());
        // The call hands out a name and creates nothing; creating the file is up to the caller.
        QVERIFY(!QFileInfo::exists(path));
        // A leading dot does not start a suffix: ".cache" is the whole base name, and the random
        // part follows it. An empty template falls back to the prefix "obk_", and a template with
        // its own XXXXXX keeps the text before it.
        QVERIFY(QFileInfo(OBKFileHelper::uniqueTempPath(QStringLiteral(".cache"))).fileName().startsWith(QStringLiteral(".cache_")));
        QVERIFY(QFileInfo(OBKFileHelper::uniqueTempPath(QString())).fileName().startsWith(QStringLiteral("obk_")));
        QVERIFY(QFileInfo(OBKFileHelper::uniqueTempPath(QStringLiteral("obk_cache_XXXXXX"))).fileName().startsWith(QStringLiteral("obk_cache_")));

        // A group-readable mode on our own folder is tightened.
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
        // The folder now has mode 0755. The next call must keep the same path and set the mode
        // back to 0700, not move to another folder.
        QCOMPARE(OBKFileHelper::privateTempDir(), dir);
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));

        // Planted: a link under the stable name, then a folder of another user.
        QVERIFY(QDir(dir).removeRecursively());
        // The name had to be freed first, as link fails on an existing path. The link leads to a
        // real directory of this same user, so a check that follows links would accept it.
        QVERIFY(QFile::link(_dir.path(), dir));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("privateTempDir: refusing")));
        const QString fallback = OBKFileHelper::privateTempDir();
        QVERIFY(!fallback.isEmpty());
        QVERIFY(fallback != dir);
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        // Later temporary names must follow the folder in use now, not the refused one.
        QVERIFY(QFileInfo(OBKFileHelper::uniqueTempPath()).absolutePath() == fallback);
        // This removes the link itself; the shared directory behind it stays.
        QVERIFY(QFile::remove(dir));
        // Giving a folder to another user id takes root, so this part is skipped for ordinary
        // users. The fallback chosen earlier must be returned again, not a second new folder.
        if (::geteuid() == 0) {
            QVERIFY(QDir().mkdir(dir));
            QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
            QCOMPARE(OBKFileHelper::privateTempDir(), fallback);
            QVERIFY(QDir().rmdir(dir));
        }
        QVERIFY(QDir(fallback).removeRecursively());
    }

    void readFile()
    {
        const QString json = _dir.filePath(QStringLiteral("settings.json"));
        const QByteArray content = QByteArrayLiteral("{\"fileType\": \"Settings\", \"version\": 1}\n");
        QVERIFY(OBKArchiveFixtures::writeFile(json, content));
        // -k keeps settings.json beside the .gz, since both are read below; -f overwrites a .gz
        // left from before instead of asking.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "settings.json"}, _dir.path()));

        QString error;
        QCOMPARE(OBKFileHelper::readFile(json, &error), content);
        QCOMPARE(OBKFileHelper::readFile(json + QStringLiteral(".gz"), &error), content);
        // Both successful reads got the same string, so this shows that neither of them set an
        // error.
        QVERIFY(error.isEmpty());

        QVERIFY(OBKFileHelper::readFile(_dir.filePath(QStringLiteral("missing.json.gz")), &error).isEmpty());
        // The suffix selects the reader even when the file is missing, hence "compressed file" in
        // this text and plain "file" for missing.json.
        QCOMPARE(error, QStringLiteral("Failed to open compressed file: ") + _dir.filePath(QStringLiteral("missing.json.gz")));
        QVERIFY(OBKFileHelper::readFile(QString(), error).isEmpty());
        QCOMPARE(error, QStringLiteral("File path is empty"));
        QVERIFY(OBKFileHelper::readFile(_dir.filePath(QStringLiteral("missing.json")), &error).isEmpty());
        QVERIFY(error.startsWith(QStringLiteral("Failed to open file: ")));

        // Archives come back as their raw bytes.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("zip"), {"-q", "s.zip", "settings.json"}, _dir.path()));
        QCOMPARE(OBKFileHelper::readFile(_dir.filePath(QStringLiteral("s.zip"))),
                 OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("s.zip"))));
    }

    // A damaged or oversized compressed file is a failure, never a part of it.
    void readFileDamaged()
    {
        // The digits of 0 to 199999 in a row make 1,088,890 bytes. Half of the compressed file
        // therefore still unpacks to a good deal of data, and a reader that returned this part
        // would fail the isEmpty check.
        QByteArray big;
        for (int i = 0; i < 200000; ++i) {
            big.append(QByteArray::number(i));
        }
        const QString path = _dir.filePath(QStringLiteral("big.json"));
        QVERIFY(OBKArchiveFixtures::writeFile(path, big));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "big.json"}, _dir.path()));
        QByteArray gz = OBKArchiveFixtures::readFile(path + QStringLiteral(".gz"));
        gz.truncate(gz.size() / 2);
        const QString cut = _dir.filePath(QStringLiteral("cut.json.gz"));
        QVERIFY(OBKArchiveFixtures::writeFile(cut, gz));

        QString error;
        // One damaged file gives two warnings, a read error and then readFile's own; both have to
        // be announced.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Read error")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("readFile: failed to decompress")));
        QVERIFY(OBKFileHelper::readFile(cut, &error).isEmpty());
        QVERIFY(error.startsWith(QStringLiteral("Failed to decompress file: ") + cut));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("readFile: decompressed size exceeds")));
        // The limit applies to the unpacked size, here 1,088,890 against 1000. The result must be
        // empty, not the first 1000 bytes.
        QVERIFY(OBKFileHelper::readFile(path + QStringLiteral(".gz"), &error, 1000).isEmpty());
        QVERIFY(error.contains(QStringLiteral("exceeds the limit of 1000 bytes")));
        // A limit of -1 means no limit, and the same file then comes back whole.
        QCOMPARE(OBKFileHelper::readFile(path + QStringLiteral(".gz"), &error, -1), big);
    }

private:
    // Deleted with its content when the test object is destroyed.
    QTemporaryDir _dir;
};

OBK_REGISTER_TEST(OBKFileHelperTest);
#include "OBKFileHelperTest.moc"
