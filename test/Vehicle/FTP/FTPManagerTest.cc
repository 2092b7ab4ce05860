#include "FTPPeerFixture.h"
#include "common/OBKTestMain.h"

#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QMap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>

// The file transfer client against the scripted vehicle's server over real UDP, on a manual
// clock: what goes on the wire, how replies are matched, and how every operation ends.
class FTPManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void burstGapIsReadOnce();
    void burstOffsetsWithoutSizeMustFollow();
    void openFileNakTexts_data();
    void openFileNakTexts();
    void failuresAfterOpenCloseTheSession_data();
    void failuresAfterOpenCloseTheSession();
    void sessionClosedByTheVehicleEndsAtOnce_data();
    void sessionClosedByTheVehicleEndsAtOnce();
    void cancelDownloadClosesSessionAndDropsFile();
    void ardupilotEndsAndSessions_data();
    void ardupilotEndsAndSessions();
    void refusedLocalWritesFailTheDownload_data();
    void refusedLocalWritesFailTheDownload();
    void uploadInChunks();
    void failedUploadLeavesNoPartialFile_data();
    void failedUploadLeavesNoPartialFile();
    void unansweredCreateFileLeavesNoPartialFile_data();
    void unansweredCreateFileLeavesNoPartialFile();
    void listingFallsBackToPlainList();
    void listingPagesAndNames();
    void deleteRefusedWithErrno();
    void removeDirectoryUnansweredIsSentFourTimes();
    void sequenceNumbersWrapAndStaleRepliesAreDropped();
    void repliesToAnotherStationAreDropped();
    void refusedStarts_data();
    void refusedStarts();
    void parseURI_data();
    void parseURI();
    void texts_data();
    void texts();

private:
    FTPManager *ftp() const { return _fixture->vehicle()->ftpManager(); }
    // The requests the peer has seen, in order.
    QList<QJsonObject> requests() const { return _fixture->peer().events(QStringLiteral("ftp")); }
    // Waits for the peer to see a request of that opcode (the n-th, counting from 1).
    bool peerSaw(int opcode, int nth = 1);
    QString writeLocal(const QString &name, const QByteArray &content);

    std::unique_ptr<FTPPeerFixture> _fixture;
};

void FTPManagerTest::init()
{
    _fixture = std::make_unique<FTPPeerFixture>();
}

void FTPManagerTest::cleanup()
{
    _fixture.reset();
}

bool FTPManagerTest::peerSaw(int opcode, int nth)
{
    return QTest::qWaitFor([&] {
        int seen = 0;
        for (const QJsonObject &request : requests()) {
            seen += request.value("opcode").toInt() == opcode ? 1 : 0;
        }
        return seen >= nth;
    }, 10000);
}

QString FTPManagerTest::writeLocal(const QString &name, const QByteArray &content)
{
    const QString path = _fixture->local.filePath(name);
    QFile file(path);
    if (!file.open(QFile::WriteOnly) || file.write(content) != content.size()) {
        return {};
    }
    return path;
}

void FTPManagerTest::burstGapIsReadOnce()
{
    // Bursts of 64 packets fit the socket's receive buffer on a busy machine: only the packet
    // the peer drops goes missing.
    QVERIFY(_fixture->startServer({{"dropBurstOffsets", QJsonArray{478}}, {"burstPackets", 64}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("big.bin"), 100 * 1024);
    QVERIFY(!content.isEmpty());

    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QSignalSpy progress(ftp(), &FTPManager::commandProgress);
    QVERIFY(ftp()->download(1, QStringLiteral("/big.bin"), _fixture->local.path()));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().at(1).toString(), QString());
    const QString localPath = QDir(_fixture->local.path()).absoluteFilePath(QStringLiteral("big.bin"));
    QCOMPARE(done.first().at(0).toString(), localPath);
    QFile file(localPath);
    QVERIFY(file.open(QFile::ReadOnly));
    QVERIFY(file.readAll() == content);
    // The share of the file written, from the first packet's 239 bytes on, rising to the whole.
    QCOMPARE(progress.first().at(0).toFloat(), 239.0f / 102400.0f);
    for (qsizetype i = 1; i < progress.size(); ++i) {
        QVERIFY(progress.at(i).at(0).toFloat() >= progress.at(i - 1).at(0).toFloat());
    }
    QCOMPARE(progress.last().at(0).toFloat(), 1.0f);

    QVERIFY(peerSaw(2));
    const QList<QJsonObject> seen = requests();
    QCOMPARE(seen.at(0).value("opcode").toInt(), 4);
    QCOMPARE(seen.at(0).value("seq").toInt(), 1);
    QCOMPARE(seen.at(0).value("path").toString(), QStringLiteral("/big.bin"));
    QCOMPARE(seen.at(1).value("opcode").toInt(), 15);
    QCOMPARE(seen.at(1).value("seq").toInt(), 3);
    QList<QJsonObject> reads;
    for (const QJsonObject &request : seen) {
        if (request.value("opcode").toInt() == 5) {
            reads.append(request);
        }
    }
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first().value("offset").toInt(), 478);
    QCOMPARE(reads.first().value("size").toInt(), 239);
    QCOMPARE(seen.last().value("opcode").toInt(), 2);
    // Asked for as soon as the next packet shows the gap, before the second burst.
    QCOMPARE(seen.at(2).value("opcode").toInt(), 5);
    QCOMPARE(seen.at(3).value("opcode").toInt(), 15);
}

// A vehicle that announces no size (0) and sends its burst at offsets near 4 GiB: the data was
// written there (a 4 GiB sparse file) and the expected offset wrapped to 239, so every burst
// asked again from there got the same answer and the download never ended. Without a size only
// the piece that follows is taken: the bursts bring nothing, and after the download's retries it
// fails with no file left.
void FTPManagerTest::burstOffsetsWithoutSizeMustFollow()
{
    QVERIFY(_fixture->startServer({{"openSize", 0}, {"burstOffsets", QJsonArray{qint64(0xFFFFFF00), qint64(0xFFFFFFF0)}}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("w.bin"), 1000).isEmpty());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/w.bin"), _fixture->local.path()));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Download failed"));
    QVERIFY(!QFile::exists(_fixture->local.filePath(QStringLiteral("w.bin"))));
    int bursts = 0;
    for (const QJsonObject &request : requests()) {
        if (request.value("opcode").toInt() == 15) {
            ++bursts;
            QCOMPARE(request.value("offset").toInt(), 0);
        }
    }
    QVERIFY2(bursts > 1 && bursts <= FTPManager::kMaxTransferRetries + 1, qPrintable(QString::number(bursts)));
}

void FTPManagerTest::openFileNakTexts_data()
{
    QTest::addColumn<QJsonArray>("nak");
    QTest::addColumn<QString>("error");

    QTest::newRow("file not found") << QJsonArray{10} << "Download failed: the file was not found on the vehicle";
    QTest::newRow("errno without its byte") << QJsonArray{2} << "Download failed: Invalid Nak format";
    QTest::newRow("errno") << QJsonArray{2, 28} << "Download failed: errno 28";
    QTest::newRow("code with a stray byte") << QJsonArray{10, 1} << "Download failed: Invalid Nak format";
    QTest::newRow("unknown code") << QJsonArray{42} << "Download failed: unknown vehicle file transfer error 42";
}

void FTPManagerTest::openFileNakTexts()
{
    QFETCH(QJsonArray, nak);
    QFETCH(QString, error);

    QVERIFY(_fixture->startServer({{"naks", QJsonObject{{"4", nak}}}}));
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/x.bin"), _fixture->local.path()));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), error);
    QVERIFY(!QFile::exists(QDir(_fixture->local.path()).filePath(QStringLiteral("x.bin"))));
    QVERIFY(!ftp()->busy());
}

void FTPManagerTest::failuresAfterOpenCloseTheSession_data()
{
    QTest::addColumn<QJsonObject>("ftpConfig");
    QTest::addColumn<bool>("localFolderMissing");
    QTest::addColumn<int>("session");

    // The vehicle announces 300 bytes and sends 1000: the tail is dropped and the size is short.
    QTest::newRow("size mismatch") << QJsonObject{{"openSize", 300}} << false << 1;
    QTest::newRow("local file cannot be opened") << QJsonObject{} << true << 1;
    QTest::newRow("burst refused") << QJsonObject{{"naks", QJsonObject{{"15", QJsonArray{1}}}}} << false << 1;
    // ArduPilot's one session is number 0: left open, it refused the next download's open.
    QTest::newRow("session 0 of ArduPilot")
        << QJsonObject{{"ardupilot", true}, {"naks", QJsonObject{{"15", QJsonArray{1}}}}} << false << 0;
}

void FTPManagerTest::failuresAfterOpenCloseTheSession()
{
    QFETCH(QJsonObject, ftpConfig);
    QFETCH(bool, localFolderMissing);
    QFETCH(int, session);

    QVERIFY(_fixture->startServer(ftpConfig));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("f.bin"), 1000).isEmpty());
    const QString folder = localFolderMissing ? _fixture->local.filePath(QStringLiteral("missing")) : _fixture->local.path();

    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/f.bin"), folder));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Download failed"));
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("f.bin"))));

    // The failure closed the session the vehicle gave on open.
    QVERIFY(peerSaw(1));
    const QList<QJsonObject> seen = requests();
    QCOMPARE(seen.last().value("opcode").toInt(), 1);
    QCOMPARE(seen.last().value("session").toInt(), session);
}

void FTPManagerTest::sessionClosedByTheVehicleEndsAtOnce_data()
{
    QTest::addColumn<QJsonObject>("ftpConfig");

    // InvalidSession: the vehicle has no such session to close. Terminate Session goes
    // unanswered here, so a download that sent one would wait it out (four sends, a second).
    QTest::newRow("burst refused") << QJsonObject{{"naks", QJsonObject{{"15", QJsonArray{4}}}}};
    QTest::newRow("read refused") << QJsonObject{{"dropBurstOffsets", QJsonArray{239}}, {"naks", QJsonObject{{"5", QJsonArray{4}}}}};
}

void FTPManagerTest::sessionClosedByTheVehicleEndsAtOnce()
{
    QFETCH(QJsonObject, ftpConfig);

    ftpConfig.insert(QStringLiteral("silentOpcodes"), QJsonArray{1});
    QVERIFY(_fixture->startServer(ftpConfig));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("s.bin"), 1000).isEmpty());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/s.bin"), _fixture->local.path()));
    // The clock stands still: only the vehicle's answers move the download on.
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Download failed"));
    QVERIFY(!ftp()->busy());
    QVERIFY(!QFile::exists(_fixture->local.filePath(QStringLiteral("s.bin"))));
    QVERIFY(_fixture->flushToPeer());
    for (const QJsonObject &request : requests()) {
        QVERIFY(request.value("opcode").toInt() != 1);
    }
}

void FTPManagerTest::cancelDownloadClosesSessionAndDropsFile()
{
    // The burst goes unanswered, so the download is still running when it is cancelled.
    QVERIFY(_fixture->startServer({{"silentOpcodes", QJsonArray{15}}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("c.bin"), 1000).isEmpty());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/c.bin"), _fixture->local.path()));
    ftp()->cancelDownload();
    QVERIFY(ftp()->busy());
    QVERIFY(peerSaw(15));
    const QString localPath = QDir(_fixture->local.path()).absoluteFilePath(QStringLiteral("c.bin"));
    QVERIFY(QFile::exists(localPath));

    ftp()->cancelDownload();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(0).toString(), localPath);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Aborted"));
    QVERIFY(!QFile::exists(localPath));
    QCOMPARE(requests().last().value("opcode").toInt(), 1);
}

// The parameter file as ArduPilot serves it: one session, a size announced as an upper bound,
// the end told by an EOF Nak (which carries the end in a burst and offset 0 to a read), and a
// read at the end refused with errno 22 when it asks for fewer than 239 bytes. 15,090 bytes: the
// last packet holds 33 of them, at 15,057.
void FTPManagerTest::ardupilotEndsAndSessions_data()
{
    QTest::addColumn<QJsonObject>("ftpConfig");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("resets");

    // Fill-in reads were sent up to the announced 16,416 bytes; the rest of the last piece,
    // read after its short answer, was refused with errno 22 and failed the download.
    QTest::newRow("last packet lost") << QJsonObject{{"dropBurstOffsets", QJsonArray{15057}}} << QString() << 0;
    // The end unknown: the short piece's rest is read and refused with errno 22, the end.
    QTest::newRow("last packet and the EOF Nak lost")
        << QJsonObject{{"dropBurstOffsets", QJsonArray{15057}}, {"dropBurstEnds", 1}, {"openSizeExtra", 300}}
        << QString() << 0;
    // A session an earlier download left open (its Terminate Session lost): the open is refused.
    QTest::newRow("open refused for a busy session") << QJsonObject{{"openAtStart", "/param.pck"}} << QString() << 1;
    QTest::newRow("open refused for good")
        << QJsonObject{{"naks", QJsonObject{{"4", QJsonArray{1}}}}}
        << QStringLiteral("Download failed: %1").arg(OBKMAVLink::ftpErrorToString(1)) << FTPManager::kMaxOpenResets;
}

void FTPManagerTest::ardupilotEndsAndSessions()
{
    QFETCH(QJsonObject, ftpConfig);
    QFETCH(QString, error);
    QFETCH(int, resets);

    constexpr int kSize = 15090;
    ftpConfig.insert(QStringLiteral("ardupilot"), true);
    QVERIFY(_fixture->startServer(ftpConfig));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("param.pck"), kSize);
    QVERIFY(!content.isEmpty());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/param.pck"), _fixture->local.path(), {}, false));
    // The clock moves on only once the vehicle has answered everything sent.
    for (int step = 0; step < 2000 && done.isEmpty(); ++step) {
        QVERIFY(_fixture->flushFromPeer());
        if (done.isEmpty()) {
            _fixture->clock().advance(5);
        }
    }
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toString(), error);
    QFile file(_fixture->local.filePath(QStringLiteral("param.pck")));
    if (error.isEmpty()) {
        QVERIFY(file.open(QFile::ReadOnly));
        QVERIFY(file.readAll() == content);
    } else {
        QVERIFY(!file.exists());
    }

    QVERIFY(_fixture->flushToPeer());
    // No read past the end once it is told (one at it may go before, answered with EOF); with
    // the EOF Nak lost, reads go up to the size announced and their refusals tell the end.
    const int lastReadOffset = ftpConfig.contains("dropBurstEnds") ? kSize + 300 - 1 : kSize;
    int resetsBeforeOpens = 0;
    bool opening = false;
    for (const QJsonObject &request : requests()) {
        const int opcode = request.value("opcode").toInt();
        opening = opcode == 4 || (opening && opcode != 15);
        resetsBeforeOpens += opcode == 2 && opening ? 1 : 0;
        if (opcode == 5) {
            QVERIFY2(request.value("offset").toInt() <= lastReadOffset, qPrintable(QString::number(request.value("offset").toInt())));
        }
    }
    QCOMPARE(resetsBeforeOpens, resets);
}

void FTPManagerTest::refusedLocalWritesFailTheDownload_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lastRequest");

    // The local disk takes 500 bytes. Writes are buffered: the refusal comes while packets
    // still arrive (the open session is then terminated), or only when the last of them are
    // written out after the sessions were reset.
    QTest::newRow("refused while the burst runs") << 100 * 1024 << 1;
    QTest::newRow("refused at the end") << 1000 << 2;
}

void FTPManagerTest::refusedLocalWritesFailTheDownload()
{
    QFETCH(int, size);
    QFETCH(int, lastRequest);

    QVERIFY(_fixture->startServer({{"burstPackets", 64}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("d.bin"), size).isEmpty());

    // A file-size limit stands in for a full disk; the signal it raises is ignored so that the
    // write fails with an error instead.
    struct DiskLimit
    {
        DiskLimit()
        {
            previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &previous);
            rlimit limited = previous;
            limited.rlim_cur = 500;
            applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
        ~DiskLimit()
        {
            setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, previousHandler);
        }
        rlimit previous{};
        void (*previousHandler)(int) = nullptr;
        bool applied = false;
    } limit;
    QVERIFY(limit.applied);

    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/d.bin"), _fixture->local.path()));
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Download failed: Error saving file"));
    QVERIFY(!QFile::exists(QDir(_fixture->local.path()).filePath(QStringLiteral("d.bin"))));
    QVERIFY(!ftp()->busy());
    QVERIFY(peerSaw(lastRequest));
    QCOMPARE(requests().last().value("opcode").toInt(), lastRequest);
}

void FTPManagerTest::uploadInChunks()
{
    QVERIFY(_fixture->startServer());
    QByteArray content(500, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i) {
        content[i] = char(i * 7);
    }
    const QString source = writeLocal(QStringLiteral("up.bin"), content);
    QVERIFY(!source.isEmpty());

    QSignalSpy done(ftp(), &FTPManager::uploadComplete);
    QSignalSpy progress(ftp(), &FTPManager::commandProgress);
    QVERIFY(ftp()->upload(1, QStringLiteral("/up.bin"), source));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(0).toString(), QStringLiteral("/up.bin"));
    QCOMPARE(done.first().at(1).toString(), QString());

    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.at(0).at(0).toFloat(), 0.478f);
    QCOMPARE(progress.at(1).at(0).toFloat(), 0.956f);
    QCOMPARE(progress.at(2).at(0).toFloat(), 1.0f);

    QList<QPair<int, int>> writes;
    for (const QJsonObject &request : requests()) {
        if (request.value("opcode").toInt() == 7) {
            writes.append({request.value("offset").toInt(), request.value("size").toInt()});
        }
    }
    QCOMPARE(writes, (QList<QPair<int, int>>{{0, 239}, {239, 239}, {478, 22}}));
    // The session's end goes out as the upload is told complete: the peer may log it a moment later.
    QVERIFY(peerSaw(2));
    QCOMPARE(requests().last().value("opcode").toInt(), 2);
    QFile remote(QDir(_fixture->remote.path()).filePath(QStringLiteral("up.bin")));
    QVERIFY(remote.open(QFile::ReadOnly));
    QVERIFY(remote.readAll() == content);
}

void FTPManagerTest::failedUploadLeavesNoPartialFile_data()
{
    QTest::addColumn<QJsonObject>("ftpConfig");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("error");

    QTest::newRow("write refused") << QJsonObject{{"naks", QJsonObject{{"7", QJsonArray{2, 28}}}}} << false
                                   << "Upload failed for: /up.bin - error: errno 28";
    QTest::newRow("cancelled while writing") << QJsonObject{{"silentOpcodes", QJsonArray{7}}} << true
                                             << "Aborted for: /up.bin";
}

void FTPManagerTest::failedUploadLeavesNoPartialFile()
{
    QFETCH(QJsonObject, ftpConfig);
    QFETCH(bool, cancel);
    QFETCH(QString, error);

    QVERIFY(_fixture->startServer(ftpConfig));
    const QString source = writeLocal(QStringLiteral("up.bin"), QByteArray(500, 'x'));
    QVERIFY(!source.isEmpty());

    QSignalSpy done(ftp(), &FTPManager::uploadComplete);
    QVERIFY(ftp()->upload(1, QStringLiteral("/up.bin"), source));
    if (cancel) {
        QVERIFY(peerSaw(7));
        ftp()->cancelUpload();
    }
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), error);
    QVERIFY(!QFile::exists(QDir(_fixture->remote.path()).filePath(QStringLiteral("up.bin"))));
    QVERIFY(peerSaw(8));
    QCOMPARE(requests().last().value("path").toString(), QStringLiteral("/up.bin"));
}

void FTPManagerTest::unansweredCreateFileLeavesNoPartialFile_data()
{
    QTest::addColumn<QJsonObject>("ftpConfig");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("unanswered");

    // Create File is sent four times, as other requests are: one lost on a lossy link would end
    // the upload. With no Ack the session is unknown: every session is reset, then the target
    // removed.
    QTest::newRow("silent vehicle") << QJsonObject{{"silentOpcodes", QJsonArray{6, 2, 8}}}
                                    << QList<int>{6, 6, 6, 6, 2, 8, 8, 8, 8} << 9;
    // The vehicle made the file and opened a session; only its Acks went missing.
    QTest::newRow("Ack of Create File lost") << QJsonObject{{"lostReplies", QJsonArray{6}}}
                                             << QList<int>{6, 6, 6, 6, 2, 8} << 4;
}

void FTPManagerTest::unansweredCreateFileLeavesNoPartialFile()
{
    QFETCH(QJsonObject, ftpConfig);
    QFETCH(QList<int>, sent);
    QFETCH(int, unanswered);

    QVERIFY(_fixture->startServer(ftpConfig));
    const QString source = writeLocal(QStringLiteral("up.bin"), QByteArray(500, 'x'));
    QVERIFY(!source.isEmpty());

    QSignalSpy done(ftp(), &FTPManager::uploadComplete);
    QVERIFY(ftp()->upload(1, QStringLiteral("/up.bin"), source));
    QMap<int, int> seen;
    for (int i = 0; i < sent.size(); ++i) {
        QVERIFY2(peerSaw(sent.at(i), ++seen[sent.at(i)]), qPrintable(QString::number(i)));
        if (i < unanswered) {
            // Whatever the peer sent has been dispatched before the time-out runs.
            QVERIFY(_fixture->flushFromPeer());
            QCOMPARE(done.size(), 0);
            _fixture->clock().advance(FTPManager::kAckTimeoutMsecs);
        }
    }
    QVERIFY(done.size() == 1 || done.wait(10000));
    QCOMPARE(done.first().at(0).toString(), QStringLiteral("/up.bin"));
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Upload failed for: /up.bin - no response from vehicle"));
    QVERIFY(!ftp()->busy());

    QList<int> opcodes;
    for (const QJsonObject &request : requests()) {
        opcodes.append(request.value("opcode").toInt());
    }
    QCOMPARE(opcodes, sent);
    QCOMPARE(requests().last().value("path").toString(), QStringLiteral("/up.bin"));
    QVERIFY(!QFile::exists(QDir(_fixture->remote.path()).filePath(QStringLiteral("up.bin"))));
}

void FTPManagerTest::listingFallsBackToPlainList()
{
    QVERIFY(_fixture->startServer({{"listWithTime", false}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("a.txt"), 3).isEmpty());
    QVERIFY(QDir(_fixture->remote.path()).mkdir(QStringLiteral("logs")));

    QSignalSpy done(ftp(), &FTPManager::listDirectoryComplete);
    QVERIFY(ftp()->listDirectory(1, QStringLiteral("/")));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QCOMPARE(done.first().at(0).toStringList(), (QStringList{"Fa.txt\t3", "Dlogs"}));
    QList<QJsonObject> seen = requests();
    QCOMPARE(seen.at(0).value("opcode").toInt(), 16);
    QCOMPARE(seen.at(1).value("opcode").toInt(), 3);
    QCOMPARE(seen.at(1).value("offset").toInt(), 0);
    QCOMPARE(seen.at(2).value("opcode").toInt(), 3);
    QCOMPARE(seen.at(2).value("offset").toInt(), 2);

    const int before = seen.size();
    QVERIFY(ftp()->listDirectory(1, QStringLiteral("/logs")));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.last().at(0).toStringList(), QStringList());
    QCOMPARE(requests().at(before).value("opcode").toInt(), 3);
}

void FTPManagerTest::listingPagesAndNames()
{
    QVERIFY(_fixture->startServer());
    // More names than one reply holds, some of them with multi-byte characters.
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        names.append(QStringLiteral("fichier-é€-%1.bin").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(!_fixture->writeRemote(names.last(), 1).isEmpty());
    }
    QSignalSpy done(ftp(), &FTPManager::listDirectoryComplete);
    QVERIFY(ftp()->listDirectory(1, QStringLiteral("/")));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QStringList listed;
    for (const QString &entry : done.first().at(0).toStringList()) {
        QVERIFY(entry.startsWith(QLatin1Char('F')));
        listed.append(entry.mid(1).section(QLatin1Char('\t'), 0, 0));
    }
    QCOMPARE(listed, names);
    // Each request after the first asks from the number of entries received.
    const QList<QJsonObject> seen = requests();
    QVERIFY(seen.size() > 2);
    QCOMPARE(seen.first().value("opcode").toInt(), 16);
    QVERIFY(seen.at(1).value("offset").toInt() > 0);
}

void FTPManagerTest::deleteRefusedWithErrno()
{
    QVERIFY(_fixture->startServer());
    QSignalSpy done(ftp(), &FTPManager::deleteComplete);
    QVERIFY(ftp()->deleteFile(1, QStringLiteral("/nothing.txt")));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(0).toString(), QStringLiteral("/nothing.txt"));
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Delete failed: errno 2"));
}

void FTPManagerTest::removeDirectoryUnansweredIsSentFourTimes()
{
    QVERIFY(_fixture->startServer({{"silentOpcodes", QJsonArray{10}}}));
    QSignalSpy done(ftp(), &FTPManager::removeDirectoryComplete);
    QVERIFY(ftp()->removeDirectory(1, QStringLiteral("/logs")));
    for (int sent = 1; sent <= 4; ++sent) {
        QVERIFY(peerSaw(10, sent));
        QCOMPARE(done.size(), 0);
        _fixture->clock().advance(FTPManager::kAckTimeoutMsecs);
    }
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Remove directory failed"));
    QCOMPARE(requests().size(), 4);
}

void FTPManagerTest::sequenceNumbersWrapAndStaleRepliesAreDropped()
{
    // Every reply arrives twice: the second copy is older than what the client expects next.
    QVERIFY(_fixture->startServer());
    _fixture->peer().command({{"do", "set"}, {"duplicate", QJsonObject{{"every", 1}}}});
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("set")).isEmpty());
    const QByteArray content = _fixture->writeRemote(QStringLiteral("w.bin"), 2000);
    ftp()->_expectedSeqNumber = 65535;

    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/w.bin"), _fixture->local.path()));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QCOMPARE(requests().first().value("seq").toInt(), 0);
    QCOMPARE(requests().at(1).value("seq").toInt(), 2);
    QFile file(QDir(_fixture->local.path()).filePath(QStringLiteral("w.bin")));
    QVERIFY(file.open(QFile::ReadOnly));
    QVERIFY(file.readAll() == content);
}

void FTPManagerTest::repliesToAnotherStationAreDropped()
{
    QVERIFY(_fixture->startServer({{"targetSystem", 7}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("o.bin"), 10).isEmpty());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/o.bin"), _fixture->local.path()));
    // Open File RO is sent sixteen times (a download's requests are patient on a lossy link): the
    // waits start short while the round trip is unknown, double up to the unknown link's wait,
    // and the last is the whole time-out; each answer is dispatched and dropped before the next send.
    for (int sent = 1; sent <= FTPManager::kMaxTransferRetries + 1; ++sent) {
        QVERIFY(peerSaw(4, sent));
        QVERIFY(_fixture->flushFromPeer());
        QCOMPARE(done.size(), 0);
        const int wait = ftp()->_ackTimer->remainingTime();
        QVERIFY2(sent <= FTPManager::kMaxTransferRetries ? wait <= FTPManager::kUnknownOverdueMsecs
                                                         : wait == FTPManager::kAckTimeoutMsecs,
                 qPrintable(QStringLiteral("send %1 waits %2 ms").arg(sent).arg(wait)));
        _fixture->clock().advance(wait);
    }
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Download failed"));
}

void FTPManagerTest::refusedStarts_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("pathRefused");

    QTest::newRow("remote path ending in ..") << "/fs/microsd/.." << "" << false;
    QTest::newRow("remote path ending in .") << "/fs/." << "" << false;
    QTest::newRow("local name ..") << "/fs/a.bin" << ".." << false;
    QTest::newRow("local name with a slash") << "/fs/a.bin" << "../escape" << false;
    QTest::newRow("local name with a backslash") << "/fs/a.bin" << "..\\escape" << false;
    QTest::newRow("local name with NUL") << "/fs/a.bin" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    // A cut path would name another file: a remove could hit its prefix.
    QTest::newRow("remote path of 239 bytes") << QStringLiteral("/") + QString(238, QLatin1Char('p')) << "p" << true;
    QTest::newRow("remote path of 300 bytes") << QStringLiteral("/") + QString(299, QLatin1Char('p')) << "p" << true;
    QTest::newRow("another scheme") << "ftp://host/x" << "" << true;
}

void FTPManagerTest::refusedStarts()
{
    QFETCH(QString, remote);
    QFETCH(QString, fileName);
    QFETCH(bool, pathRefused);

    QVERIFY(_fixture->startServer());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(!ftp()->download(1, remote, _fixture->local.path(), fileName));
    QVERIFY(!ftp()->busy());
    if (pathRefused) {
        QVERIFY(!ftp()->deleteFile(1, remote));
        QVERIFY(!ftp()->removeDirectory(1, remote));
        QVERIFY(!ftp()->listDirectory(1, remote));
    }
    QCOMPARE(done.size(), 0);
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(requests().size(), 0);
    QCOMPARE(QDir(_fixture->local.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(!QFile::exists(QDir(_fixture->local.path()).filePath(QStringLiteral("../escape"))));
}

void FTPManagerTest::parseURI_data()
{
    QTest::addColumn<int>("fromCompId");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("compId");

    QTest::newRow("component part") << 1 << "mftp://[;comp=100]fs/microsd/x.json" << true << "/fs/microsd/x.json" << 100;
    QTest::newRow("scheme in capitals") << 1 << "MFTP://abc" << true << "/abc" << 1;
    QTest::newRow("plain path, component 0") << 0 << "/fs/microsd/log" << true << "/fs/microsd/log" << 1;
    QTest::newRow("plain path, component 5") << 5 << "/a" << true << "/a" << 5;
    QTest::newRow("another scheme") << 1 << "ftp://host/x" << false << "" << 1;
    QTest::newRow("component keeps its low byte") << 1 << "/[;comp=257]/a" << true << "//a" << 1;
}

void FTPManagerTest::parseURI()
{
    QFETCH(int, fromCompId);
    QFETCH(QString, uri);
    QFETCH(bool, ok);
    QFETCH(QString, path);
    QFETCH(int, compId);

    QString parsed;
    uint8_t component = 0;
    QCOMPARE(FTPManager::_parseURI(uint8_t(fromCompId), uri, parsed, component), ok);
    if (ok) {
        QCOMPARE(parsed, path);
        QCOMPARE(int(component), compId);
    }
}

void FTPManagerTest::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("errno known") << OBKMAVLink::ftpErrnoToString(13) << "errno 13 (permission denied)";
    QTest::newRow("errno unknown") << OBKMAVLink::ftpErrnoToString(99) << "errno 99";
    QTest::newRow("opcode") << OBKMAVLink::ftpOpcodeToString(16) << "List Directory With Time";
    QTest::newRow("opcode Nak") << OBKMAVLink::ftpOpcodeToString(129) << "Nak";
    QTest::newRow("opcode unknown") << OBKMAVLink::ftpOpcodeToString(77) << "Unknown OpCode";
    QTest::newRow("error code") << OBKMAVLink::ftpErrorToString(5)
                                << "the vehicle has no file transfer session free, try again in a moment";
}

void FTPManagerTest::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

OBK_REGISTER_TEST(FTPManagerTest);
#include "FTPManagerTest.moc"
