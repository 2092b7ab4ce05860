/*
 * Drives OBKFileDownload against a scripted local server and checks what a caller can observe: the
 * three arguments of finished (success, local path, error text), the state, and the files left on
 * disk. The cases share one server, one refusing port and one temporary folder, which initTestCase
 * sets up before they run, while the download object is made afresh in a case. Typically a case
 * attaches its signal spies before start, so that no emission is missed, and then lets the event
 * loop run until finished arrives or ten seconds pass.
 */
#include "OBKHttpTestServer.h"

#include "Utilities/Network/OBKFileDownload.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class OBKFileDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void successWithProgress();
    void defaultPathIsPrivateAndExclusive_data();
    void defaultPathIsPrivateAndExclusive();
    void failures_data();
    void failures();
    void hashCheck_data();
    void hashCheck();
    void compressedDownload_data();
    void compressedDownload();
    void failedDecompressionKeepsDownload();
    void cancelGivesExactlyOneFinished();
    void destroyingRunningDownloadReportsCancel();
    void secondStartIsRefused();
    void writeFailureIsNotSuccess();
    void localFileIsCopied();
    void tlsErrorsAreNotIgnored();
    void urlSecretsStayOutOfTheLog();

private:
    static QByteArray _fileBody();

    // Speaks plain HTTP for the whole run. The TLS case starts a second server of its own, because
    // one server speaks either HTTP or HTTPS.
    OBKHttpTestServer _server;
    // Bound for the whole run and never listening: connections to its port are refused, and
    // no other program can take the port meanwhile.
    QTcpSocket _refusing;
    // Holds the files of the local copy case and the generated certificate and key. It is deleted
    // with its contents when the test object goes.
    QTemporaryDir _dir;
};

// The body the server sends for /file.bin.
QByteArray OBKFileDownloadTest::_fileBody()
{
    // Leaving the memory uninitialized is fine because the loop writes every byte. The server has
    // to build its body by the same rule: the cases compare it byte for byte and by SHA-256, also
    // for /paced.bin and for the unpacked /file.bin.gz.
    QByteArray body(200 * 1024, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i) {
        // The pattern repeats after 251 bytes, so it does not line up with blocks whose size is a
        // power of two: byte 250 is 250, byte 251 is 0 and byte 256 is 5. Blocks of 4096 bytes
        // that are swapped or repeated therefore change the content.
        body[i] = static_cast<char>(i % 251);
    }
    return body;
}

// A file that cannot be opened reads as empty, so a comparison with the expected content fails
// where a missing file would otherwise need its own check.
static QByteArray obkReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt Test calls this before the other cases and runs none of them if a check here fails, so they
// may rely on the ports and the folder.
void OBKFileDownloadTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    QVERIFY(_server.start());
    // Port 0 lets the system pick a free port, which failures_data reads back with localPort().
    QVERIFY(_refusing.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
}

void OBKFileDownloadTest::successWithProgress()
{
    OBKFileDownload download;
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QSignalSpy progress(&download, &OBKFileDownload::downloadProgress);
    QSignalSpy running(&download, &OBKFileDownload::runningChanged);

    QVERIFY(download.start(_server.url(QStringLiteral("/paced.bin"))));
    // The state has to change inside start, before the event loop has run at all.
    QCOMPARE(download.state(), OBKFileDownload::Downloading);
    QVERIFY(download.running());
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.count(), 1);
    const QString path = finished.at(0).at(1).toString();
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(2).toString(), QString());
    // The path in the signal and the property must agree, so a caller may use either.
    QCOMPARE(path, download.localPath());
    QCOMPARE(obkReadAll(path), _fileBody());
    QCOMPARE(download.state(), OBKFileDownload::Completed);
    QCOMPARE(download.progress(), 1.0);
    QCOMPARE(download.totalBytes(), qlonglong(_fileBody().size()));
    QCOMPARE(download.bytesReceived(), qlonglong(_fileBody().size()));
    QCOMPARE(download.errorString(), QString());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("paced.bin"));

    // Progress in steps, each with the announced total.
    QVERIFY2(progress.count() > 1, qPrintable(QString::number(progress.count())));
    for (const auto &args : progress) {
        QCOMPARE(args.at(1).toLongLong(), qlonglong(_fileBody().size()));
    }
    // One change to running and one back, with no repeated signal in between.
    QCOMPARE(running.count(), 2);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    QCOMPARE(running.at(1).at(0).toBool(), false);
}

void OBKFileDownloadTest::defaultPathIsPrivateAndExclusive_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("url name") << "/file.bin" << "file.bin";
    // With an empty path the URL ends after the port and offers no name, so the fallback name is
    // used.
    QTest::newRow("bare host") << "" << "DownloadedFile";
    // "%3F" decodes to a question mark and the name is cut there: "name?cut" becomes "name".
    QTest::newRow("decoded question mark") << "/name%3Fcut" << "name";
    // "%2E%2E" decodes to "..", which would name the parent folder and not a file, so the fallback
    // takes its place.
    QTest::newRow("dot-dot") << "/%2E%2E" << "DownloadedFile";
}

// Downloads one URL twice with the same object and no output path. Both files keep the name from
// the URL, so they can only differ by their folder.
void OBKFileDownloadTest::defaultPathIsPrivateAndExclusive()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);

    OBKFileDownload download;
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QVERIFY(download.start(_server.url(path)));
    QVERIFY(finished.wait(10000));
    const QString first = finished.at(0).at(1).toString();
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(download.errorString()));

    const QFileInfo info(first);
    QCOMPARE(info.fileName(), fileName);
    // Not straight in the shared temporary folder, but in a folder only the
    // user can enter.
    const QString sharedTemp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QVERIFY(info.absolutePath() != QDir(sharedTemp).absolutePath());
    // The mask keeps only the bits for group and others, so an empty result means that neither can
    // read, write or enter the folder. The owner's bits are not checked.
    QCOMPARE(QFileInfo(info.absolutePath()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                               | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());

    // The same URL again never reuses, truncates or follows the first file.
    QFile mark(first);
    // The first file gets new, short content. If the second download wrote to the same file,
    // "kept" would be gone at the end.
    QVERIFY(mark.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mark.write("kept");
    mark.close();
    QVERIFY(download.start(_server.url(path)));
    QVERIFY(finished.wait(10000));
    // The spy still holds the first run at index 0, so the second run is at index 1.
    const QString second = finished.at(1).at(1).toString();
    QVERIFY(finished.at(1).at(0).toBool());
    QVERIFY(second != first);
    QCOMPARE(QFileInfo(second).fileName(), fileName);
    QCOMPARE(obkReadAll(first), QByteArray("kept"));
}

// Qt Test calls this after initTestCase, so the server's port and the refusing port are already
// known when the URLs are built. An empty errorString column means that the download must keep the
// same text that finished carried.
void OBKFileDownloadTest::failures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("followRedirects");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QString>("messagePart");

    // A 404 names itself in errorString; finished carries the reply's text.
    QTest::newRow("404") << _server.url(QStringLiteral("/missing")) << true << "File not found (404)" << "Not Found";
    QTest::newRow("503") << _server.url(QStringLiteral("/busy")) << true << "" << "Service Unavailable";
    // With redirects off the 301 is the final reply. It must count as a failure, or its body would
    // be stored as if it were the wanted file.
    QTest::newRow("301 not followed") << _server.url(QStringLiteral("/redirect")) << false
                                      << "HTTP error 301: Moved Permanently" << "HTTP error 301: Moved Permanently";
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/file.bin").arg(_refusing.localPort()) << true << "Connection refused" << "refused";
}

void OBKFileDownloadTest::failures()
{
    QFETCH(QString, url);
    QFETCH(bool, followRedirects);
    QFETCH(QString, errorString);
    QFETCH(QString, messagePart);

    OBKFileDownload download;
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    OBKNetworkHelper::RequestConfig config;
    config.allowRedirects = followRedirects;
    QVERIFY(download.start(url, config));
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // A failed transfer hands out no path. A failed decompression does, because there the
    // downloaded file is complete.
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    const QString message = finished.at(0).at(2).toString();
    // Only a part of the text is matched, and without regard to case, because the rest of the
    // wording is Qt's.
    QVERIFY2(message.contains(messagePart, Qt::CaseInsensitive), qPrintable(message));
    // Without a text of its own the error is the reply's, as finished says.
    QCOMPARE(download.errorString(), errorString.isEmpty() ? message : errorString);
    QCOMPARE(download.state(), OBKFileDownload::Failed);
    QVERIFY(!download.running());
}

void OBKFileDownloadTest::hashCheck_data()
{
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(_fileBody(), QCryptographicHash::Sha256).toHex());
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("success");
    QTest::newRow("lower case") << sha << true;
    // Hash tools print either case, so the comparison must not depend on it.
    QTest::newRow("upper case") << sha.toUpper() << true;
    // A SHA-256 has 32 bytes and thus 64 hex digits. This value has the right length, so the row
    // tests the comparison and not a check of the format.
    QTest::newRow("mismatch") << QString(64, QLatin1Char('0')) << false;
}

void OBKFileDownloadTest::hashCheck()
{
    QFETCH(QString, expected);
    QFETCH(bool, success);

    OBKFileDownload download;
    download.setExpectedHash(expected);
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QSignalSpy states(&download, &OBKFileDownload::stateChanged);
    QVERIFY(download.start(_server.url(QStringLiteral("/file.bin"))));
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.at(0).at(0).toBool(), success);
    // start moves the state to Downloading, so index 1 is the change after it. Verifying must show
    // up there whether or not the hash matches.
    QCOMPARE(states.at(1).at(0).value<OBKFileDownload::State>(), OBKFileDownload::Verifying);
    if (success) {
        QCOMPARE(download.state(), OBKFileDownload::Completed);
        return;
    }
    const QString actual = QString::fromLatin1(QCryptographicHash::hash(_fileBody(), QCryptographicHash::Sha256).toHex());
    // The message quotes the expected hash as it was set and the computed one in lower case, which
    // is what toHex() gives.
    QCOMPARE(download.errorString(), QStringLiteral("Hash verification failed. Expected: %1, Got: %2").arg(expected, actual));
    QCOMPARE(finished.at(0).at(2).toString(), download.errorString());
    // finished gives no path although localPath() still names the file, so a caller that takes the
    // path from the signal does not pick up a file that failed the check.
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QCOMPARE(download.state(), OBKFileDownload::Failed);
    // The file that failed the check stays for inspection.
    QVERIFY(QFile::exists(download.localPath()));
}

void OBKFileDownloadTest::compressedDownload_data()
{
    QTest::addColumn<bool>("autoDecompress");
    QTest::newRow("decompressed") << true;
    QTest::newRow("kept compressed") << false;
}

void OBKFileDownloadTest::compressedDownload()
{
    QFETCH(bool, autoDecompress);

    OBKFileDownload download;
    download.setAutoDecompress(autoDecompress);
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QVERIFY(download.start(_server.url(QStringLiteral("/file.bin.gz"))));
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(download.errorString()));

    const QString path = finished.at(0).at(1).toString();
    QCOMPARE(download.localPath(), path);
    QCOMPARE(download.state(), OBKFileDownload::Completed);
    if (autoDecompress) {
        // Stripping ".gz" from "file.bin.gz" gives the name of the unpacked file, and both the
        // signal and localPath() must name that one.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("file.bin"));
        QCOMPARE(obkReadAll(path), _fileBody());
        // Adding ".gz" again gives the name of the compressed download, which has to be removed
        // after unpacking.
        QVERIFY(!QFile::exists(path + QStringLiteral(".gz")));
    } else {
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("file.bin.gz"));
        // A gzip stream starts with the bytes 1f 8b. Finding them shows that the file was stored
        // as it was sent and that no layer below unpacked it.
        QCOMPARE(obkReadAll(path).left(2), QByteArray("\x1f\x8b"));
    }
}

void OBKFileDownloadTest::failedDecompressionKeepsDownload()
{
    // Only the canonical ".gz" is stripped: the target would be the download
    // itself, which the decompressor refuses to overwrite.
    OBKFileDownload download;
    download.setAutoDecompress(true);
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    // The message has to be announced before it is logged. This also makes the warning mandatory:
    // Qt Test fails the case if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Decompression failed: ")));
    QVERIFY(download.start(_server.url(QStringLiteral("/file.bin.gzip"))));
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // Success is false, yet the path is filled, so the caller can still reach the compressed file.
    const QString path = finished.at(0).at(1).toString();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("file.bin.gzip"));
    QCOMPARE(obkReadAll(path).left(2), QByteArray("\x1f\x8b"));
    QVERIFY(download.errorString().startsWith(QLatin1String("Decompression failed: ")));
    QCOMPARE(download.state(), OBKFileDownload::Failed);
}

void OBKFileDownloadTest::cancelGivesExactlyOneFinished()
{
    OBKFileDownload download;
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QSignalSpy progress(&download, &OBKFileDownload::downloadProgress);
    QVERIFY(download.start(_server.url(QStringLiteral("/slow"))));
    // Waiting for the first progress makes sure that the cancel below hits a transfer that is
    // already delivering data.
    QVERIFY(progress.wait(10000));

    download.cancel();
    // There is no wait before this check: cancel must emit finished before it returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("Download cancelled"));
    QCOMPARE(download.state(), OBKFileDownload::Cancelled);
    QVERIFY(!download.running());
    // A cancel with nothing running must stay silent. An extra signal from it would raise the
    // final count from 2 to 3.
    download.cancel();

    // A stray report of the aborted transfer would land before this run ends.
    QVERIFY(download.start(_server.url(QStringLiteral("/file.bin"))));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1).at(0).toBool(), true);
}

void OBKFileDownloadTest::destroyingRunningDownloadReportsCancel()
{
    // Created on the heap so that the case decides when the object is destroyed, here while the
    // transfer still runs.
    auto *download = new OBKFileDownload;
    QSignalSpy finished(download, &OBKFileDownload::finished);
    QVERIFY(download->start(_server.url(QStringLiteral("/slow"))));
    delete download;
    // The signal has to come from the download's own destructor, because QObject's destructor
    // drops the connections. The spy keeps copies of the arguments, so they can be read after the
    // object is gone.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("Download cancelled"));
}

void OBKFileDownloadTest::secondStartIsRefused()
{
    OBKFileDownload download;
    QVERIFY(download.start(_server.url(QStringLiteral("/slow"))));
    const QUrl url = download.url();

    QTest::ignoreMessage(QtWarningMsg, "Download already in progress");
    QVERIFY(!download.start(_server.url(QStringLiteral("/file.bin"))));
    // The refused start must leave the running download alone: its URL, its empty error text and
    // its state stay as they were.
    QCOMPARE(download.url(), url);
    QCOMPARE(download.errorString(), QString());
    QCOMPARE(download.state(), OBKFileDownload::Downloading);

    QTest::ignoreMessage(QtWarningMsg, "Empty URL provided");
    // Cancelling first makes sure that the next start is refused for its empty URL and not because
    // a download is still running.
    download.cancel();
    QVERIFY(!download.start(QString()));
    QCOMPARE(download.errorString(), QStringLiteral("Empty URL"));
    // The refusal sets the error text but not the state, which still tells how the last real
    // download ended.
    QCOMPARE(download.state(), OBKFileDownload::Cancelled);
}

void OBKFileDownloadTest::writeFailureIsNotSuccess()
{
    // On Linux this device can be opened, but writing to it fails as if the disk were full.
    // Systems without it skip the case.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
        QSKIP("needs /dev/full");
    }
    OBKFileDownload download;
    download.setOutputPath(QStringLiteral("/dev/full"));
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to write downloaded file")));
    QVERIFY(download.start(_server.url(QStringLiteral("/file.bin"))));
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // Only the start is compared, because what follows the bracket can depend on the system.
    QVERIFY2(download.errorString().startsWith(QLatin1String("Failed to write downloaded file (")),
             qPrintable(download.errorString()));
    QCOMPARE(download.state(), OBKFileDownload::Failed);
}

void OBKFileDownloadTest::localFileIsCopied()
{
    const QString source = _dir.filePath(QStringLiteral("source with space.txt"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("local data");
    file.close();

    OBKFileDownload download;
    // The folder "out" does not exist yet, so the download has to create it.
    download.setOutputPath(_dir.filePath(QStringLiteral("out/copy.txt")));
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    // The space in the file name checks that the path survives the way into a URL and back.
    QVERIFY(download.start(QUrl::fromLocalFile(source).toString()));
    // wait() only counts emissions made after it is called. Even a local copy must therefore
    // report through the event loop and not from inside start, where this wait would miss it.
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(download.errorString()));
    QCOMPARE(obkReadAll(_dir.filePath(QStringLiteral("out/copy.txt"))), QByteArray("local data"));
}

void OBKFileDownloadTest::tlsErrorsAreNotIgnored()
{
    // A self-signed certificate made for this run: the handshake must fail.
    const QString cert = _dir.filePath(QStringLiteral("cert.pem"));
    const QString key = _dir.filePath(QStringLiteral("key.pem"));
    QString error;
    QVERIFY2(OBKTest::makeLocalCertificate(cert, key, &error), qPrintable(error));

    OBKHttpTestServer tlsServer;
    QVERIFY(tlsServer.start(cert, key));

    OBKFileDownload download;
    QSignalSpy finished(&download, &OBKFileDownload::finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Download error:")));
    // start still returns true, because the handshake takes place later, in the event loop. The
    // error arrives through finished.
    QVERIFY(download.start(tlsServer.url(QStringLiteral("/file.bin"))));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(download.errorString(), QStringLiteral("SSL handshake failed"));
    QCOMPARE(download.state(), OBKFileDownload::Failed);
}

// A Qt message handler is a plain function and gets no object to work on, so the captured lines
// need a static home.
static QStringList obkCapturedLog;
// Keeps the bare text and passes nothing on, so messages do not reach the console while this
// handler is installed.
static void obkCaptureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    obkCapturedLog << message;
}

void OBKFileDownloadTest::urlSecretsStayOutOfTheLog()
{
    // Qt's own error text for this reply quotes the whole URL.
    QUrl url(_server.url(QStringLiteral("/busy")));
    // The secrets sit in two parts of the URL, the user info and the query, and both have to be
    // kept out of the log.
    url.setUserName(QStringLiteral("pilot"));
    url.setPassword(QStringLiteral("hunter2"));
    url.setQuery(QStringLiteral("token=abc123"));

    obkCapturedLog.clear();
    // The start message is debug output, so its category must be enabled for the check below to
    // find it.
    QLoggingCategory::setFilterRules(QStringLiteral("Utilities.OBKFileDownload.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(obkCaptureMessage);
    {
        // The inner scope destroys the download while the handler is still installed, so messages
        // from its destructor are searched too.
        OBKFileDownload download;
        QSignalSpy finished(&download, &OBKFileDownload::finished);
        // The results are not checked here: a failing QVERIFY returns at once and would leave the
        // handler and the filter rules in place for later tests. The log checks below notice a
        // download that did not start or fail.
        download.start(url.toString());
        finished.wait(10000);
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    const QString log = obkCapturedLog.join(QLatin1Char('\n'));
    // The expected messages are checked first, since an empty log would also contain no secrets.
    QVERIFY2(log.contains(QLatin1String("Starting download:")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("Download error:")), qPrintable(log));
    // Host, port and path must remain, so that the log still tells which download failed.
    QVERIFY2(log.contains(QStringLiteral("127.0.0.1:%1/busy").arg(_server.port())), qPrintable(log));
    for (const char *secret : {"pilot", "hunter2", "abc123"}) {
        QVERIFY2(!log.contains(QLatin1String(secret)), qPrintable(log));
    }
}

OBK_REGISTER_TEST(OBKFileDownloadTest);
#include "OBKFileDownloadTest.moc"
