/*
 * Checks how a file's format is found and how format values map to names, suffixes and kinds. A
 * recognised suffix settles the matter in detectFormat; otherwise the content is examined, and
 * Auto stands for no match. The content rows run command-line tools in the shared temporary
 * directory, on the plain file and the tree that initTestCase puts there. The remaining tests call
 * the lookup functions directly with short inputs.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKCompression.h"
#include "common/OBKTestMain.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace OBKCompression;

// Format detection: by name, by content of files the real tools made, by
// magic bytes and by MIME name.
class OBKCompressionFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        const QString plain = _dir.filePath(QStringLiteral("plain.txt"));
        QVERIFY(OBKArchiveFixtures::writeFile(plain, QByteArray(4000, 'x')));
        OBKArchiveFixtures::makeTree(_dir.filePath(QStringLiteral("tree")));
    }

    void detectByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        // Suffixes are compared without regard to case, and the double suffix wins over the plain
        // .gz at its end, which would give Gzip.
        QTest::newRow("upper-case double extension") << "Backup.TAR.GZ" << int(TarGz);
        QTest::newRow("tgz") << "logs.tgz" << int(TarGz);
        QTest::newRow("tar.gz") << "data.tar.gz" << int(TarGz);
        QTest::newRow("txz") << "a.txz" << int(TarXz);
        QTest::newRow("tar.zstd") << "a.tar.zstd" << int(TarZstd);
        QTest::newRow("tar.zst") << "a.tar.zst" << int(TarZstd);
        QTest::newRow("tbz") << "a.tbz" << int(TarBz2);
        QTest::newRow("tbz2") << "a.tbz2" << int(TarBz2);
        QTest::newRow("tar.lz4") << "a.tar.lz4" << int(TarLz4);
        QTest::newRow("zip") << "tiles.ZIP" << int(Zip);
        QTest::newRow("7z") << "a.7z" << int(SevenZip);
        QTest::newRow("gzip long") << "a.gzip" << int(Gzip);
        // There is no separate value for LZMA; it shares Xz, whose display name is "XZ/LZMA".
        QTest::newRow("lzma") << "a.lzma" << int(Xz);
        QTest::newRow("zstd long") << "a.zstd" << int(Zstd);
        QTest::newRow("bzip2 long") << "a.bzip2" << int(Bzip2);
        QTest::newRow("lz4") << "a.lz4" << int(Lz4);
        QTest::newRow("tar") << "a.tar" << int(Tar);
        // With neither a known suffix nor a file to read, the answer is Auto and not an error.
        QTest::newRow("no suffix, missing") << "nothing-here" << int(Auto);
    }

    void detectByName()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        // The files don't exist: the name alone decides.
        QCOMPARE(int(detectFormat(_dir.filePath(QStringLiteral("missing/")) + name)), format);
    }

    // Content detection on files made by the real tools and named "blob":
    // magic bytes or the MIME database decide.
    void detectByContent_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("produced");
        QTest::addColumn<int>("format");
        QTest::newRow("gzip") << "gzip" << QStringList{"-k", "plain.txt"} << "plain.txt.gz" << int(Gzip);
        QTest::newRow("xz") << "xz" << QStringList{"-k", "plain.txt"} << "plain.txt.xz" << int(Xz);
        QTest::newRow("zstd") << "zstd" << QStringList{"-q", "-k", "plain.txt"} << "plain.txt.zst" << int(Zstd);
        QTest::newRow("bzip2") << "bzip2" << QStringList{"-k", "plain.txt"} << "plain.txt.bz2" << int(Bzip2);
        // The output name is given explicitly here, whereas the compressors above derive theirs
        // from the input and keep that input because of -k. The other rows still need plain.txt.
        QTest::newRow("lz4") << "lz4" << QStringList{"-q", "plain.txt", "plain.txt.lz4"} << "plain.txt.lz4" << int(Lz4);
        QTest::newRow("zip") << "zip" << QStringList{"-q", "-r", "t.zip", "tree"} << "t.zip" << int(Zip);
        // The two -bs switches silence the tool's normal output and its progress display.
        QTest::newRow("7z") << "7z" << QStringList{"a", "-bso0", "-bsp0", "t.7z", "tree"} << "t.7z" << int(SevenZip);
        QTest::newRow("tar") << "tar" << QStringList{"-cf", "t.tar", "tree"} << "t.tar" << int(Tar);
        QTest::newRow("bsdtar ustar") << "bsdtar" << QStringList{"--format", "ustar", "-cf", "b.tar", "tree"} << "b.tar"
                                      << int(Tar);
        // A gzip-compressed TAR without a name is just GZIP to the magic bytes.
        QTest::newRow("tar.gz content") << "tar" << QStringList{"-czf", "t.tgz", "tree"} << "t.tgz" << int(Gzip);
    }

    void detectByContent()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, produced);
        QFETCH(int, format);
        // A missing tool skips this row only; the other rows still run.
        if (!OBKArchiveFixtures::hasTool(program)) {
            QSKIP("tool not installed");
        }
        QVERIFY(OBKArchiveFixtures::run(program, arguments, _dir.path()));
        // The row's tag makes the name unique without giving it a known suffix. Even "blob-tar.gz
        // content" does not end in .gz, so the name cannot decide.
        const QString blob = _dir.filePath(QStringLiteral("blob-") + QString::fromLatin1(QTest::currentDataTag()));
        // QFile::copy refuses to overwrite, so an older blob has to go first.
        QFile::remove(blob);
        QVERIFY(QFile::copy(_dir.filePath(produced), blob));
        // The first 512 bytes must be enough for the magic bytes, including the TAR mark at offset
        // 257. The same answer is then required from the file itself.
        QCOMPARE(int(detectFormatFromData(OBKArchiveFixtures::readFile(blob).left(512))), format);
        QCOMPARE(int(detectFormat(blob)), format);
    }

    // The file holds a compressed TAR, but its name ends in plain .gz, and Gzip is the result. The
    // text file has neither a known name nor known content and gives Auto.
    void nameDecidesBeforeContent()
    {
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-czf", "inner.tgz", "tree"}, _dir.path()));
        const QString named = _dir.filePath(QStringLiteral("archive.gz"));
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("inner.tgz")), named));
        QCOMPARE(detectFormat(named), Gzip);
        QCOMPARE(detectFormat(_dir.filePath(QStringLiteral("plain.txt"))), Auto);
    }

    void magicBytes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("format");
        // These bytes begin like a GZIP file, but five are too few for a decision. The lengths are
        // passed explicitly because the data contains zero bytes, at which a plain C string would
        // end.
        QTest::newRow("five bytes of gzip") << QByteArray("\x1f\x8b\x08\x00\x00", 5) << int(Auto);
        QTest::newRow("zip local header") << QByteArray("PK\x03\x04\x00\x00", 6) << int(Zip);
        // An archive without entries starts with the end record, so this start has to count as ZIP
        // too.
        QTest::newRow("zip end record") << QByteArray("PK\x05\x06\x00\x00", 6) << int(Zip);
        QTest::newRow("7z") << QByteArray("\x37\x7a\xbc\xaf\x27\x1c", 6) << int(SevenZip);
        QTest::newRow("xz") << QByteArray("\xfd\x37\x7a\x58\x5a\x00", 6) << int(Xz);
        QTest::newRow("zstd") << QByteArray("\x28\xb5\x2f\xfd\x00\x00", 6) << int(Zstd);
        QTest::newRow("bzip2") << QByteArray("BZh91AY", 7) << int(Bzip2);
        QTest::newRow("lz4") << QByteArray("\x04\x22\x4d\x18\x00\x00", 6) << int(Lz4);
        // "ustar" fills offsets 257 to 261, and the buffer holds one byte more, 263 in all.
        QByteArray tar(263, '\0');
        tar.replace(257, 5, "ustar");
        QTest::newRow("ustar at 257") << tar << int(Tar);
        // At 262 bytes all five letters are still there, since 257 + 5 = 262, yet the result is
        // Auto: detection asks for the byte after them as well.
        QTest::newRow("ustar cut short") << tar.left(262) << int(Auto);
        QTest::newRow("text") << QByteArray("just some text") << int(Auto);
    }

    void magicBytes()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, format);
        QCOMPARE(int(detectFormatFromData(data)), format);
    }

    void mimeNames()
    {
        QCOMPARE(formatFromMimeType(QStringLiteral("application/x-compressed-tar")), TarGz);
        QCOMPARE(formatFromMimeType(QStringLiteral("application/x-bzip-compressed-tar")), TarBz2);
        QCOMPARE(formatFromMimeType(QStringLiteral("application/zstd")), Zstd);
        // MIME names are matched exactly as written, unlike file suffixes, so the upper-case form
        // is unknown.
        QCOMPARE(formatFromMimeType(QStringLiteral("APPLICATION/ZIP")), Auto);
        QCOMPARE(formatFromMimeType(QStringLiteral("text/plain")), Auto);
    }

    void namesKindsAndStripping()
    {
        // The display name and the suffix are separate tables: "TAR.ZSTD" is shown, while files
        // get the shorter ".tar.zst".
        QCOMPARE(formatName(TarZstd), QStringLiteral("TAR.ZSTD"));
        QCOMPARE(formatName(Xz), QStringLiteral("XZ/LZMA"));
        QCOMPARE(formatExtension(TarZstd), QStringLiteral(".tar.zst"));
        QCOMPARE(formatExtension(Auto), QString());
        // Auto belongs to neither kind, so a caller cannot take "not an archive" to mean "a
        // compressed file". A compressed TAR counts as an archive only.
        QVERIFY(!isArchiveFormat(Auto) && !isCompressionFormat(Auto));
        QVERIFY(isArchiveFormat(TarLz4) && !isCompressionFormat(TarLz4));
        QVERIFY(isCompressionFormat(Lz4) && !isArchiveFormat(Lz4));
        // Only the suffix goes; the folder, the inner .json and their case are kept.
        QCOMPARE(stripCompressionExtension(QStringLiteral("/x/map.json.GZ")), QStringLiteral("/x/map.json"));
        // Only canonical suffixes are stripped. A .gzip file is detected as Gzip but keeps its
        // name, so a target derived this way equals the source. Archive suffixes such as .zip are
        // left alone too.
        QCOMPARE(stripCompressionExtension(QStringLiteral("/x/map.json.gzip")), QStringLiteral("/x/map.json.gzip"));
        QCOMPARE(stripCompressionExtension(QStringLiteral("/x/tiles.zip")), QStringLiteral("/x/tiles.zip"));
    }

private:
    QTemporaryDir _dir;
};

OBK_REGISTER_TEST(OBKCompressionFormatTest);
#include "OBKCompressionFormatTest.moc"
