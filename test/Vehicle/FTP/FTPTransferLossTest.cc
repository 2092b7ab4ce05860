#include "FTPPeerFixture.h"
#include "common/OBKTestMain.h"

#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/LinkRoundTrip.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

// File transfers over a link that loses and duplicates datagrams both ways (the scripted
// vehicle's seeded loss), on a manual clock that the test moves on only while nothing is left in
// flight: gaps are read again as soon as a later piece shows them, several at once, and the
// time-out is only the last resort.
class FTPTransferLossTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadOverLossyLink_data();
    void downloadOverLossyLink();
    void uploadOverLossyLink();
    void readRetryBoundary_data();
    void readRetryBoundary();
    void readsInFlightAtOnce();
    void lateAnswersTakenFromAnyCopy_data();
    void lateAnswersTakenFromAnyCopy();
    void readsNotSentAgainSoonerThanAnswersCame();
    void gapsAskedForWhileBursting_data();
    void gapsAskedForWhileBursting();
    void overdueReadAskedAgainAfterRoundTrip_data();
    void overdueReadAskedAgainAfterRoundTrip();
    void readSentAgainTimesTheLink_data();
    void readSentAgainTimesTheLink();
    void openAskedAgainAtTheLinksPace_data();
    void openAskedAgainAtTheLinksPace();
    void openCopiesAllAnswered_data();
    void openCopiesAllAnswered();
    void lostBurstTailReadOnceOverdue();
    void lostBurstRequestFoundByRead_data();
    void lostBurstRequestFoundByRead();
    void lostResetAfterDownloadNotWaitedOut_data();
    void lostResetAfterDownloadNotWaitedOut();
    void vehicleGoesQuietMidFile();

private:
    bool startPeer(const QJsonObject &ftp = {});
    FTPManager *ftp() const { return _fixture->vehicle()->ftpManager(); }
    // Nothing is left in flight: every request the client sent has reached the peer and every
    // answer has been dispatched, including the requests those answers started (the fixture's
    // markers are never lost).
    bool drain();
    // Runs the event loop until `done`; the clock moves on by `tickMs` each time nothing is left
    // in flight (by default the shortest wait: no wait runs out twice while its answer is on the
    // way). Returns the elapsed real time in ms, or -1 when `maxTicks` were not enough.
    qint64 pump(const std::function<bool()> &done, int tickMs = FTPManager::kMinOverdueMsecs, int maxTicks = 3000);
    // `checkSize` false takes the file as long as the vehicle says it is, short of a size
    // announced as an upper bound (as the parameter file is downloaded).
    qint64 download(const QString &remote, const QString &local, QString *error, bool checkSize = true);
    // Returns once the peer applies the rules: the seeded draws then start with the first frame
    // of the transfer, and each seed loses the same frames in every run.
    bool setLoss(double loss, double duplicate, int seed);
    // Requests of `opcode` the client sent: those that arrived and those the link lost.
    QSet<int> sentRequestSeqs(int opcode) const;
    QList<int> opcodes() const;
    // Starts the download of `name` to the local folder, waits until its first request of
    // `opcode` has been answered, and then has the link's round trip measured as `roundTripMs`.
    bool startDownloadAtRoundTrip(const QString &name, int opcode, int roundTripMs);
    // The local copy of `name` holds exactly `content`.
    bool arrivedIntact(const QString &name, const QByteArray &content) const;

    std::unique_ptr<FTPPeerFixture> _fixture;
};

void FTPTransferLossTest::init()
{
    _fixture = std::make_unique<FTPPeerFixture>();
}

void FTPTransferLossTest::cleanup()
{
    _fixture.reset();
}

bool FTPTransferLossTest::startPeer(const QJsonObject &ftp)
{
    QJsonObject config = ftp;
    config.insert(QStringLiteral("reportReplies"), true);
    return _fixture->startServer(config);
}

bool FTPTransferLossTest::drain()
{
    // Every request moves the client's sequence number on: when a round sent nothing new, all
    // that was sent before it has been answered and the answers dispatched.
    for (;;) {
        const uint16_t sent = ftp()->_expectedSeqNumber;
        if (!_fixture->flushToPeer() || !_fixture->flushFromPeer()) {
            return false;
        }
        if (ftp()->_expectedSeqNumber == sent) {
            return true;
        }
    }
}

qint64 FTPTransferLossTest::pump(const std::function<bool()> &done, int tickMs, int maxTicks)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (int tick = 0; tick < maxTicks; ++tick) {
        if (done()) {
            return elapsed.elapsed();
        }
        if (!drain()) {
            return -1;
        }
        if (done()) {
            return elapsed.elapsed();
        }
        _fixture->clock().advance(tickMs);
    }
    return -1;
}

qint64 FTPTransferLossTest::download(const QString &remote, const QString &local, QString *error, bool checkSize)
{
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    if (!ftp()->download(1, remote, _fixture->local.path(), local, checkSize)) {
        return -1;
    }
    const qint64 ms = pump([&done] { return !done.isEmpty(); });
    if (ms >= 0) {
        *error = done.first().at(1).toString();
    }
    return ms;
}

bool FTPTransferLossTest::setLoss(double loss, double duplicate, int seed)
{
    const auto rule = [](double probability, int ruleSeed) {
        return probability > 0 ? QJsonValue(QJsonObject{{"probability", probability}, {"seed", ruleSeed}}) : QJsonValue();
    };
    _fixture->peer().command({{"do", "set"},
                              {"loss", rule(loss, seed)},
                              {"lossIn", rule(loss, seed + 1)},
                              {"duplicate", rule(duplicate, seed + 2)},
                              {"duplicateIn", rule(duplicate, seed + 3)}});
    return !_fixture->peer().waitForEvent(QStringLiteral("set")).isEmpty();
}

QSet<int> FTPTransferLossTest::sentRequestSeqs(int opcode) const
{
    QSet<int> seqs;
    for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"))) {
        if (request.value("opcode").toInt() == opcode) {
            seqs.insert(request.value("seq").toInt());
        }
    }
    for (const QJsonObject &lost : _fixture->peer().events(QStringLiteral("lostIn"), {{"name", "FILE_TRANSFER_PROTOCOL"}})) {
        const QJsonArray payload = lost.value("fields").toObject().value("payload").toArray();
        if (payload.size() > 3 && payload.at(3).toInt() == opcode) {
            seqs.insert(payload.at(0).toInt() | (payload.at(1).toInt() << 8));
        }
    }
    return seqs;
}

QList<int> FTPTransferLossTest::opcodes() const
{
    QList<int> seen;
    for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"))) {
        seen.append(request.value("opcode").toInt());
    }
    return seen;
}

bool FTPTransferLossTest::startDownloadAtRoundTrip(const QString &name, int opcode, int roundTripMs)
{
    if (!ftp()->download(1, QLatin1Char('/') + name, _fixture->local.path())
        || !QTest::qWaitFor([this, opcode] { return sentRequestSeqs(opcode).size() == 1; }, 10000) || !drain()) {
        return false;
    }
    LinkRoundTrip *roundTrip = _fixture->vehicle()->linkRoundTrip();
    roundTrip->reset();
    roundTrip->addSample(roundTripMs);
    return true;
}

bool FTPTransferLossTest::arrivedIntact(const QString &name, const QByteArray &content) const
{
    QFile file(_fixture->local.filePath(name));
    return file.open(QFile::ReadOnly) && file.readAll() == content;
}

void FTPTransferLossTest::downloadOverLossyLink_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<bool>("ardupilot");
    QTest::newRow("seed 31337") << 31337 << false;
    QTest::newRow("seed 4242") << 4242 << false;
    QTest::newRow("seed 90001") << 90001 << false;
    // One session, the size announced as an upper bound, the end told by the EOF Nak: fill-in
    // reads sent up to the announced size were refused, and so was the open that tried again.
    QTest::newRow("ArduPilot, seed 31337") << 31337 << true;
    QTest::newRow("ArduPilot, seed 4242") << 4242 << true;
    QTest::newRow("ArduPilot, seed 90001") << 90001 << true;
}

void FTPTransferLossTest::downloadOverLossyLink()
{
    QFETCH(int, seed);
    QFETCH(bool, ardupilot);
    // Bursts of 64 packets fit the socket's receive buffer on a busy machine: only the link's
    // planned losses lose anything.
    QVERIFY(startPeer({{"burstPackets", 64}, {"ardupilot", ardupilot}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("params.bin"), 60 * 1024);
    QVERIFY(!content.isEmpty());

    // Clean, twice: the slower of the two is the yardstick, and the requests are the same as
    // ever: open, five bursts for the 258 packets, reset. The last packet does not reach the
    // size ArduPilot announces: one more burst, at the end, is refused with EOF.
    const QList<int> cleanOpcodes = ardupilot ? QList<int>{4, 15, 15, 15, 15, 15, 15, 2} : QList<int>{4, 15, 15, 15, 15, 15, 2};
    qint64 cleanMs = 0;
    for (int run = 0; run < 2; ++run) {
        const int before = int(opcodes().size());
        QString error = QStringLiteral("not run");
        const qint64 ms = download(QStringLiteral("/params.bin"), QStringLiteral("clean.bin"), &error, !ardupilot);
        QVERIFY(ms >= 0);
        QCOMPARE(error, QString());
        cleanMs = qMax(cleanMs, ms);
        QVERIFY(drain());
        QCOMPARE(opcodes().mid(before), cleanOpcodes);
    }

    const int repliesBefore = int(_fixture->peer().events(QStringLiteral("ftpReply")).size());
    const QSet<int> readsBefore = sentRequestSeqs(5);
    QVERIFY(setLoss(0.2, 0.05, seed));
    QString error = QStringLiteral("not run");
    const qint64 clockBefore = _fixture->clock().msecs();
    const qint64 lossyMs = download(QStringLiteral("/params.bin"), QStringLiteral("lossy.bin"), &error, !ardupilot);
    const qint64 waitedMs = _fixture->clock().msecs() - clockBefore;
    QVERIFY(lossyMs >= 0);
    QCOMPARE(error, QString());
    QVERIFY(arrivedIntact(QStringLiteral("lossy.bin"), content));

    // Pieces lost: the data replies the link lost, to bursts and to reads alike (a piece whose
    // read answer is lost again counts again).
    int piecesLost = 0;
    const QList<QJsonObject> replies = _fixture->peer().events(QStringLiteral("ftpReply"));
    for (qsizetype i = repliesBefore; i < replies.size(); ++i) {
        piecesLost += replies.at(i).value("lost").toBool() ? 1 : 0;
    }
    const int reads = int((sentRequestSeqs(5) - readsBefore).size());
    qInfo() << "clean" << cleanMs << "ms, lossy" << lossyMs << "ms," << double(lossyMs) / double(cleanMs) << "times;"
            << piecesLost << "pieces lost," << reads << "reads," << waitedMs << "ms waited on the clock";
    QVERIFY(piecesLost > 0);
    // Gaps are read while the bursts stream, so a lost data reply is often read again before it
    // is missed at all: 0.7-1.3 reads a lost piece seen.
    QVERIFY2(reads <= 2 * piecesLost, qPrintable(QStringLiteral("%1 reads for %2 pieces").arg(reads).arg(piecesLost)));
    // Time-outs are the last resort: all that the lossy download waits on the program's clock
    // (40-130 ms with these seeds: ends of bursts lost, reads unanswered) stays below the one
    // second a vehicle gone quiet is given. Real time on a shared machine says little here (0.4 to
    // 6.4 times the clean time with ten copies of this test on three cores); the lossy-link
    // benchmark measures it.
    QVERIFY2(waitedMs < 1000, qPrintable(QStringLiteral("%1 ms waited on the clock").arg(waitedMs)));
}

void FTPTransferLossTest::uploadOverLossyLink()
{
    QVERIFY(startPeer());
    QByteArray content(30 * 1024, Qt::Uninitialized);
    for (char &byte : content) {
        byte = char(QRandomGenerator::global()->bounded(256));
    }
    const QString source = _fixture->local.filePath(QStringLiteral("up.bin"));
    {
        QFile file(source);
        QVERIFY(file.open(QFile::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QVERIFY(setLoss(0.2, 0.05, 7));
    QSignalSpy done(ftp(), &FTPManager::uploadComplete);
    QVERIFY(ftp()->upload(1, QStringLiteral("/up.bin"), source));
    QVERIFY(pump([&done] { return !done.isEmpty(); }) >= 0);
    QCOMPARE(done.first().at(1).toString(), QString());
    QFile uploaded(QDir(_fixture->remote.path()).filePath(QStringLiteral("up.bin")));
    QVERIFY(uploaded.open(QFile::ReadOnly));
    QVERIFY(uploaded.readAll() == content);
}

void FTPTransferLossTest::readRetryBoundary_data()
{
    // Read requests at a file offset (all missing from the burst) that get no answer.
    QTest::addColumn<QJsonObject>("unanswered");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("readsAt478");

    // A read is sent at most sixteen times while the vehicle says nothing: unanswered fifteen
    // times it still loads, sixteen times not.
    const int sends = FTPManager::kMaxTransferRetries + 1;
    QTest::newRow("answered on the last send") << QJsonObject{{"478", sends - 1}} << QString() << sends;
    QTest::newRow("unanswered on every send")
        << QJsonObject{{"478", sends}} << QStringLiteral("Download failed") << sends;
    // While the vehicle answers other reads between the time-outs, a read is lost far more often
    // than that before the download gives up.
    QTest::newRow("others answered meanwhile")
        << QJsonObject{{"478", 25}, {"717", 1}, {"956", 8}, {"1195", 20}} << QString() << 26;
}

void FTPTransferLossTest::readRetryBoundary()
{
    QFETCH(QJsonObject, unanswered);
    QFETCH(QString, error);
    QFETCH(int, readsAt478);

    QJsonArray dropped;
    for (const QString &offset : unanswered.keys()) {
        dropped.append(offset.toInt());
    }
    QVERIFY(startPeer({{"dropBurstOffsets", dropped}, {"ignoreReads", unanswered}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("r.bin"), 2000).isEmpty());
    QString result = QStringLiteral("not run");
    QVERIFY(download(QStringLiteral("/r.bin"), QString(), &result) >= 0);
    QCOMPARE(result, error);
    QVERIFY(drain());
    QCOMPARE(_fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 5}, {"offset", 478}}).size(), readsAt478);
    for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 5}})) {
        QVERIFY(unanswered.contains(QString::number(request.value("offset").toInt())));
    }
}

void FTPTransferLossTest::readsInFlightAtOnce()
{
    // Six gaps; the vehicle holds back its answers. Four reads go out at once and no more until
    // an answer or the time-out.
    QVERIFY(startPeer({{"dropBurstOffsets", QJsonArray{239, 717, 1195, 1673, 2151, 2629}},
                       {"ignoreFirst", QJsonObject{{"5", 4}}}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("w.bin"), 3000).isEmpty());
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/w.bin"), _fixture->local.path()));
    QVERIFY(QTest::qWaitFor([this] { return sentRequestSeqs(5).size() >= 4; }, 10000));
    QVERIFY(drain());
    QVERIFY(_fixture->flushToPeer());
    QList<int> offsets;
    for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 5}})) {
        offsets.append(request.value("offset").toInt());
    }
    QCOMPARE(offsets, (QList<int>{239, 717, 1195, 1673}));

    // After the time-out the four are sent again, answered, and the last two gaps follow.
    QVERIFY(pump([&done] { return !done.isEmpty(); }) >= 0);
    QCOMPARE(done.first().at(1).toString(), QString());
    QCOMPARE(sentRequestSeqs(5).size(), 4 + 4 + 2);
}

void FTPTransferLossTest::lateAnswersTakenFromAnyCopy_data()
{
    // Pieces missing from the burst whose reads the vehicle answers only once `lag` more copies
    // of them came (the answer then carries the number of the copy `lag` before).
    QTest::addColumn<QJsonObject>("lateReads");
    QTest::addColumn<bool>("duplicated");

    QTest::newRow("after the next copy") << QJsonObject{{"478", 1}} << false;
    // Older than the last two copies: the answer must still be taken, or the read chases its
    // own answers for as long as the vehicle keeps answering.
    QTest::newRow("after two more copies") << QJsonObject{{"478", 2}} << false;
    QTest::newRow("four reads, three copies late")
        << QJsonObject{{"478", 3}, {"717", 3}, {"956", 3}, {"1195", 3}} << false;
    // Every frame of the vehicle comes twice: a piece answered twice is written and counted once.
    QTest::newRow("late answers duplicated") << QJsonObject{{"478", 2}, {"1434", 3}} << true;
}

void FTPTransferLossTest::lateAnswersTakenFromAnyCopy()
{
    QFETCH(QJsonObject, lateReads);
    QFETCH(bool, duplicated);

    QJsonArray dropped;
    for (const QString &offset : lateReads.keys()) {
        dropped.append(offset.toInt());
    }
    QVERIFY(startPeer({{"dropBurstOffsets", dropped}, {"lateReads", lateReads}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("l.bin"), 2000);
    if (duplicated) {
        _fixture->peer().command({{"do", "set"}, {"duplicate", QJsonObject{{"probability", 1.0}, {"seed", 5}}}});
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("set")).isEmpty());
    }
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(startDownloadAtRoundTrip(QStringLiteral("l.bin"), 4, 2));
    QVERIFY(pump([&done] { return !done.isEmpty(); }, FTPManager::kMinOverdueMsecs, 500) >= 0);
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("l.bin"), content));
    QVERIFY(drain());
    // The answer to the first copy ends the read: no more than `lag` copies follow it.
    for (const QString &offset : lateReads.keys()) {
        const qsizetype reads = _fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 5}, {"offset", offset.toInt()}}).size();
        QVERIFY2(reads >= 1 && reads <= lateReads.value(offset).toInt() + 1,
                 qPrintable(QStringLiteral("%1 reads at %2").arg(reads).arg(offset)));
    }
}

void FTPTransferLossTest::readsNotSentAgainSoonerThanAnswersCame()
{
    // Two gaps, read every 8 ms (a round trip of 2 ms, variation 1 ms). The vehicle loses the
    // first read at 478 and answers the second copy (sent at 8 ms) only once two more came: at
    // 24 ms, 16 ms after it was sent. The read at 1195, unanswered, is then sent again 16 ms
    // after its last copy, not 8.
    QVERIFY(startPeer({{"dropBurstOffsets", QJsonArray{478, 1195}},
                       {"ignoreReads", QJsonObject{{"478", 1}, {"1195", 5}}},
                       {"lateReads", QJsonObject{{"478", 2}}}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("s.bin"), 2000);
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(startDownloadAtRoundTrip(QStringLiteral("s.bin"), 15, 2));
    const auto readsAt = [this](int offset) {
        return _fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 5}, {"offset", offset}}).size();
    };
    for (int step = 0; step < 3; ++step) {
        _fixture->clock().advance(8);
        QVERIFY(drain());
    }
    QCOMPARE(readsAt(478), 4);
    QCOMPARE(readsAt(1195), 4);
    _fixture->clock().advance(15);
    QVERIFY(drain());
    QCOMPARE(readsAt(1195), 4);
    _fixture->clock().advance(1);
    QVERIFY(drain());
    QCOMPARE(readsAt(1195), 5);
    QCOMPARE(readsAt(478), 4);

    QVERIFY(pump([&done] { return !done.isEmpty(); }) >= 0);
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("s.bin"), content));
}

void FTPTransferLossTest::gapsAskedForWhileBursting_data()
{
    QTest::addColumn<QJsonArray>("dropped");
    QTest::addColumn<QList<int>>("requests");

    // Bursts of four packets over a file of twelve. A gap is read as soon as the next packet
    // shows it, before the next burst is asked for; two pieces of one gap go out together.
    QTest::newRow("one piece") << QJsonArray{239} << QList<int>{4, 15, 5, 15, 15, 2};
    QTest::newRow("two pieces") << QJsonArray{239, 478} << QList<int>{4, 15, 5, 5, 15, 15, 2};
    QTest::newRow("two bursts") << QJsonArray{239, 1195} << QList<int>{4, 15, 5, 15, 5, 15, 2};
}

void FTPTransferLossTest::gapsAskedForWhileBursting()
{
    QFETCH(QJsonArray, dropped);
    QFETCH(QList<int>, requests);

    QVERIFY(startPeer({{"burstPackets", 4}, {"dropBurstOffsets", dropped}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("b.bin"), 12 * 239);
    QString error = QStringLiteral("not run");
    QVERIFY(download(QStringLiteral("/b.bin"), QString(), &error) >= 0);
    QCOMPARE(error, QString());
    QVERIFY(arrivedIntact(QStringLiteral("b.bin"), content));
    QVERIFY(drain());
    QCOMPARE(opcodes(), requests);
}

void FTPTransferLossTest::overdueReadAskedAgainAfterRoundTrip_data()
{
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<int>("roundTripMs");
    // Clock steps, and the reads sent after each.
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<int>>("reads");

    // With a round trip of 5 ms (variation 2.5 ms) the read is overdue after 2 x 5 + 4 x 2.5 =
    // 20 ms, and asked again then, not after the 40 ms time-out.
    QTest::newRow("first try") << 1 << 5 << QList<int>{19, 1} << QList<int>{1, 2};
    // With 2 ms it is asked again after 8 ms, and so is the second copy: on a lossy link the copy
    // after a lost one is as likely to get through, and a lost copy costs one wait, not a
    // doubled one.
    QTest::newRow("second try") << 2 << 2 << QList<int>{7, 1, 7, 1} << QList<int>{1, 2, 2, 3};
}

void FTPTransferLossTest::overdueReadAskedAgainAfterRoundTrip()
{
    QFETCH(int, unanswered);
    QFETCH(int, roundTripMs);
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, reads);

    QVERIFY(startPeer({{"dropBurstOffsets", QJsonArray{478}}, {"ignoreFirst", QJsonObject{{"5", unanswered}}}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("o.bin"), 2000);
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(startDownloadAtRoundTrip(QStringLiteral("o.bin"), 5, roundTripMs));

    for (qsizetype i = 0; i < steps.size(); ++i) {
        _fixture->clock().advance(steps.at(i));
        QVERIFY(drain());
        QCOMPARE(sentRequestSeqs(5).size(), reads.at(i));
    }
    QVERIFY(done.size() == 1 || done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("o.bin"), content));
}

void FTPTransferLossTest::readSentAgainTimesTheLink_data()
{
    QTest::addColumn<QJsonObject>("reads");
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("roundTripMs");

    // One slow sample (60 ms after three of 0) has every wait at 75 ms. The only read of the
    // download was asked for while the burst streamed, and its copy lost: the copy sent again,
    // answered under its own number, times the link, and the waits come down at once.
    QTest::newRow("copy sent again answered") << QJsonObject{{"ignoreReads", QJsonObject{{"478", 1}}}} << 5 << 0.0;
    // The answer names the earlier copy: it may have left any time since, and is not taken.
    QTest::newRow("earlier copy answered") << QJsonObject{{"lateReads", QJsonObject{{"478", 1}}}} << 4 << 7.5;
}

void FTPTransferLossTest::readSentAgainTimesTheLink()
{
    QFETCH(QJsonObject, reads);
    QFETCH(int, samples);
    QFETCH(double, roundTripMs);

    QJsonObject config = reads;
    config.insert(QStringLiteral("dropBurstOffsets"), QJsonArray{478});
    // The reset at the end is not answered: only reads measure the link once the burst is in.
    config.insert(QStringLiteral("silentOpcodes"), QJsonArray{2});
    QVERIFY(startPeer(config));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("r.bin"), 2000);
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(startDownloadAtRoundTrip(QStringLiteral("r.bin"), 15, 0));
    LinkRoundTrip *roundTrip = _fixture->vehicle()->linkRoundTrip();
    for (const int sample : {0, 0, 60}) {
        roundTrip->addSample(sample);
    }
    QCOMPARE(roundTrip->timeoutMsecs(FTPManager::kMinOverdueMsecs, FTPManager::kAckTimeoutMsecs, 0), 75);
    QCOMPARE(sentRequestSeqs(5).size(), 1);
    while (sentRequestSeqs(5).size() < 2 && _fixture->clock().msecs() < 1000) {
        _fixture->clock().advance(qMax(1, ftp()->_ackTimer->remainingTime()));
        QVERIFY(drain());
    }
    QCOMPARE(sentRequestSeqs(5).size(), 2);
    QCOMPARE(roundTrip->samples(), samples);
    QCOMPARE(roundTrip->smoothedMsecs(), roundTripMs);
    QVERIFY(pump([&done] { return !done.isEmpty(); }) >= 0);
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("r.bin"), content));
}

void FTPTransferLossTest::openAskedAgainAtTheLinksPace_data()
{
    QTest::addColumn<int>("roundTripMs"); // 0: not known
    QTest::addColumn<int>("samples");     // answers that measured it
    // The waits before each repeat of the open; the copy sent after the last one is answered.
    QTest::addColumn<QList<int>>("waits");

    // Nothing measured yet: 25 ms eight times, then doubling up to 100 ms, as many short waits as
    // on a measured link: seven lost opens cost 175 ms (350 ms doubled from the fifth, 575 ms
    // from the second).
    const QList<int> unknownWaits{25, 25, 25, 25, 25, 25, 25, 25, 50, 100, 100};
    QTest::newRow("round trip unknown") << 0 << 0 << unknownWaits;
    // A round trip of 2 ms (variation 1 ms): overdue after 8 ms, eight times, and only then
    // twice as long: an open lost six times in a row costs 48 ms, not 8 + 16 + ... + 125.
    QTest::newRow("round trip 2 ms") << 2 << 1 << QList<int>{8, 8, 8, 8, 8, 8, 8, 8, 16};
    // One slow answer (2 x 59 + 4 x 29.5 = 236 ms) is no measure: no longer than while unknown.
    QTest::newRow("one answer of 59 ms") << 59 << 1 << unknownWaits;
    // Two answers of 20 ms (2 x 20 + 4 x 7.5 = 70 ms) size the waits, up to an eighth of the
    // ceiling once they double.
    QTest::newRow("two answers of 20 ms") << 20 << 2 << QList<int>{70, 70, 70, 70, 70, 70, 70, 70, 125};
}

void FTPTransferLossTest::openAskedAgainAtTheLinksPace()
{
    QFETCH(int, roundTripMs);
    QFETCH(int, samples);
    QFETCH(QList<int>, waits);

    QVERIFY(startPeer({{"ignoreFirst", QJsonObject{{"4", int(waits.size())}}}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("a.bin"), 1000);
    LinkRoundTrip *roundTrip = _fixture->vehicle()->linkRoundTrip();
    roundTrip->reset();
    for (int sample = 0; sample < samples; ++sample) {
        roundTrip->addSample(roundTripMs);
    }
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/a.bin"), _fixture->local.path()));
    QVERIFY(drain());
    for (qsizetype i = 0; i < waits.size(); ++i) {
        QCOMPARE(sentRequestSeqs(4).size(), i + 1);
        _fixture->clock().advance(waits.at(i) - 1);
        QVERIFY(drain());
        QCOMPARE(sentRequestSeqs(4).size(), i + 1);
        _fixture->clock().advance(1);
        QVERIFY(drain());
    }
    QCOMPARE(sentRequestSeqs(4).size(), waits.size() + 1);
    QVERIFY(done.size() == 1 || done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("a.bin"), content));
}

void FTPTransferLossTest::openCopiesAllAnswered_data()
{
    QTest::addColumn<int>("copies");

    QTest::newRow("two") << 2;
    // What a slow link whose round trip is not known yet gets in 175 ms.
    QTest::newRow("eight") << 8;
}

void FTPTransferLossTest::openCopiesAllAnswered()
{
    QFETCH(int, copies);

    // A link slower than the waits: every copy of the open reaches the vehicle and is answered
    // (each with a session of its own), and the answers come only after the last copy left.
    QVERIFY(startPeer());
    const QByteArray content = _fixture->writeRemote(QStringLiteral("c.bin"), 3000);
    _fixture->vehicle()->linkRoundTrip()->reset();
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/c.bin"), _fixture->local.path()));
    for (int sent = 1; sent < copies; ++sent) {
        _fixture->clock().advance(ftp()->_ackTimer->remainingTime());
    }
    QVERIFY(pump([&done] { return !done.isEmpty(); }) >= 0);
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("c.bin"), content));
    QCOMPARE(sentRequestSeqs(4).size(), copies);
    // The first answer's session carries the download; the Reset Sessions at its end closes the
    // sessions the other copies opened.
    const QList<QJsonObject> requests = _fixture->peer().events(QStringLiteral("ftp"));
    QSet<int> sessions;
    for (const QJsonObject &request : requests) {
        if (request.value("opcode").toInt() == 15 || request.value("opcode").toInt() == 5) {
            sessions.insert(request.value("session").toInt());
        }
    }
    QCOMPARE(sessions, QSet<int>{1});
    QCOMPARE(requests.last().value("opcode").toInt(), 2);
}

void FTPTransferLossTest::lostBurstTailReadOnceOverdue()
{
    // Five pieces, bursts of four: the burst's last packet (it ends the burst) is lost, so
    // nothing more comes. The last two pieces are read as soon as they are overdue by the round
    // trip (2 x 2 + 4 x 1 = 8 ms), not after the link's time-out (at least 40 ms).
    QVERIFY(startPeer({{"burstPackets", 4}, {"dropBurstOffsets", QJsonArray{717}}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("t.bin"), 5 * 239);
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(startDownloadAtRoundTrip(QStringLiteral("t.bin"), 15, 2));

    _fixture->clock().advance(7);
    QVERIFY(drain());
    QCOMPARE(sentRequestSeqs(5).size(), 0);
    _fixture->clock().advance(1);
    QVERIFY(drain());
    QList<int> offsets;
    for (const QJsonObject &request : _fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 5}})) {
        offsets.append(request.value("offset").toInt());
    }
    QCOMPARE(offsets, (QList<int>{717, 956}));
    QVERIFY(done.size() == 1 || done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QVERIFY(arrivedIntact(QStringLiteral("t.bin"), content));
    QCOMPARE(sentRequestSeqs(15).size(), 1);
}

void FTPTransferLossTest::lostBurstRequestFoundByRead_data()
{
    QTest::addColumn<int>("lostProbes");
    QTest::addColumn<int>("burstAgainAtMs");
    QTest::addColumn<QList<int>>("expected");

    // The first burst request is lost. Once it is overdue by the round trip (2 x 2 + 4 x 1 =
    // 8 ms) with nothing of the burst come, the first piece is read: the vehicle answers in
    // order, so its answer with no burst packet before it shows the request lost, and the rest
    // is asked for at once, not after the burst's time-out (at least 40 ms).
    QTest::newRow("probe answered") << 0 << 8 << QList<int>{4, 15, 5, 15, 2};
    // The probe is lost too: it is sent again once overdue, and the burst asked for again when
    // that one is answered (it waited the burst's 40 ms before).
    QTest::newRow("first probe lost") << 1 << 16 << QList<int>{4, 15, 5, 5, 15, 2};
    QTest::newRow("two probes lost") << 2 << 24 << QList<int>{4, 15, 5, 5, 5, 15, 2};
}

void FTPTransferLossTest::lostBurstRequestFoundByRead()
{
    QFETCH(int, lostProbes);
    QFETCH(int, burstAgainAtMs);
    QFETCH(QList<int>, expected);

    QVERIFY(startPeer({{"ignoreFirst", QJsonObject{{"15", 1}}}, {"ignoreReads", QJsonObject{{"0", lostProbes}}}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("p.bin"), 5 * 239);
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(startDownloadAtRoundTrip(QStringLiteral("p.bin"), 15, 2));

    for (int ms = 1; ms < burstAgainAtMs; ++ms) {
        _fixture->clock().advance(1);
        QVERIFY(drain());
    }
    QCOMPARE(opcodes().count(15), 1);
    _fixture->clock().advance(1);
    QVERIFY(drain());
    QCOMPARE(opcodes().count(15), 2);
    QVERIFY(done.size() == 1 || done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QCOMPARE(opcodes(), expected);
    const QList<QJsonObject> bursts = _fixture->peer().events(QStringLiteral("ftp"), {{"opcode", 15}});
    QCOMPARE(bursts.last().value("offset").toInt(), 239);
    QVERIFY(arrivedIntact(QStringLiteral("p.bin"), content));
}

void FTPTransferLossTest::lostResetAfterDownloadNotWaitedOut_data()
{
    QTest::addColumn<int>("openAnswerMs");
    QTest::addColumn<int>("roundTripMs"); // -1: forgotten (unknown) by the time the reset goes out
    QTest::addColumn<int>("waitMs");

    // The file is whole and the Reset Sessions that tidies up goes unanswered: the download ends
    // after four times the quickest answer it had (the open's), within the time-out sized to the
    // link, never less than the shortest wait.
    QTest::newRow("estimate inflated by slow answers") << 5 << 200 << 20;
    // As when the open was answered only to an earlier copy: it waited the unknown link's
    // 100 ms before, and a second before that.
    QTest::newRow("round trip unknown") << 5 << -1 << 20;
    QTest::newRow("estimate below the download's answers") << 5 << 1 << FTPManager::kMinOverdueMsecs;
    QTest::newRow("answered at once") << 0 << -1 << FTPManager::kMinOverdueMsecs;
}

void FTPTransferLossTest::lostResetAfterDownloadNotWaitedOut()
{
    QFETCH(int, openAnswerMs);
    QFETCH(int, roundTripMs);
    QFETCH(int, waitMs);

    // The burst is slow, so that the round trip is set while it streams.
    QVERIFY(startPeer({{"silentOpcodes", QJsonArray{2}}, {"burstPace", QJsonObject{{"batch", 1}, {"ms", 300}}}}));
    const QByteArray content = _fixture->writeRemote(QStringLiteral("r.bin"), 3 * 239);
    QSignalSpy done(ftp(), &FTPManager::downloadComplete);
    QVERIFY(ftp()->download(1, QStringLiteral("/r.bin"), _fixture->local.path()));
    // The open is on its way (its first wait is 25 ms): its answer comes this much later.
    _fixture->clock().advance(openAnswerMs);
    QVERIFY(QTest::qWaitFor([this] { return opcodes().contains(15); }, 10000));
    LinkRoundTrip *roundTrip = _fixture->vehicle()->linkRoundTrip();
    roundTrip->reset();
    if (roundTripMs >= 0) {
        roundTrip->addSample(roundTripMs);
    }
    QVERIFY(QTest::qWaitFor([this] { return opcodes().contains(2); }, 10000));
    QVERIFY(drain());
    _fixture->clock().advance(waitMs - 1);
    QVERIFY(drain());
    QCOMPARE(done.size(), 0);
    _fixture->clock().advance(1);
    QVERIFY(done.size() == 1 || done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QCOMPARE(opcodes().count(4), 1);
    QVERIFY(arrivedIntact(QStringLiteral("r.bin"), content));
}

void FTPTransferLossTest::vehicleGoesQuietMidFile()
{
    // The first twenty packets come, then the vehicle answers nothing more.
    QJsonArray quiet;
    for (int offset = 20 * 239; offset < 60 * 1024; offset += 239) {
        quiet.append(offset);
    }
    QVERIFY(startPeer({{"dropBurstOffsets", quiet}, {"silentOpcodes", QJsonArray{1, 2, 5}}}));
    QVERIFY(!_fixture->writeRemote(QStringLiteral("q.bin"), 60 * 1024).isEmpty());
    QString error;
    QVERIFY(download(QStringLiteral("/q.bin"), QString(), &error) >= 0);
    QCOMPARE(error, QStringLiteral("Download failed"));
    QVERIFY(!QFile::exists(_fixture->local.filePath(QStringLiteral("q.bin"))));
    QVERIFY(!ftp()->busy());
}

OBK_REGISTER_TEST(FTPTransferLossTest);
#include "FTPTransferLossTest.moc"
