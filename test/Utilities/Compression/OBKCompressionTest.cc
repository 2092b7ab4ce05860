/*
 * Checks the OBKCompression calls from the outside: command-line tools or Python make archives and
 * streams in one temporary folder, the calls unpack them, and the bytes, the error record and what
 * remains on disk are compared with what is expected. initTestCase fills the shared source data
 * first; the other tests only read it. They remake the compressed input they need, so each can run
 * alone after initTestCase. Failing calls are paired with an awaited warning, which must appear or
 * the test fails. A function ending in _data supplies the rows for the function named before that
 * ending.
 */
#include "OBKArchiveFixtures.h"

#include "Utilities/Compression/OBKArchiveFile.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKlibarchive.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace OBKCompression;

// The front: round trips through archives and streams made by the real
// tools, the per-thread error record, size caps and damaged input.
class OBKCompressionTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this slot before the tests, and runs none of them if a check in it fails. That
    // is why the tests can take the tree and log.bin for granted.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _tree = OBKArchiveFixtures::makeTree(_dir.filePath(QStringLiteral("tree")));
        QByteArray text;
        // The digits 0 to 9 repeat, one byte per round, so _plain is exactly 5000 bytes long.
        // sizeCap depends on that length: its caps of 100, 1000 and 5000 are chosen around it.
        for (int i = 0; i < 5000; ++i) {
            text.append(QByteArray::number(i % 10));
        }
        _plain = text;
        QVERIFY(OBKArchiveFixtures::writeFile(_dir.filePath(QStringLiteral("log.bin")), _plain));
    }

    // Each row has its own archive name, and the output folder is derived from it, so no row meets
    // the files of another. Packing "." with tar also stores an entry for the top folder itself,
    // which extraction has to accept.
    void extractRoundTrip_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("archive");
        QTest::newRow("tar") << "tar" << QStringList{"-cf", "rt.tar", "-C", "tree", "."} << "rt.tar";
        QTest::newRow("tar.gz") << "tar" << QStringList{"-czf", "rt.tar.gz", "-C", "tree", "."} << "rt.tar.gz";
        QTest::newRow("tar.xz") << "tar" << QStringList{"-cJf", "rt.tar.xz", "-C", "tree", "."} << "rt.tar.xz";
        QTest::newRow("tar.zst") << "tar" << QStringList{"--zstd", "-cf", "rt.tar.zst", "-C", "tree", "."}
                                 << "rt.tar.zst";
        QTest::newRow("tar.bz2") << "tar" << QStringList{"-cjf", "rt.tbz2", "-C", "tree", "."} << "rt.tbz2";
        QTest::newRow("tar.lz4 (bsdtar)") << "bsdtar" << QStringList{"--lz4", "-cf", "rt.tar.lz4", "-C", "tree", "."}
                                          << "rt.tar.lz4";
        // zip and 7z run inside the tree, so "../" puts their archive beside it. Written into the
        // tree, the archive would become an extra file there and spoil the comparison with _tree
        // in later rows.
        QTest::newRow("zip") << "zip" << QStringList{"-q", "-r", "../rt.zip", "."} << "rt.zip";
        // The second archive of the same format needs another name, since both the archive and its
        // output folder would otherwise coincide with those of the zip row.
        QTest::newRow("zip (bsdtar)") << "bsdtar" << QStringList{"--format", "zip", "-cf", "rtb.zip", "-C", "tree", "."}
                                      << "rtb.zip";
        QTest::newRow("7z") << "7z" << QStringList{"a", "-bso0", "-bsp0", "../rt.7z", "."} << "rt.7z";
    }

    void extractRoundTrip()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, archive);
        // Only a missing tool skips the row. A tool that is installed but fails is an error,
        // caught by the check on run below.
        if (!OBKArchiveFixtures::hasTool(program)) {
            QSKIP("tool not installed");
        }
        const bool inTree = program == QLatin1String("zip") || program == QLatin1String("7z");
        QVERIFY(OBKArchiveFixtures::run(program, arguments, inTree ? _dir.filePath(QStringLiteral("tree")) : _dir.path()));
        const QString out = _dir.filePath(QStringLiteral("out-") + archive);
        // A clean archive, "./" entry included, extracts without a word.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // Starting at -1 means the last check passes only if the callback ran and reported a
        // positive count. The callback also tests the total: returning false cancels, so a total
        // of 0 would stop the extraction and make ok false.
        qint64 lastProgress = -1;
        const bool ok = extractArchive(_dir.filePath(archive), out, Auto, [&](qint64 done, qint64 total) {
            lastProgress = done;
            return total > 0;
        });
        QVERIFY2(ok, qPrintable(lastErrorString()));
        QCOMPARE(lastError(), NoError);
        // Comparing whole maps works in both directions: a missing file, an extra file and changed
        // content each make them differ.
        QCOMPARE(OBKArchiveFixtures::readTree(out), _tree);
        QVERIFY(lastProgress > 0);
    }

    // -k keeps log.bin, which later rows and tests still compress, and -f lets a tool replace the
    // output of an earlier test instead of refusing. For lz4 the output name is spelled out as the
    // last argument.
    void decompressRoundTrip_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("compressed");
        QTest::newRow("gzip") << "gzip" << QStringList{"-k", "-f", "log.bin"} << "log.bin.gz";
        QTest::newRow("xz") << "xz" << QStringList{"-k", "-f", "log.bin"} << "log.bin.xz";
        QTest::newRow("lzma") << "xz" << QStringList{"--format=lzma", "-k", "-f", "log.bin"} << "log.bin.lzma";
        QTest::newRow("zstd") << "zstd" << QStringList{"-q", "-f", "-k", "log.bin"} << "log.bin.zst";
        QTest::newRow("bzip2") << "bzip2" << QStringList{"-k", "-f", "log.bin"} << "log.bin.bz2";
        QTest::newRow("lz4") << "lz4" << QStringList{"-q", "-f", "log.bin", "log.bin.lz4"} << "log.bin.lz4";
    }

    void decompressRoundTrip()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, compressed);
        QVERIFY(OBKArchiveFixtures::run(program, arguments, _dir.path()));
        const QString input = _dir.filePath(compressed);
        // Gives names such as round-log.bin.gz.out. Without the prefix and ending the result could
        // land on log.bin and overwrite the very source it is meant to be compared with.
        const QString output = _dir.filePath(QStringLiteral("round-") + compressed + QStringLiteral(".out"));
        // Progress counts the compressed bytes read against the compressed file's size.
        QList<std::pair<qint64, qint64>> progress;
        const auto note = [&progress](qint64 done, qint64 total) {
            progress.append({done, total});
            return true;
        };
        QVERIFY2(decompressFile(input, output, note), qPrintable(lastErrorString()));
        QCOMPARE(OBKArchiveFixtures::readFile(output), _plain);
        // Needed before the loop, which would pass without checking a thing if the callback had
        // never been called.
        QVERIFY(!progress.isEmpty());
        const qint64 size = QFileInfo(input).size();
        for (const auto &[done, total] : progress) {
            QCOMPARE(total, size);
            QVERIFY(done >= 0 && done <= size);
        }
        // Legacy .lzma streams have no magic bytes: only their name tells.
        const QByteArray bytes = OBKArchiveFixtures::readFile(input);
        // Auto as the answer means that no format was recognised. decompressData gets bytes
        // without a name, so for such a stream there is nothing left to choose a format by, and
        // the in-memory half is left out.
        if (detectFormatFromData(bytes) != Auto) {
            QCOMPARE(decompressData(bytes), _plain);
        }
    }

    // An empty output name makes decompressFile choose one beside the input: log.bin.gz becomes
    // log.bin, log.gzip becomes log.gzip.decompressed, and maps.tar.gz becomes the folder maps.
    void defaultOutputNames()
    {
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "log.bin"}, _dir.path()));
        // A folder of its own is needed because the name chosen for log.bin.gz is log.bin. Next to
        // the original, the result would replace the shared source file, and the comparison would
        // prove nothing.
        QDir work(_dir.filePath(QStringLiteral("names")));
        QVERIFY(work.mkpath(QStringLiteral(".")));
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("log.bin.gz")), work.filePath(QStringLiteral("log.bin.gz"))));
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("log.bin.gz")), work.filePath(QStringLiteral("log.gzip"))));

        // Passing a callback, even an empty one, selects the form that returns success or failure.
        // The form with the path alone, used in pathForm, returns the output path instead.
        QVERIFY(decompressFile(work.filePath(QStringLiteral("log.bin.gz")), QString(), ProgressCallback()));
        QCOMPARE(OBKArchiveFixtures::readFile(work.filePath(QStringLiteral("log.bin"))), _plain);
        QVERIFY(decompressFile(work.filePath(QStringLiteral("log.gzip")), QString(), ProgressCallback()));
        QCOMPARE(OBKArchiveFixtures::readFile(work.filePath(QStringLiteral("log.gzip.decompressed"))), _plain);

        // An archive handed to decompressFile is extracted into a folder.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("tar"), {"-czf", "names/maps.tar.gz", "-C", "tree", "."},
                                        _dir.path()));
        // ignoreMessage does more than silence a warning: the test fails if no matching message
        // arrives. Each call covers one message, so two expected warnings need two calls.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("use extractArchive\\(\\) instead")));
        QVERIFY(decompressFile(work.filePath(QStringLiteral("maps.tar.gz")), QString(), ProgressCallback()));
        QCOMPARE(OBKArchiveFixtures::readTree(work.filePath(QStringLiteral("maps"))), _tree);
    }

    void pathForm()
    {
        // Neither plan.json nor tiles.zip is ever created, so these two answers can rest on the
        // name alone. A path that is not a compressed stream comes back unchanged, an archive such
        // as tiles.zip included.
        const QString plan = _dir.filePath(QStringLiteral("plan.json"));
        QCOMPARE(decompressFile(plan), plan);
        QCOMPARE(decompressFile(_dir.filePath(QStringLiteral("tiles.zip"))), _dir.filePath(QStringLiteral("tiles.zip")));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("File does not exist")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Decompression failed")));
        // An empty path is how this form reports failure; the cause has to be fetched from
        // lastError.
        QCOMPARE(decompressFile(_dir.filePath(QStringLiteral("missing.gz"))), QString());
        QCOMPARE(lastError(), FileNotFound);

        // ".gzip" is not stripped, so the output would be the input itself:
        // refused, and the input survives.
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "log.bin"}, _dir.path()));
        // The form with the path alone differs here from the call in defaultOutputNames, which
        // turned log.gzip into log.gzip.decompressed.
        const QString same = _dir.filePath(QStringLiteral("same.gzip"));
        // QFile::copy does not overwrite, so a file already standing at this path would make the
        // next check fail.
        QFile::remove(same);
        QVERIFY(QFile::copy(_dir.filePath(QStringLiteral("log.bin.gz")), same));
        const QByteArray before = OBKArchiveFixtures::readFile(same);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Output path is the input file")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Decompression failed")));
        QCOMPARE(decompressFile(same), QString());
        QCOMPARE(OBKArchiveFixtures::readFile(same), before);
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Decompression failed: ") + same));
    }

    void sizeCap()
    {
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "log.bin"}, _dir.path()));
        const QString input = _dir.filePath(QStringLiteral("log.bin.gz"));
        const QString output = _dir.filePath(QStringLiteral("capped.out"));
        // The old content is a marker. If decompression wrote straight into the target, the failed
        // call below would leave it emptied or half filled; finding "previous" again shows that a
        // failure does not touch it.
        QVERIFY(OBKArchiveFixtures::writeFile(output, "previous"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Size limit exceeded")));
        // The stream unpacks to 5000 bytes, so a cap of 1000 has to stop it. The same input passes
        // below with 0 and with -1, both of which mean no limit.
        QVERIFY(!decompressFile(input, output, ProgressCallback(), 1000));
        QCOMPARE(OBKArchiveFixtures::readFile(output), QByteArray("previous"));
        QCOMPARE(lastError(), SizeLimitExceeded);
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Decompression failed: ") + input));
        QVERIFY(lastErrorString().contains(QStringLiteral("Size limit exceeded")));

        QVERIFY(decompressFile(input, output, ProgressCallback(), 0));
        QCOMPARE(OBKArchiveFixtures::readFile(output), _plain);
        QVERIFY(decompressFile(input, output, ProgressCallback(), -1));

        // In memory: an explicit cap, then a bomb against the default cap.
        const QByteArray gz = OBKArchiveFixtures::readFile(input);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Size limit exceeded")));
        QVERIFY(decompressData(gz, 100).isEmpty());
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Failed to decompress data")));
        // The cap is inclusive: exactly 5000 bytes under a cap of 5000 is still a success.
        QCOMPARE(decompressData(gz, 5000), _plain);

        // The bomb: gzip members of 8 MiB of zeros, one after the other (a
        // valid stream), together just past the default in-memory cap.
        const QString zeros = _dir.filePath(QStringLiteral("zeros"));
        QVERIFY(OBKArchiveFixtures::writeFile(zeros, QByteArray(8 << 20, '\0')));
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "zeros"}, _dir.path()));
        const QByteArray member = OBKArchiveFixtures::readFile(zeros + QStringLiteral(".gz"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Size limit exceeded")));
        // The division rounds down and one member is added, so the total exceeds the default
        // whatever its value. With a default of 64 MiB, for instance, it would be 8 + 1 = 9
        // members, or 72 MiB. The call names no cap, so the default applies.
        QVERIFY(decompressData(member.repeated(DefaultMaxMemoryBytes / (8 << 20) + 1)).isEmpty());
        QCOMPARE(lastError(), SizeLimitExceeded);
    }

    void decompressDataRecord()
    {
        // The error record outlives a call, so it is cleared first. The code found below must then
        // come from this decompressData call and not from an earlier test.
        setLastError(NoError, QString());
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("zip"), {"-q", "-r", "rec.zip", "tree"}, _dir.path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid decompression format")));
        // ZIP is recognised from the bytes but refused, because it holds entries and not one
        // single stream. The result is empty, and the record tells the reason.
        QVERIFY(decompressData(OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("rec.zip")))).isEmpty());
        QCOMPARE(lastError(), UnsupportedFormat);
        QCOMPARE(lastErrorString(), QStringLiteral("ZIP is not a compression format"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not detect format from data")));
        QVERIFY(decompressData("plain words, nothing compressed").isEmpty());
        // This is the same code as for the ZIP above, so it can't tell the two refusals apart by
        // itself; the awaited warning about detection does.
        QCOMPARE(lastError(), UnsupportedFormat);
    }

    void inputChecks()
    {
        Format format = Auto;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("File does not exist")));
        QVERIFY(!extractArchive(_dir.filePath(QStringLiteral("none.zip")), _dir.filePath(QStringLiteral("o"))));
        QCOMPARE(lastError(), FileNotFound);
        // A missing input is reported as it is, without the "Failed to extract archive" prefix
        // that damagedInput expects for an archive that could be found but not unpacked.
        QCOMPARE(lastErrorString(), QStringLiteral("File does not exist: ") + _dir.filePath(QStringLiteral("none.zip")));

        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("gzip"), {"-k", "-f", "log.bin"}, _dir.path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not an archive format")));
        QVERIFY(!validateArchiveInput(_dir.filePath(QStringLiteral("log.bin.gz")), format));
        QCOMPARE(lastErrorString(), QStringLiteral("GZIP is not an archive format"));

        // Set back to Auto so that the next check has to detect the format itself, whatever the
        // call before left in the variable. log.bin offers neither a known ending nor magic bytes.
        format = Auto;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not detect format")));
        QVERIFY(!validateFileInput(_dir.filePath(QStringLiteral("log.bin")), format));
        QCOMPARE(lastError(), UnsupportedFormat);
        // 42 stands for a value outside the named errors: errorString has to answer with a text
        // for it as well.
        QCOMPARE(errorString(static_cast<Error>(42)), QStringLiteral("Unknown error"));
    }

    // Damaged input is a failure with a reason, never a shorter success, and
    // an extraction that fails leaves nothing behind.
    void damagedInput_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated tar.gz") << "tar" << QStringList{"-czf", "d1.tar.gz", "-C", "tree", "."} << "d1.tar.gz"
                                          << "truncate";
        // tar has a checksum for each header but none for file content. The damage can therefore
        // show only in the data ending too early.
        QTest::newRow("truncated tar") << "tar" << QStringList{"-cf", "d2.tar", "-C", "tree", "."} << "d2.tar"
                                       << "truncate";
        QTest::newRow("truncated tar.xz") << "tar" << QStringList{"-cJf", "d3.tar.xz", "-C", "tree", "."} << "d3.tar.xz"
                                          << "truncate";
        QTest::newRow("corrupt zip data") << "bsdtar" << QStringList{"--format", "zip", "-cf", "d4.zip", "-C", "tree", "."}
                                          << "d4.zip" << "flip";
        // 7z keeps its index at the end of the file, so a cut at two thirds removes the index
        // along with part of the data.
        QTest::newRow("truncated 7z") << "7z" << QStringList{"a", "-bso0", "-bsp0", "../d5.7z", "."} << "d5.7z"
                                      << "truncate";
    }

    void damagedInput()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, archive);
        QFETCH(QString, damage);
        const bool inTree = program == QLatin1String("7z");
        QVERIFY(OBKArchiveFixtures::run(program, arguments, inTree ? _dir.filePath(QStringLiteral("tree")) : _dir.path()));
        const QString path = _dir.filePath(archive);
        QByteArray bytes = OBKArchiveFixtures::readFile(path);
        if (damage == QLatin1String("truncate")) {
            bytes.truncate(bytes.size() * 2 / 3);
        } else {
            // Flip bytes inside the stored data of the big entry.
            const qsizetype at = bytes.indexOf("c.bin") + 2000;
            for (qsizetype i = at; i < at + 64; ++i) {
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
            }
        }
        QVERIFY(OBKArchiveFixtures::writeFile(path, bytes));

        const QString out = _dir.filePath(QStringLiteral("damaged-") + archive);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(!extractArchive(path, out));
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Failed to extract archive: ") + path));
        QVERIFY(lastErrorString() != errorString(NoError));
        // The extra parentheses are needed because the comma between the template arguments would
        // otherwise split the macro's arguments.
        QCOMPARE(OBKArchiveFixtures::readTree(out), (QMap<QString, QByteArray>()));
    }

    // A checksum mismatch reaches the reader as a warning: on every road it
    // is an error, and nothing of the entry stays behind.
    void checksumWarningIsAnError_data()
    {
        QTest::addColumn<QString>("road");
        // Four of these names are passed on to writeOut, which takes the road as its first
        // argument. "device" and "validate" write no files and have branches of their own in the
        // test.
        for (const char *road : {"extract", "atomic", "entry", "selected", "device", "validate"}) {
            QTest::newRow(road) << QString::fromLatin1(road);
        }
    }

    void checksumWarningIsAnError()
    {
        QFETCH(QString, road);
        const QString archive = _dir.filePath(QStringLiteral("crc-") + road + QStringLiteral(".zip"));
        // Stored, not deflated: only the checksum can tell the changed byte.
        QVERIFY(OBKArchiveFixtures::python(QStringLiteral("import sys, zipfile\n"
                                                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                          "    z.writestr('first.txt', 'first')\n"
                                                          "    z.writestr('data.txt', 'payload ' * 1000)\n"),
                                           {archive}));
        QByteArray bytes = OBKArchiveFixtures::readFile(archive);
        // The content repeats "payload " every 8 bytes. 500 is 62 * 8 + 4, so the byte hit is the
        // "o", and writing X there surely changes it while all sizes stay the same. If the text
        // were not found, indexOf would give -1 and at would be 499, which the next check refuses.
        const qsizetype at = bytes.indexOf("payload payload") + 500;
        QVERIFY(at > 500);
        bytes[at] = 'X';
        QVERIFY(OBKArchiveFixtures::writeFile(archive, bytes));
        // The output goes one level below base, and the final check looks at base, so leftovers
        // beside the output folder count as well as those in it.
        const QString base = _dir.filePath(QStringLiteral("crc-") + road);
        const QString out = base + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(base));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("(Read error|Failed to read data): .*CRC")));
        if (road == QLatin1String("device")) {
            OBKArchiveFile device(archive, QStringLiteral("data.txt"));
            QVERIFY(device.open(QIODevice::ReadOnly));
            QByteArray buffer(1 << 16, Qt::Uninitialized);
            qint64 n = 0;
            // The loop ends on 0 at the end of the data or on -1 for an error. Only n tells which
            // one it was, so it is checked right afterwards.
            while ((n = device.read(buffer.data(), buffer.size())) > 0) {
            }
            QCOMPARE(n, qint64(-1));
            QVERIFY(device.errorString().contains(QStringLiteral("CRC")));
        } else if (road == QLatin1String("validate")) {
            // Validation gives a second warning on top of the one about the checksum, so it needs
            // its own ignoreMessage.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Validation failed")));
            QVERIFY(!OBKlibarchive::validateArchive(archive));
        } else {
            QVERIFY(!OBKArchiveFixtures::writeOut(road, archive, QStringLiteral("data.txt"), out, 0));
            QCOMPARE(lastError(), InvalidArchive);
            QVERIFY2(lastErrorString().contains(QStringLiteral("CRC")), qPrintable(lastErrorString()));
            QCOMPARE(OBKArchiveFixtures::leftBehind(base), QStringList());
        }
    }

    void damagedStream()
    {
        QVERIFY(OBKArchiveFixtures::run(QStringLiteral("xz"), {"-k", "-f", "log.bin"}, _dir.path()));
        QByteArray bytes = OBKArchiveFixtures::readFile(_dir.filePath(QStringLiteral("log.bin.xz")));
        // Removing the last third takes away the end of the xz stream with its index and footer,
        // so the decoder can't reach a proper end. The same bytes then go through the file form
        // and the in-memory form, which report failure with different prefixes.
        bytes.chop(bytes.size() / 3);
        const QString truncated = _dir.filePath(QStringLiteral("cut.bin.xz"));
        QVERIFY(OBKArchiveFixtures::writeFile(truncated, bytes));
        const QString output = _dir.filePath(QStringLiteral("cut.bin"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(!decompressFile(truncated, output, ProgressCallback()));
        // The target did not exist before, so a failed run must not create it, not even with the
        // part that could be decoded.
        QVERIFY(!QFile::exists(output));
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Decompression failed: ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        QVERIFY(decompressData(bytes).isEmpty());
        QVERIFY(lastErrorString().startsWith(QStringLiteral("Failed to decompress data")));
    }

private:
    // Removes the folder and its content when the test object is destroyed, so the tests don't
    // clean up. Files do stay from one test to the next, which is why the tests use different
    // output names.
    QTemporaryDir _dir;
    QMap<QString, QByteArray> _tree;
    QByteArray _plain;
};

// The .moc file has to be included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
OBK_REGISTER_TEST(OBKCompressionTest);
#include "OBKCompressionTest.moc"
