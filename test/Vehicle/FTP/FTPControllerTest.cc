/*
 * Runs FTPController against the file server of a scripted vehicle, whose remote folder is a local
 * directory that the tests fill and inspect. start() brings up the server and gives the controller
 * its vehicle; an operation then returns at once whether it was accepted, and its end shows later
 * in a completion signal or in busy(). The peer logs the requests it gets, and requestsOf() reads
 * them back, so the delete tests can prove what the vehicle was asked to do and in which order.
 * The tests of name rules, error texts and listing lines need no vehicle.
 */
#include "FTPPeerFixture.h"
#include "common/OBKTestMain.h"

#include "Vehicle/FTP/FTPController.h"
#include "Vehicle/FTP/FTPDirectoryEntryModel.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

// The vehicle file browser against the scripted vehicle's file server over real UDP: the
// browser's own rules (names, paths, copies, texts) and the two-step recursive delete.
class FTPControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void navigation();
    void deleteRefusedWithErrnoText();
    void downloadNamesCopies();
    void recursiveDeleteFilesFirstRootLast();
    void recursiveDeleteLimits_data();
    void recursiveDeleteLimits();
    void armingStopsRecursiveDelete();
    void undeletablePaths_data();
    void undeletablePaths();
    void hostileArchiveStaysInItsFolder();
    void sanitizeLocalFileName_data();
    void sanitizeLocalFileName();
    void unsafeEntryNames_data();
    void unsafeEntryNames();
    void describeFtpError_data();
    void describeFtpError();
    void parseListing();
    void refusedOperations_data();
    void refusedOperations();
    void vehicleChangeDropsTheListing();
    void abortStopsRecursiveDelete_data();
    void abortStopsRecursiveDelete();

private:
    bool start();
    void makeRemoteFile(const QString &relativePath, const QByteArray &content = QByteArray("x"));
    QStringList requestsOf(int opcode) const;

    std::unique_ptr<FTPPeerFixture> _fixture;
    std::unique_ptr<FTPController> _controller;
};

// Only prepares the fixture. Tests that need the server call start() themselves, once at their
// beginning.
void FTPControllerTest::init()
{
    _fixture = std::make_unique<FTPPeerFixture>();
}

// The controller points to the vehicle of the fixture, so it goes first.
void FTPControllerTest::cleanup()
{
    _controller.reset();
    _fixture.reset();
}

// When the server does not come up, the controller is not created, so callers must check the
// result before they touch it.
bool FTPControllerTest::start()
{
    if (!_fixture->startServer()) {
        return false;
    }
    _controller = std::make_unique<FTPController>();
    _controller->_setActiveVehicle(_fixture->vehicle());
    return true;
}

// The path is relative to the root of the server: "fs/microsd/log.ulg" is /fs/microsd/log.ulg for
// the browser. Missing folders are created. A failed check here leaves only this helper, with the
// test marked as failed.
void FTPControllerTest::makeRemoteFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = QDir(_fixture->remote.path()).filePath(relativePath);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QFile::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Gives the paths in the order in which the requests arrived. The tests use opcode 8, which
// removes a file, and opcode 10, which removes a directory.
QStringList FTPControllerTest::requestsOf(int opcode) const
{
    QStringList paths;
    for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"))) {
        if (request.value("opcode").toInt() == opcode) {
            paths.append(request.value("path").toString());
        }
    }
    return paths;
}

void FTPControllerTest::navigation()
{
    QVERIFY(start());
    makeRemoteFile(QStringLiteral("fs/microsd/logs/a.ulg"));
    QSignalSpy busy(_controller.get(), &FTPController::busyChanged);

    // The return value says only that the request was accepted; the path and the entries are
    // compared once busy() is false again.
    QVERIFY(_controller->listDirectory(QStringLiteral("/")));
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    QCOMPARE(_controller->currentPath(), QStringLiteral("/"));
    QVERIFY(!_controller->canCdUp());
    QVERIFY(!_controller->cdUp());
    QCOMPARE(_controller->directoryEntryModel()->count(), 1);

    QVERIFY(_controller->listDirectory(QStringLiteral("/fs/microsd/")));
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    // The path is kept as it was given, with its trailing slash.
    QCOMPARE(_controller->currentPath(), QStringLiteral("/fs/microsd/"));
    QVERIFY(_controller->canCdUp());

    QVERIFY(_controller->cd(QStringLiteral("logs")));
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    // Going into a folder adds no second slash after the one already there.
    QCOMPARE(_controller->currentPath(), QStringLiteral("/fs/microsd/logs"));
    QVERIFY(_controller->hasFileEntry(QStringLiteral("a.ulg")));
    // Names are compared with their case, as on the file system of the vehicle.
    QVERIFY(!_controller->hasFileEntry(QStringLiteral("A.ulg")));

    // Three steps lead from /fs/microsd/logs over /fs/microsd and /fs to the root, where a further
    // step is refused.
    QVERIFY(_controller->cdUp());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    QCOMPARE(_controller->currentPath(), QStringLiteral("/fs/microsd"));
    QVERIFY(_controller->cdUp());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    QVERIFY(_controller->cdUp());
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    QCOMPARE(_controller->currentPath(), QStringLiteral("/"));
    QVERIFY(!_controller->cdUp());

    // A failed listing keeps the folder shown.
    QVERIFY(_controller->cd(QStringLiteral("missing")));
    // The name was well formed, so cd() accepted it; the failure comes only with the answer of the
    // server.
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->busy(), 10000);
    QCOMPARE(_controller->currentPath(), QStringLiteral("/"));
    QVERIFY(!_controller->errorString().isEmpty());
    QCOMPARE(_controller->directoryEntryModel()->count(), 1);

    // These names are refused on the spot, without a request: ".." would leave the folder, and
    // ";COMP=2" could be read as the component part of a path.
    QVERIFY(!_controller->cd(QStringLiteral("..")));
    QCOMPARE(_controller->errorString(), QStringLiteral("Invalid directory name .."));
    QVERIFY(!_controller->downloadEntry(QStringLiteral(";COMP=2"), _fixture->local.path()));
    QCOMPARE(_controller->errorString(), QStringLiteral("Invalid file name ;COMP=2"));
}

// The delete request is accepted and then refused by the server, which reports only an error
// number. The controller adds the words for it.
void FTPControllerTest::deleteRefusedWithErrnoText()
{
    QVERIFY(start());
    QSignalSpy done(_controller.get(), &FTPController::deleteComplete);
    QVERIFY(_controller->deleteFile(QStringLiteral("/nothing.txt")));
    QVERIFY(done.wait(10000));
    QCOMPARE(_controller->errorString(), QStringLiteral("Delete failed: errno 2 (no such file or directory)"));
    QVERIFY(!_controller->busy());
}

void FTPControllerTest::downloadNamesCopies()
{
    QVERIFY(start());
    makeRemoteFile(QStringLiteral("fs/microsd/log.ulg"), QByteArray(700, 'l'));
    // The same remote file three times, once as an mftp URI that names component 1.
    const QStringList uris{QStringLiteral("/fs/microsd/log.ulg"), QStringLiteral("mftp://[;comp=1]/fs/microsd/log.ulg"),
                           QStringLiteral("/fs/microsd/log.ulg")};
    QStringList saved;
    for (const QString &uri : uris) {
        QSignalSpy done(_controller.get(), &FTPController::downloadComplete);
        QVERIFY(_controller->downloadFile(uri, _fixture->local.path()));
        QVERIFY(done.wait(10000));
        // Argument 1 of the signal is the error text, empty on success.
        QCOMPARE(done.first().at(1).toString(), QString());
        saved.append(QFileInfo(_controller->lastDownloadFile()).fileName());
    }
    // An existing local file is not overwritten: later copies get a number before the suffix,
    // starting at 2.
    QCOMPARE(saved, (QStringList{"log.ulg", "log (2).ulg", "log (3).ulg"}));

    // Three packets on a clock that stands still: of the client's three reports the first and
    // the last reach QML (the interface needs ten steps a second and the last, not every packet).
    QList<float> shown;
    (void)connect(_controller.get(), &FTPController::progressChanged, this,
                  [&shown, this] { shown.append(_controller->progress()); });
    QSignalSpy done(_controller.get(), &FTPController::downloadComplete);
    QVERIFY(_controller->downloadFile(uris.first(), _fixture->local.path()));
    QVERIFY(done.wait(10000));
    // 700 bytes make packets that end at 239, 478 and 700. The report of 478 is left out because
    // the clock has not moved since the first one, while the last always gets through. The zeros
    // around them are the start and the reset at the end.
    QCOMPARE(shown, (QList<float>{0.0f, 239.0f / 700.0f, 1.0f, 0.0f}));
    QVERIFY(!_controller->lastDownloadIsArchive());
}

// The delete works in two steps: enumerateForDelete() walks the tree and fills the manifest, and
// only executeDelete() removes what it lists. In between, the operator sees the counts and the
// controller is not busy.
void FTPControllerTest::recursiveDeleteFilesFirstRootLast()
{
    QVERIFY(start());
    makeRemoteFile(QStringLiteral("tree/a.bin"), QByteArray(10, 'a'));
    makeRemoteFile(QStringLiteral("tree/b.bin"), QByteArray(20, 'b'));
    makeRemoteFile(QStringLiteral("tree/sub/c.bin"), QByteArray(30, 'c'));

    QSignalSpy ready(_controller.get(), &FTPController::deleteManifestReadyChanged);
    QVERIFY(_controller->enumerateForDelete(QStringLiteral("/tree/")));
    QTRY_VERIFY_WITH_TIMEOUT(_controller->deleteManifestReady(), 10000);
    QVERIFY(!_controller->busy());
    QCOMPARE(_controller->deleteManifestFileCount(), 3);
    // The folder itself counts too: /tree and /tree/sub.
    QCOMPARE(_controller->deleteManifestDirCount(), 2);
    QCOMPARE(_controller->deleteManifestTotalBytes(), 60);
    // Nothing is deleted before the operator confirms.
    QVERIFY(requestsOf(8).isEmpty());

    QSignalSpy done(_controller.get(), &FTPController::recursiveDeleteComplete);
    QVERIFY(_controller->executeDelete());
    // Each file and each directory is one step: 3 + 2 = 5.
    QCOMPARE(_controller->deleteStepsTotal(), 5);
    QVERIFY(done.wait(10000));
    // The signal carries the number of deleted files, the number of deleted directories and the
    // error text.
    QCOMPARE(done.first(), (QList<QVariant>{3, 2, QString()}));
    QCOMPARE(_controller->deleteStepsDone(), 5);
    QCOMPARE(requestsOf(8), (QStringList{"/tree/a.bin", "/tree/b.bin", "/tree/sub/c.bin"}));
    // A directory can be removed only when it is empty, so the deepest goes first and the chosen
    // folder last.
    QCOMPARE(requestsOf(10), (QStringList{"/tree/sub", "/tree"}));
    // The two lists above show the order within each kind only. This one mixes both opcodes to
    // prove that the last file goes before the first directory.
    const QStringList events = [this] {
        QStringList opcodes;
        for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"))) {
            const int opcode = request.value("opcode").toInt();
            if (opcode == 8 || opcode == 10) {
                opcodes.append(QString::number(opcode));
            }
        }
        return opcodes;
    }();
    QCOMPARE(events, (QStringList{"8", "8", "8", "10", "10"}));
    QVERIFY(!QFileInfo::exists(QDir(_fixture->remote.path()).filePath(QStringLiteral("tree"))));
    QVERIFY(!_controller->deleteManifestReady());

    // The manifest is used up by the first run, so a second one needs a new enumeration.
    QVERIFY(!_controller->executeDelete());
    QCOMPARE(_controller->errorString(), QStringLiteral("Nothing to delete, enumerate the folder first"));
}

// Each row goes just past one limit and stays within the other two, so the error text tells which
// limit was hit.
void FTPControllerTest::recursiveDeleteLimits_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error");

    QStringList many;
    for (int i = 0; i < 501; ++i) {
        many.append(QStringLiteral("f%1").arg(i));
    }
    QTest::newRow("501 entries") << many << "Refusing to delete /t, it holds more than 500 entries";
    // Nine nested folders below /t, one more than the 8 allowed.
    QTest::newRow("nine levels") << QStringList{"1/2/3/4/5/6/7/8/9/f"}
                                 << "Refusing to delete /t, it is nested more than 8 levels deep";
    QStringList folders;
    for (int i = 0; i < 101; ++i) {
        // The numbers are padded to three digits, d000 to d100, which makes 101 folders. With one
        // file each they come to 202 entries, well below 500, so the directory limit is the one
        // that applies.
        folders.append(QStringLiteral("d%1/f").arg(i, 3, 10, QLatin1Char('0')));
    }
    QTest::newRow("101 folders") << folders << "Refusing to delete /t, it holds more than 100 directories";
}

void FTPControllerTest::recursiveDeleteLimits()
{
    QFETCH(QStringList, files);
    QFETCH(QString, error);

    QVERIFY(start());
    for (const QString &file : files) {
        makeRemoteFile(QStringLiteral("t/") + file);
    }
    QSignalSpy done(_controller.get(), &FTPController::recursiveDeleteComplete);
    // The call itself succeeds, because the size of the tree is known only after listings have
    // come in. The refusal therefore arrives through recursiveDeleteComplete.
    QVERIFY(_controller->enumerateForDelete(QStringLiteral("/t")));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first(), (QList<QVariant>{0, 0, error}));
    QCOMPARE(_controller->errorString(), error);
    QVERIFY(!_controller->deleteManifestReady());
    // What was collected up to the limit is thrown away, so no partial manifest can be executed.
    QCOMPARE(_controller->deleteManifestFileCount(), 0);
    QVERIFY(requestsOf(8).isEmpty());
}

// The armed state is checked again between steps, not only at the start. Arming after the first
// file stops the run, so /t/b is never requested. What was already deleted stays deleted and is
// counted in the result.
void FTPControllerTest::armingStopsRecursiveDelete()
{
    QVERIFY(start());
    makeRemoteFile(QStringLiteral("t/a"));
    makeRemoteFile(QStringLiteral("t/b"));
    QVERIFY(_controller->enumerateForDelete(QStringLiteral("/t")));
    QTRY_VERIFY_WITH_TIMEOUT(_controller->deleteManifestReady(), 10000);

    // The vehicle is armed as the first deletion is confirmed.
    Vehicle *vehicle = _fixture->vehicle();
    (void)connect(_controller.get(), &FTPController::deleteProgressChanged, vehicle, [this, vehicle] {
        // Arms within the progress signal of the first step, before the second file has been
        // requested.
        if (_controller->deleteStepsDone() == 1) {
            vehicle->_setArmed(true);
        }
    });
    QSignalSpy done(_controller.get(), &FTPController::recursiveDeleteComplete);
    QVERIFY(_controller->executeDelete());
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first(), (QList<QVariant>{1, 0, QStringLiteral("Cannot delete while the vehicle is armed")}));
    QCOMPARE(requestsOf(8), QStringList{"/t/a"});
    QVERIFY(QFileInfo::exists(QDir(_fixture->remote.path()).filePath(QStringLiteral("t/b"))));
}

// Paths refused by enumerateForDelete() before a listing starts.
void FTPControllerTest::undeletablePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    QTest::newRow("root") << "/" << "Refusing to delete the filesystem root";
    // Repeated slashes also mean the root, so a plain comparison with "/" would not be enough.
    QTest::newRow("root with slashes") << "//" << "Refusing to delete the filesystem root";
    QTest::newRow("firmware") << "/@ROMFS/etc" << "Refusing to delete the firmware path /@ROMFS/etc";
    // This path and the next could lead somewhere other than they seem to, to another folder or
    // another component, so they are refused and not resolved.
    QTest::newRow("dot dot") << "/a/../b" << "Cannot delete /a/../b";
    QTest::newRow("component part") << "/[;comp=2]/a" << "Cannot delete /[;comp=2]/a";
}

void FTPControllerTest::undeletablePaths()
{
    QFETCH(QString, path);
    QFETCH(QString, error);

    QVERIFY(start());
    // Refused within the call: the error is set and the controller is not busy, so there is
    // nothing to wait for.
    QVERIFY(!_controller->enumerateForDelete(path));
    QCOMPARE(_controller->errorString(), error);
    QVERIFY(!_controller->busy());
}

namespace {

// A one-entry ustar archive, made here so that the entry's name can be hostile.
QByteArray tarWithEntry(const QByteArray &name, const QByteArray &content)
{
    QByteArray header(512, '\0');
    std::memcpy(header.data(), name.constData(), size_t(qMin<qsizetype>(name.size(), 100)));
    std::memcpy(header.data() + 100, "0000644", 7);
    std::memcpy(header.data() + 108, "0000000", 7);
    std::memcpy(header.data() + 116, "0000000", 7);
    // For the 7 bytes of "outside" this gives "00000000007": eleven digits, with the twelfth byte
    // of the field left at zero.
    const QByteArray size = QByteArray::number(content.size(), 8).rightJustified(11, '0');
    std::memcpy(header.data() + 124, size.constData(), 11);
    std::memcpy(header.data() + 136, "00000000000", 11);
    header[156] = '0';
    // Six bytes are copied, so the terminating zero of "ustar" is included, as the format wants
    // it.
    std::memcpy(header.data() + 257, "ustar", 6);
    std::memcpy(header.data() + 263, "00", 2);
    // The checksum is defined over the header with its own field read as spaces, so the field is
    // blanked before the sum is taken. It must come after the other fields are set, or the sum
    // would not cover them.
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (char c : header) {
        sum += uchar(c);
    }
    // Six octal digits followed by a zero byte; the last byte of the field keeps its space.
    const QByteArray checksum = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(header.data() + 148, checksum.constData(), 6);
    header[154] = '\0';
    QByteArray body = content;
    // Content is padded to full blocks of 512: 7 bytes get 505 zeros. The outer remainder keeps a
    // length that is already a multiple from getting a whole extra block.
    body.append(QByteArray((512 - content.size() % 512) % 512, '\0'));
    // Two blocks of zeros mark the end of the archive.
    return header + body + QByteArray(1024, '\0');
}

} // namespace

// Downloads an archive whose only entry climbs two folders up and extracts it. The target lies two
// levels below the local folder, so the places the entry could reach are still inside the test's
// reach and can be looked at.
void FTPControllerTest::hostileArchiveStaysInItsFolder()
{
    QVERIFY(start());
    makeRemoteFile(QStringLiteral("logs.tar"), tarWithEntry("../../escape", "outside"));
    const QString target = QDir(_fixture->local.path()).filePath(QStringLiteral("a/b"));

    QSignalSpy downloaded(_controller.get(), &FTPController::downloadComplete);
    QVERIFY(_controller->downloadFile(QStringLiteral("/logs.tar"), target));
    QVERIFY(downloaded.wait(10000));
    QVERIFY(_controller->lastDownloadIsArchive());

    QSignalSpy extracted(_controller.get(), &FTPController::extractionComplete);
    QVERIFY(_controller->extractArchive(_controller->lastDownloadFile()));
    QVERIFY(extracted.wait(10000));
    QVERIFY(!_controller->extracting());
    // Looks at three neighbouring levels, so the test does not depend on whether extraction starts
    // in a/b itself or in a folder next to or below it.
    QVERIFY(!QFileInfo::exists(QDir(_fixture->local.path()).filePath(QStringLiteral("escape"))));
    QVERIFY(!QFileInfo::exists(QDir(_fixture->local.path()).filePath(QStringLiteral("a/escape"))));
    QVERIFY(!QFileInfo::exists(QDir(_fixture->local.path()).filePath(QStringLiteral("../escape"))));
}

// Pairs a name as the vehicle might give it with the local file name made from it.
void FTPControllerTest::sanitizeLocalFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Each forbidden character becomes one underscore, so the name keeps its length.
    QTest::newRow("forbidden characters") << "a:b?.txt" << "a_b_.txt";
    // Windows reserves such device names with or without a suffix and in either case, so an
    // underscore is put in front.
    QTest::newRow("device name") << "CON.txt" << "_CON.txt";
    QTest::newRow("device name in lower case") << "com1" << "_com1";
    // Only the part after the last separator is kept, then the dot and space at its end are cut
    // off, which Windows would drop as well.
    QTest::newRow("folder and trailing dot and space") << "dir/x. " << "x";
    QTest::newRow("backslash folder") << "dir\\y.bin" << "y.bin";
    // Nothing is left of a name made only of dots. The empty result means that there is no usable
    // name.
    QTest::newRow("three dots") << "..." << "";
    QTest::newRow("control character") << QStringLiteral("a\tb") << "a_b";
    // A dot at the start is kept; only those at the end are cut.
    QTest::newRow("hidden file") << ".bashrc" << ".bashrc";
}

void FTPControllerTest::sanitizeLocalFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The function works on the name alone, so a controller without a vehicle will do.
    FTPController controller;
    QCOMPARE(controller.sanitizeLocalFileName(name), expected);
}

// An entry name is joined to the current path, so a name that could change the folder or the
// component is refused. It is not repaired, unlike in sanitizeLocalFileName().
void FTPControllerTest::unsafeEntryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << "log.ulg" << true;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("component part") << "x;COMP=2" << false;
    QTest::newRow("scheme") << "://" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("empty") << "" << false;
}

void FTPControllerTest::unsafeEntryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(FTPController::_isSafeEntryName(name), safe);
}

void FTPControllerTest::describeFtpError_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("described");

    QTest::newRow("errno word") << "Delete failed: errno 2" << "Delete failed: errno 2 (no such file or directory)";
    // A number without a known text leaves the message unchanged.
    QTest::newRow("unknown errno") << "errno 99" << "errno 99";
    // The number must stand on its own: 2x is not read as errno 2.
    QTest::newRow("glued digits") << "errno 2x" << "errno 2x";
    QTest::newRow("no errno") << "Download failed" << "Download failed";
}

void FTPControllerTest::describeFtpError()
{
    QFETCH(QString, raw);
    QFETCH(QString, described);
    FTPController controller;
    QCOMPARE(controller.describeFtpError(raw), described);
}

// A listing line holds the type letter and the name, then for files a tab and the size, and
// optionally another tab and the time in seconds. Lines that do not fit are dropped without
// spoiling the rest: a negative or absent size, the dot folders, another type, an empty line.
void FTPControllerTest::parseListing()
{
    const QList<FTPDirectoryEntryModel::Entry> entries = FTPDirectoryEntryModel::parseListing({
        "FB.txt\t5",
        "Fa.txt\t1024\t0",
        "DB",
        "Fneg\t-1",
        "Fnotab",
        "D.",
        "D..",
        "Sskipped",
        "",
        "Ftimed\t7\t1700000000",
    });
    QStringList names;
    for (const auto &entry : entries) {
        names.append(entry.name);
    }
    // Directories come first, then files without regard to case: a.txt comes before B.txt, which a
    // plain byte comparison would turn round.
    QCOMPARE(names, (QStringList{"B", "a.txt", "B.txt", "timed"}));
    QVERIFY(entries.at(0).isDirectory);
    QCOMPARE(entries.at(1).size, 1024);
    // A time of 0 counts as unknown and does not become a date in 1970.
    QVERIFY(!entries.at(1).modTime.isValid());
    QCOMPARE(entries.at(3).modTime, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));

    FTPDirectoryEntryModel model;
    QSignalSpy count(&model, &FTPDirectoryEntryModel::countChanged);
    model.setEntries(entries);
    // Replacing the entries announces the new count once, not once per entry.
    QCOMPARE(count.size(), 1);
    QCOMPARE(model.data(model.index(1), FTPDirectoryEntryModel::SizeStrRole).toString().isEmpty(), false);
    // Directories have no size text, which keeps them apart from files.
    QCOMPARE(model.data(model.index(0), FTPDirectoryEntryModel::SizeStrRole).toString(), QString());
    // Row 9 lies beyond the four entries, so the index is invalid and no value comes back.
    QVERIFY(!model.data(model.index(9), FTPDirectoryEntryModel::NameRole).isValid());
}

OBK_REGISTER_TEST(FTPControllerTest);
#include "FTPControllerTest.moc"

// Combines a state that stands in the way with an operation and the error expected. "listing"
// keeps the browser itself busy, while "elsewhere" occupies the FTP client of the vehicle from
// outside. The browser learns of the second only when its own request is turned down, so the error
// names the failed operation.
void FTPControllerTest::refusedOperations_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("error");

    QTest::newRow("no vehicle, list") << "no vehicle" << "list" << "No vehicle connected";
    QTest::newRow("no vehicle, download") << "no vehicle" << "download" << "No vehicle connected";
    QTest::newRow("no vehicle, upload") << "no vehicle" << "upload" << "No vehicle connected";
    QTest::newRow("no vehicle, delete") << "no vehicle" << "delete" << "No vehicle connected";
    QTest::newRow("listing runs, download") << "listing" << "download" << "Another FTP operation is in progress";
    QTest::newRow("armed, upload") << "armed" << "upload" << "Cannot upload while the vehicle is armed";
    QTest::newRow("armed, delete") << "armed" << "delete" << "Cannot delete while the vehicle is armed";
    QTest::newRow("client busy elsewhere, list") << "elsewhere" << "list" << "Failed to list /fs";
    QTest::newRow("client busy elsewhere, upload") << "elsewhere" << "upload" << "Failed to upload up.bin";
}

// Checks that a refusal is complete: false is returned, the error is set, busy() does not change,
// the completion signal comes once and the remote file is still there.
void FTPControllerTest::refusedOperations()
{
    QFETCH(QString, setup);
    QFETCH(QString, operation);
    QFETCH(QString, error);

    QVERIFY(start());
    makeRemoteFile(QStringLiteral("fs/a.bin"), QByteArray(700, 'a'));
    const QString localFile = QDir(_fixture->local.path()).filePath(QStringLiteral("up.bin"));
    {
        QFile file(localFile);
        QVERIFY(file.open(QFile::WriteOnly));
        QCOMPARE(file.write("up"), qint64(2));
    }
    // Set up before any transfer starts, so the end of the download in the "elsewhere" rows cannot
    // be missed.
    QSignalSpy elsewhereDone(_fixture->vehicle()->ftpManager(), &FTPManager::downloadComplete);
    if (setup == QStringLiteral("no vehicle")) {
        _controller->_setActiveVehicle(nullptr);
    } else if (setup == QStringLiteral("listing")) {
        // Not waited for: the listing has to be still running when the operation below is tried.
        QVERIFY(_controller->listDirectory(QStringLiteral("/fs")));
    } else if (setup == QStringLiteral("armed")) {
        _fixture->vehicle()->_setArmed(true);
    } else {
        // Goes straight to the client of the vehicle, past the controller, which therefore does
        // not count itself as busy.
        QVERIFY(_fixture->vehicle()->ftpManager()->download(1, QStringLiteral("/fs/a.bin"), _fixture->local.path(),
                                                            QStringLiteral("elsewhere.bin"), true));
    }
    // True only in the "listing" row. The refusal must neither end that listing nor leave the
    // browser busy in the other rows.
    const bool busyBefore = _controller->busy();

    QSignalSpy downloads(_controller.get(), &FTPController::downloadComplete);
    QSignalSpy uploads(_controller.get(), &FTPController::uploadComplete);
    QSignalSpy deletes(_controller.get(), &FTPController::deleteComplete);
    bool started = true;
    // Stays null for "list", where no completion signal is checked.
    QSignalSpy *completion = nullptr;
    if (operation == QStringLiteral("list")) {
        started = _controller->listDirectory(QStringLiteral("/fs"));
    } else if (operation == QStringLiteral("download")) {
        started = _controller->downloadFile(QStringLiteral("/fs/a.bin"), _fixture->local.path());
        completion = &downloads;
    } else if (operation == QStringLiteral("upload")) {
        started = _controller->uploadFile(localFile, QStringLiteral("/fs/up.bin"));
        completion = &uploads;
    } else {
        started = _controller->deleteFile(QStringLiteral("/fs/a.bin"));
        completion = &deletes;
    }
    QVERIFY(!started);
    QCOMPARE(_controller->errorString(), error);
    QCOMPARE(_controller->busy(), busyBefore);
    if (completion) {
        // The signal is already there when the call returns, with an empty path and the same error
        // text, so QML can handle a refused start like a later failure.
        QCOMPARE(completion->count(), 1);
        QCOMPARE(completion->first(), (QList<QVariant>{QString(), error}));
    }
    QVERIFY(QFileInfo::exists(QDir(_fixture->remote.path()).filePath(QStringLiteral("fs/a.bin"))));

    if (setup == QStringLiteral("elsewhere")) {
        // The other transfer's end reaches QML, but it is not the browser's download.
        QVERIFY(elsewhereDone.wait(10000));
        QCOMPARE(elsewhereDone.first().at(1).toString(), QString());
        // The rows with this setup try a list and an upload, so the one signal counted here comes
        // from the other transfer.
        QCOMPARE(downloads.count(), 1);
        // A file fetched for someone else must not be offered as the last download of the browser.
        QVERIFY(_controller->lastDownloadFile().isEmpty());
        QVERIFY(!_controller->busy());
    }
}

// Takes the vehicle away while its listing is still running. The browser must be idle and empty at
// once, and the late answer must not fill it again.
void FTPControllerTest::vehicleChangeDropsTheListing()
{
    QVERIFY(start());
    makeRemoteFile(QStringLiteral("fs/a.bin"));
    // Listens to the client of the old vehicle, which goes on working after the controller has let
    // go of it.
    QSignalSpy listed(_fixture->vehicle()->ftpManager(), &FTPManager::listDirectoryComplete);
    QVERIFY(_controller->listDirectory(QStringLiteral("/fs")));
    QVERIFY(_controller->busy());

    _controller->_setActiveVehicle(nullptr);
    QVERIFY(!_controller->busy());
    QVERIFY(_controller->currentPath().isEmpty());

    // The old vehicle's client still finishes, and no longer reaches the browser.
    QVERIFY(listed.wait(10000));
    // One entry shows that the listing really succeeded, so the empty browser is due to the
    // dropped vehicle and not to a failed request.
    QCOMPARE(listed.first().first().toStringList().size(), 1);
    QVERIFY(_controller->directoryEntries().isEmpty());
    QCOMPARE(_controller->directoryEntryModel()->count(), 0);
    QVERIFY(_controller->currentPath().isEmpty());
}

// The expected result lists deleted files, deleted directories and the error text, in the order of
// recursiveDeleteComplete.
void FTPControllerTest::abortStopsRecursiveDelete_data()
{
    QTest::addColumn<bool>("duringExecution");
    QTest::addColumn<QVariantList>("result");

    QTest::newRow("during enumeration") << false << QVariantList{0, 0, QStringLiteral("Delete cancelled")};
    // The first deletion was already asked for: it completes, and nothing follows it.
    QTest::newRow("during execution") << true << QVariantList{1, 0, QStringLiteral("Delete cancelled")};
}

// Cancels in either of the two steps and expects the same end: the error is set, the manifest is
// gone and the controller is free again. Only the number of files already deleted differs.
void FTPControllerTest::abortStopsRecursiveDelete()
{
    QFETCH(bool, duringExecution);
    QFETCH(QVariantList, result);

    QVERIFY(start());
    makeRemoteFile(QStringLiteral("t/a"));
    makeRemoteFile(QStringLiteral("t/b"));
    QSignalSpy done(_controller.get(), &FTPController::recursiveDeleteComplete);
    QVERIFY(_controller->enumerateForDelete(QStringLiteral("/t")));
    if (duringExecution) {
        QTRY_VERIFY_WITH_TIMEOUT(_controller->deleteManifestReady(), 10000);
        QVERIFY(_controller->executeDelete());
    }
    _controller->abortDelete();
    // wait() sees only signals sent after it starts, so this also shows that the end is reported
    // later and not from within abortDelete().
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first(), result);
    QCOMPARE(_controller->errorString(), QStringLiteral("Delete cancelled"));
    QVERIFY(!_controller->busy());
    QVERIFY(!_controller->deleteManifestReady());
    // One delete request at most: the one sent by executeDelete() before the abort. /t/b comes
    // second in the manifest and so survives in both rows.
    QCOMPARE(requestsOf(8).size(), duringExecution ? 1 : 0);
    QVERIFY(QFileInfo::exists(QDir(_fixture->remote.path()).filePath(QStringLiteral("t/b"))));
}
