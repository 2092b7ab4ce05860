#include "AnalyzeView/OnboardLogs/OnboardLogController.h"
#include "AnalyzeView/OnboardLogs/OnboardLogEntry.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <ctime>

// The onboard-log list and downloads over the log messages, against the scripted vehicle's logs:
// ids and their offset, files written whole despite lost pieces, chunk requests, silence, a
// vehicle that stops answering, and an empty log.
class OnboardLogControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ardupilotListAndDownload();
    void secondChunkRequest();
    void silenceLeavesTheListEmpty();
    void ardupilotEntryOfSizeZeroNotListed();
    void vehicleGoneMidDownload();
    void dataAtTheEndOfTheLog();
    void emptyLogCompletesAtOnce();
    void sortingPutsDatedLogsFirst();
    void claimedLogsListTheNewest_data();
    void claimedLogsListTheNewest();
    void ftpWalkAndDownload();
    void ftpRootFallbacks_data();
    void ftpRootFallbacks();
    void ftpCancelledWalk();
    void ftpListingFields();
    void ftpListingBounded();
    void ftpTransferRate();
    void ftpErase();

private:
    // Starts the scripted vehicle serving `entries` and a controller on it; null on failure.
    // With an FTP folder the vehicle serves it and reports the FTP capability.
    // `ftpOptions` go to the vehicle's FTP server as they stand.
    OnboardLogController *start(const QJsonArray &entries, MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA,
                                const QString &ftpRoot = QString(), const QJsonObject &ftpOptions = {});
    // Runs the vehicle's clock in small steps until `done` holds; false after the bound.
    bool runUntil(const std::function<bool()> &done);
    OBKOnboardLogEntry *entry(int row) const { return _controller->model()->value<OBKOnboardLogEntry *>(row); }
    OBKOnboardLogEntry *entryWithId(uint id) const;
    bool list();

    QTemporaryDir _dir;
    std::unique_ptr<PeerVehicleFixture> _vehicle;
    std::unique_ptr<OnboardLogController> _controller;
};

namespace {

const QString kCopter = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/ardupilot-dataflash/copter-4.7-sitl-flight.bin");
// 7 May 2020 09:05:01 UTC.
constexpr qint64 kMay2020 = 1588842301;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void OnboardLogControllerTest::initTestCase()
{
    // File names carry the local time: a fixed zone.
    qputenv("TZ", "UTC");
    tzset();
    QVERIFY(_dir.isValid());
}

void OnboardLogControllerTest::cleanup()
{
    _controller.reset();
    if (_vehicle) {
        OBKTest::setActiveVehicleNow(nullptr);
        _vehicle.reset();
    }
}

OnboardLogController *OnboardLogControllerTest::start(const QJsonArray &entries, MAV_AUTOPILOT autopilot,
                                                     const QString &ftpRoot, const QJsonObject &ftpOptions)
{
    _vehicle = std::make_unique<PeerVehicleFixture>();
    QString error;
    QJsonObject config{{"logs", QJsonObject{{"entries", entries}}}};
    if (!ftpRoot.isEmpty()) {
        // Listings without times: the dates come from the folder and file names.
        QJsonObject ftp{{"root", ftpRoot}, {"listWithTime", false}};
        for (auto it = ftpOptions.begin(); it != ftpOptions.end(); ++it) {
            ftp.insert(it.key(), it.value());
        }
        config.insert("ftp", ftp);
    }
    if (!_vehicle->start(config, &error, false, autopilot)) {
        qWarning() << error;
        return nullptr;
    }
    if (!ftpRoot.isEmpty()) {
        _vehicle->vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_FTP | MAV_PROTOCOL_CAPABILITY_MAVLINK2);
    }
    OBKTest::setActiveVehicleNow(_vehicle->vehicle());
    _controller = std::make_unique<OnboardLogController>();
    return _controller.get();
}

bool OnboardLogControllerTest::runUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor([&] {
        _vehicle->advance(20);
        return done();
    }, OBKTest::peerStartMs * 4);
}

OBKOnboardLogEntry *OnboardLogControllerTest::entryWithId(uint id) const
{
    for (int row = 0; row < _controller->model()->count(); ++row) {
        if (entry(row)->id() == id) {
            return entry(row);
        }
    }
    return nullptr;
}

bool OnboardLogControllerTest::list()
{
    _controller->refresh();
    return runUntil([&] { return !_controller->requestingList(); });
}

void OnboardLogControllerTest::ardupilotListAndDownload()
{
    const QString small = _dir.filePath("small.bin");
    QFile file(small);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
    file.close();
    QVERIFY(start({QJsonObject{{"id", 1}, {"file", small}, {"time", kMay2020 - 86400}},
                   QJsonObject{{"id", 2}, {"file", small}, {"time", 0}},
                   QJsonObject{{"id", 3}, {"file", small}, {"time", kMay2020 - 3600}},
                   QJsonObject{{"id", 4}, {"file", kCopter}, {"time", kMay2020}}}));

    // Vehicle ids 1 to 4 are rows 0 to 3; dated ones first, newest first.
    QVERIFY(list());
    QCOMPARE(_controller->model()->count(), 4);
    QList<uint> ids;
    for (int row = 0; row < 4; ++row) {
        ids.append(entry(row)->id());
        QVERIFY(entry(row)->received());
        QCOMPARE(entry(row)->status(), QStringLiteral("Available"));
    }
    QCOMPARE(ids, QList<uint>({3, 2, 0, 1}));
    OBKOnboardLogEntry *copter = entryWithId(3);
    QCOMPARE(copter->size(), uint(QFileInfo(kCopter).size()));

    // Pieces lost in the first and a later chunk: the file is still whole.
    _vehicle->peer().command({{"do", "logs"}, {"drop", QJsonArray{450, 184320 * 3 + 900, 184320 * 3 + 990}}});
    const QString downloads = _dir.filePath("downloads");
    QVERIFY(QDir().mkpath(downloads));
    for (const char *name : {"log_3_2020-5-7-09-05-01.bin", "log_3_2020-5-7-09-05-01_1.bin"}) {
        copter->setSelected(true);
        QCOMPARE(_controller->selectedCount(), 1);
        // The share written, from nothing to the whole, rising beside the status text.
        QList<double> progress;
        const QMetaObject::Connection watch = connect(copter, &OBKOnboardLogEntry::progressChanged, this,
                                                      [&] { progress.append(copter->progress()); });
        _controller->download(downloads);
        QVERIFY(_controller->downloadingLogs());
        QVERIFY(!_vehicle->vehicle()->vehicleLinkManager()->communicationLostEnabled());
        QVERIFY(runUntil([&] { return !_controller->downloadingLogs(); }));
        disconnect(watch);
        QCOMPARE(copter->status(), QStringLiteral("Downloaded"));
        QVERIFY2(progress.size() > 10, qPrintable(QString::number(progress.size())));
        QCOMPARE(progress.last(), 1.0);
        QCOMPARE(copter->progress(), 1.0);
        // From the first pieces on (a second download of the same log starts again from nothing).
        QVERIFY(progress.first() < 0.1);
        for (qsizetype i = 1; i < progress.size(); ++i) {
            QVERIFY(progress.at(i) > progress.at(i - 1));
        }
        QVERIFY2(readAll(QDir(downloads).filePath(QLatin1String(name))) == readAll(kCopter), name);
        QVERIFY(_vehicle->vehicle()->vehicleLinkManager()->communicationLostEnabled());
    }
    // Requests carry the vehicle's ids.
    const QList<QJsonObject> requests = _vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_DATA"));
    QVERIFY(!requests.isEmpty());
    for (const QJsonObject &request : requests) {
        QCOMPARE(request.value("id").toInt(), 4);
    }
    // One request per chunk of each download, and more for the lost pieces of the first.
    const qsizetype chunks = (QFileInfo(kCopter).size() + 184319) / 184320;
    QVERIFY2(requests.size() > 2 * chunks, qPrintable(QString::number(requests.size())));
}

void OnboardLogControllerTest::secondChunkRequest()
{
    const QString path = _dir.filePath("chunks.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(184321, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7);
    }
    file.write(bytes);
    file.close();
    QVERIFY(start({QJsonObject{{"id", 1}, {"file", path}, {"time", kMay2020}}}));
    QVERIFY(list());
    _controller->selectAll(true);
    QVERIFY(_controller->allLogsSelected());
    QVERIFY(QDir().mkpath(_dir.filePath("chunks")));
    _controller->download(_dir.filePath("chunks"));
    QVERIFY(runUntil([&] { return !_controller->downloadingLogs(); }));
    QCOMPARE(entry(0)->status(), QStringLiteral("Downloaded"));
    // The first chunk whole, then the one bin left.
    QList<QPair<int, int>> requests;
    for (const QJsonObject &fields : _vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_DATA"))) {
        QCOMPARE(fields.value("id").toInt(), 1);
        requests.append({fields.value("ofs").toInt(), fields.value("count").toInt()});
    }
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first(), qMakePair(0, 184320));
    QVERIFY(requests.contains(qMakePair(184320, 90)));
}

void OnboardLogControllerTest::silenceLeavesTheListEmpty()
{
    QVERIFY(start({QJsonObject{{"id", 1}, {"size", 100}}}));
    _vehicle->peer().command({{"do", "logs"}, {"silent", true}});
    _controller->refresh();
    QVERIFY(_controller->requestingList());
    QVERIFY(!_vehicle->vehicle()->vehicleLinkManager()->communicationLostEnabled());
    _vehicle->advance(4900);
    QVERIFY(_controller->requestingList());
    _vehicle->advance(200);
    QVERIFY(!_controller->requestingList());
    QCOMPARE(_controller->model()->count(), 0);
    QCOMPARE(_vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_LIST")).size(), 1);
    QVERIFY(_vehicle->vehicle()->vehicleLinkManager()->communicationLostEnabled());
}

void OnboardLogControllerTest::ardupilotEntryOfSizeZeroNotListed()
{
    // ArduPilot answers for a log it cannot describe with size 0: that log is not listed. It is asked for
    // again; such answers do not count as heard, so after three re-requests it shows "Error".
    QVERIFY(start({QJsonObject{{"id", 1}, {"size", 100}, {"time", kMay2020}}, QJsonObject{{"id", 2}, {"size", 0}}}));
    QVERIFY(list());
    QCOMPARE(entryWithId(0)->status(), QStringLiteral("Available"));
    QVERIFY(!entryWithId(1)->received());
    QCOMPARE(entryWithId(1)->status(), QStringLiteral("Error"));
    const QList<QJsonObject> requests = _vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_LIST"));
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests.last().value("start").toInt(), 2);
    QCOMPARE(requests.last().value("end").toInt(), 2);
}

void OnboardLogControllerTest::vehicleGoneMidDownload()
{
    QVERIFY(start({QJsonObject{{"id", 1}, {"file", kCopter}, {"time", kMay2020}}}));
    QVERIFY(list());
    const QString downloads = _dir.filePath("gone");
    QVERIFY(QDir().mkpath(downloads));
    entry(0)->setSelected(true);
    _vehicle->peer().command({{"do", "logs"}, {"silent", true}});
    _controller->download(downloads);
    QVERIFY(_controller->downloadingLogs());
    // Re-requests every 500 ms, then it gives up: no partial file is left.
    _vehicle->advance(OnboardLogController::kGiveUpMsecs - 600);
    QVERIFY(_controller->downloadingLogs());
    _vehicle->advance(1200);
    QVERIFY(!_controller->downloadingLogs());
    QCOMPARE(entry(0)->status(), QStringLiteral("Error"));
    QVERIFY(QDir(downloads).entryList(QDir::Files).isEmpty());
    QVERIFY(_vehicle->vehicle()->vehicleLinkManager()->communicationLostEnabled());
    QVERIFY(_vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_DATA")).size() > 5);
}

// A piece at the log's very end is taken; one a bin past it marks the log "Error", and the
// download goes on.
void OnboardLogControllerTest::dataAtTheEndOfTheLog()
{
    const QString path = _dir.filePath("two-bins.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(180, 'b'));
    file.close();
    QVERIFY(start({QJsonObject{{"id", 1}, {"file", path}, {"time", kMay2020}}}));
    QVERIFY(list());
    entry(0)->setSelected(true);
    _vehicle->peer().command({{"do", "logs"}, {"silent", true}});
    const QString downloads = _dir.filePath("end");
    QVERIFY(QDir().mkpath(downloads));
    _controller->download(downloads);
    QVERIFY(_controller->downloadingLogs());
    const QByteArray piece(90, 'e');
    const auto *bytes = reinterpret_cast<const uint8_t *>(piece.constData());
    _controller->_logData(180, 1, 90, bytes);
    QVERIFY(_controller->downloadingLogs());
    QVERIFY(entry(0)->status() != QLatin1String("Error"));
    _controller->_logData(270, 1, 90, bytes);
    QCOMPARE(entry(0)->status(), QStringLiteral("Error"));
    QVERIFY(_controller->downloadingLogs());
}

void OnboardLogControllerTest::emptyLogCompletesAtOnce()
{
    QVERIFY(start({QJsonObject{{"id", 0}, {"size", 0}, {"time", 0}}}, MAV_AUTOPILOT_PX4));
    QVERIFY(list());
    QCOMPARE(_controller->model()->count(), 1);
    _controller->selectAll(true);
    const QString downloads = _dir.filePath("empty");
    QVERIFY(QDir().mkpath(downloads));
    _controller->download(downloads);
    QVERIFY(!_controller->downloadingLogs());
    QCOMPARE(entry(0)->status(), QStringLiteral("Downloaded"));
    const QFileInfo written(QDir(downloads).filePath("log_0_UnknownDate.ulg"));
    QVERIFY(written.exists());
    QCOMPARE(written.size(), 0);
    QVERIFY(_vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_DATA")).isEmpty());
}

void OnboardLogControllerTest::sortingPutsDatedLogsFirst()
{
    // 40 logs: every third undated, the others dated in pairs of equal times.
    QJsonArray entries;
    for (int id = 0; id < 40; ++id) {
        entries.append(QJsonObject{{"id", id}, {"size", 1000}, {"time", id % 3 == 0 ? 0 : kMay2020 + id / 2 * 60}});
    }
    QVERIFY(start(entries, MAV_AUTOPILOT_PX4));
    QVERIFY(list());
    QCOMPARE(_controller->model()->count(), 40);
    const auto order = [&] {
        QList<uint> ids;
        for (int row = 0; row < _controller->model()->count(); ++row) {
            ids.append(entry(row)->id());
        }
        return ids;
    };
    const auto expected = [&](bool ascending) {
        QList<uint> dated;
        QList<uint> undated;
        for (uint id = 0; id < 40; ++id) {
            (id % 3 == 0 ? undated : dated).append(id);
        }
        // Equal times keep id order in the chosen direction, like the undated ones.
        std::stable_sort(dated.begin(), dated.end(), [ascending](uint a, uint b) {
            return a / 2 == b / 2 ? (ascending ? a < b : a > b) : (ascending ? a / 2 < b / 2 : a / 2 > b / 2);
        });
        std::sort(undated.begin(), undated.end(), [ascending](uint a, uint b) { return ascending ? a < b : a > b; });
        return dated + undated;
    };
    QVERIFY(!_controller->sortAscending());
    QCOMPARE(order(), expected(false));
    _controller->toggleSortByDate();
    QVERIFY(_controller->sortAscending());
    QCOMPARE(order(), expected(true));
}

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A vehicle that claims more logs than anyone keeps (the protocol's 65,535, each of 4 GB): the
// newest are listed, as many as the bound, and the page is told; an entry lost on the way is
// asked for by its own id.
void OnboardLogControllerTest::claimedLogsListTheNewest_data()
{
    QTest::addColumn<int>("claimed");
    QTest::addColumn<int>("firstListed");
    QTest::addColumn<QString>("notice");

    constexpr int kMax = OnboardLogController::kMaxListedLogs;
    QTest::newRow("the protocol's most") << 65535 << 65535 - kMax
                                         << "The vehicle reports 65,535 logs: the newest 1,000 are listed.";
    QTest::newRow("one past the bound") << kMax + 1 << 1 << "The vehicle reports 1,001 logs: the newest 1,000 are listed.";
    QTest::newRow("at the bound") << kMax << 0 << "";
    QTest::newRow("a few") << 3 << 0 << "";
}

void OnboardLogControllerTest::claimedLogsListTheNewest()
{
    QFETCH(int, claimed);
    QFETCH(int, firstListed);
    QFETCH(QString, notice);
    QVERIFY(start({}, MAV_AUTOPILOT_PX4));
    const int lost = claimed - 2;
    _vehicle->peer().command({{"do", "logs"},
                              {"claim", QJsonObject{{"count", claimed}, {"size", double(0xFFFFFFFFu)}, {"rateHz", 50000},
                                                    {"onlyAlone", QJsonArray{lost}}}}});
    // Commands are taken in order: once the mark is back, the claim stands.
    _vehicle->peer().command({{"do", "mark"}});
    QVERIFY(!_vehicle->peer().waitForEvent(QStringLiteral("mark")).isEmpty());
    QSignalSpy noticeChanged(_controller.get(), &OnboardLogController::listNoticeChanged);
    QVERIFY(list());
    const int listed = claimed - firstListed;
    QCOMPARE(_controller->model()->count(), listed);
    QCOMPARE(_controller->listNotice(), notice);
    QCOMPARE(noticeChanged.count(), notice.isEmpty() ? 0 : 1);
    for (int row = 0; row < listed; ++row) {
        QVERIFY(entry(row)->received());
        QCOMPARE(entry(row)->status(), QStringLiteral("Available"));
        QCOMPARE(entry(row)->size(), 0xFFFFFFFFu);
    }
    // Newest first.
    QCOMPARE(entry(0)->id(), uint(claimed - 1));
    QCOMPARE(entry(listed - 1)->id(), uint(firstListed));
    // After the first answer, the vehicle is asked for the listed ones alone; the lost one last. A
    // slow run may ask again for a run still on its way: never outside the listed logs.
    QList<QPair<int, int>> requests;
    for (const QJsonObject &request : _vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_LIST"))) {
        requests.append({request.value("start").toInt(), request.value("end").toInt()});
    }
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.first(), qMakePair(0, 65535));
    if (!notice.isEmpty()) {
        QCOMPARE(requests.at(1), qMakePair(firstListed, claimed - 1));
    }
    QCOMPARE(requests.last(), qMakePair(lost, lost));
    for (qsizetype i = 1; i < requests.size(); ++i) {
        QVERIFY2(requests.at(i).first >= firstListed && requests.at(i).second <= claimed - 1,
                 qPrintable(QStringLiteral("%1 to %2").arg(requests.at(i).first).arg(requests.at(i).second)));
    }
    _controller->refresh();
    QCOMPARE(_controller->listNotice(), QString());
}

void OnboardLogControllerTest::ftpWalkAndDownload()
{
    const QString root = _dir.filePath("ftp-walk");
    QByteArray log(5000, '\0');
    for (qsizetype i = 0; i < log.size(); ++i) {
        log[i] = char(i * 13);
    }
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/00_12_30.ulg", log));
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/log.ULG", "x"));
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/notes.txt", "not a log"));
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-16/bad\\name.ulg", "y"));
    QVERIFY(writeFile(root + "/@MAV_LOG/flat.ulg", "z"));
    QVERIFY(start({}, MAV_AUTOPILOT_PX4, root));

    QVERIFY(list());
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QCOMPARE(_controller->model()->count(), 4);
    // Dated first, newest first; the root's file has no date.
    QCOMPARE(entry(0)->ftpPath(), QStringLiteral("@MAV_LOG/2024-03-16/bad\\name.ulg"));
    QCOMPARE(entry(0)->time(), QDateTime(QDate(2024, 3, 16), QTime(0, 0), Qt::UTC));
    QCOMPARE(entry(1)->ftpPath(), QStringLiteral("@MAV_LOG/2024-03-15/00_12_30.ulg"));
    QCOMPARE(entry(1)->time(), QDateTime(QDate(2024, 3, 15), QTime(0, 12, 30), Qt::UTC));
    QCOMPARE(entry(1)->size(), quint64(log.size()));
    QCOMPARE(entry(2)->ftpPath(), QStringLiteral("@MAV_LOG/2024-03-15/log.ULG"));
    QCOMPARE(entry(2)->time(), QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC));
    QCOMPARE(entry(3)->ftpPath(), QStringLiteral("@MAV_LOG/flat.ulg"));
    QVERIFY(!entry(3)->time().isValid());

    // A name already in the folder gets a number; a name with a backslash is refused.
    const QString downloads = _dir.filePath("ftp-downloads");
    QVERIFY(writeFile(downloads + "/00_12_30.ulg", "older"));
    OBKOnboardLogEntry *good = entry(1);
    OBKOnboardLogEntry *bad = entry(0);
    good->setSelected(true);
    bad->setSelected(true);
    _controller->download(downloads);
    QVERIFY(runUntil([&] { return !_controller->downloadingLogs(); }));
    QCOMPARE(bad->status(), QStringLiteral("Error"));
    QCOMPARE(good->status(), QStringLiteral("Downloaded"));
    QCOMPARE(readAll(downloads + "/00_12_30_1.ulg"), log);
    QCOMPARE(readAll(downloads + "/00_12_30.ulg"), QByteArray("older"));
    QCOMPARE(QDir(downloads).entryList(QDir::Files).size(), 2);
    // A batch with an error: later lists come over the log messages.
    QVERIFY(list());
    QCOMPARE(_controller->transport(), QStringLiteral("messages"));
}

void OnboardLogControllerTest::ftpRootFallbacks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("firstPath");
    QTest::newRow("firmware folder") << "/fs/microsd/log" << "ftp" << "/fs/microsd/log/2024-03-15/00_12_30.ulg";
    QTest::newRow("none: messages") << "/elsewhere" << "messages" << "";
}

void OnboardLogControllerTest::ftpRootFallbacks()
{
    QFETCH(QString, folder);
    const QString root = _dir.filePath(QStringLiteral("ftp-") + QTest::currentDataTag());
    QVERIFY(writeFile(root + folder + "/2024-03-15/00_12_30.ulg", QByteArray(100, 'u')));
    const QString small = _dir.filePath("fallback.bin");
    QVERIFY(writeFile(small, QByteArray(10, 'b')));
    QVERIFY(start({QJsonObject{{"id", 0}, {"file", small}, {"time", kMay2020}}}, MAV_AUTOPILOT_PX4, root));
    QVERIFY(list());
    QTEST(_controller->transport(), "transport");
    QCOMPARE(_controller->model()->count(), 1);
    QTEST(entry(0)->ftpPath(), "firstPath");
}

void OnboardLogControllerTest::ftpCancelledWalk()
{
    // The listing the cancel aborts is no failure: no firmware folder, no log messages.
    const QString root = _dir.filePath("ftp-cancelled");
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/00_12_30.ulg", QByteArray(100, 'c')));
    QVERIFY(start({}, MAV_AUTOPILOT_PX4, root));
    _controller->refresh();
    QVERIFY(_controller->requestingList());
    _controller->cancel();
    QVERIFY(!_controller->requestingList());
    QVERIFY(_vehicle->vehicle()->vehicleLinkManager()->communicationLostEnabled());
    _vehicle->advance(500);
    QCoreApplication::processEvents();
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QVERIFY(!_controller->requestingList());
    QVERIFY(_vehicle->fieldsAtPeer(QStringLiteral("LOG_REQUEST_LIST")).isEmpty());
    // The next list is made over FTP again.
    QVERIFY(list());
    QCOMPARE(_controller->model()->count(), 1);
}

void OnboardLogControllerTest::ftpListingFields()
{
    const QString root = _dir.filePath("ftp-fields");
    QVERIFY(QDir().mkpath(root));
    const QJsonObject listings{
        {"@MAV_LOG", QJsonArray{"D2024-03-15", "Fhuge.ulg\t5000000000", "Fstamped.BIN\t10\t1700000000", "Fnotab.ulg",
                                "Fnotes.txt\t3", "Fcount.ulg\tmany", "Xodd.ulg\t4"}},
        {"@MAV_LOG/2024-03-15", QJsonArray{"F00_12_30.ulg\t4096", "Fstamped.ulg\t6\t1700000000"}},
    };
    QVERIFY(start({}, MAV_AUTOPILOT_PX4, root, {{"listings", listings}}));
    _controller->refresh();
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    // A log entry the vehicle sends meanwhile (asked for by another station) is not listed.
    _controller->_logEntry(uint32_t(kMay2020), 100, 0, 3, 2);
    QVERIFY(runUntil([&] { return !_controller->requestingList(); }));
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QCOMPARE(_controller->model()->count(), 4);
    QMap<QString, OBKOnboardLogEntry *> byPath;
    for (int row = 0; row < _controller->model()->count(); ++row) {
        byPath.insert(entry(row)->ftpPath(), entry(row));
    }
    QCOMPARE(byPath.keys(), QStringList({"@MAV_LOG/2024-03-15/00_12_30.ulg", "@MAV_LOG/2024-03-15/stamped.ulg",
                                         "@MAV_LOG/huge.ulg", "@MAV_LOG/stamped.BIN"}));
    const QDateTime stamped = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QCOMPARE(byPath["@MAV_LOG/2024-03-15/stamped.ulg"]->time(), stamped);
    QCOMPARE(byPath["@MAV_LOG/stamped.BIN"]->time(), stamped);
    QCOMPARE(byPath["@MAV_LOG/2024-03-15/00_12_30.ulg"]->time(), QDateTime(QDate(2024, 3, 15), QTime(0, 12, 30), Qt::UTC));
    QCOMPARE(byPath["@MAV_LOG/2024-03-15/00_12_30.ulg"]->size(), quint64(4096));
    // A log past 4 GiB is listed at its size, but FTP offsets cannot reach its tail: it is not fetched.
    OBKOnboardLogEntry *huge = byPath["@MAV_LOG/huge.ulg"];
    QCOMPARE(huge->size(), quint64(5000000000));
    QVERIFY(!huge->time().isValid());
    huge->setSelected(true);
    const QString downloads = _dir.filePath("ftp-fields-downloads");
    _controller->download(downloads);
    QVERIFY(runUntil([&] { return !_controller->downloadingLogs(); }));
    QCOMPARE(huge->status(), QStringLiteral("Error"));
    QVERIFY(QDir(downloads).entryList(QDir::Files).isEmpty());
}

// A card of more logs than the page lists: the first found are listed, as many as the bound, the
// walk stops there, and the page is told.
void OnboardLogControllerTest::ftpListingBounded()
{
    const QString root = _dir.filePath("ftp-bounded");
    QVERIFY(QDir().mkpath(root));
    const auto files = [](const QString &prefix, int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            list.append(QStringLiteral("F%1%2.ulg\t%3").arg(prefix).arg(i).arg(1000 + i));
        }
        return list;
    };
    QJsonArray top = files(QStringLiteral("top"), 700);
    top.prepend(QStringLiteral("D2024-01-01"));
    top.prepend(QStringLiteral("D2024-01-02"));
    const QJsonObject listings{{"@MAV_LOG", top},
                               {"@MAV_LOG/2024-01-01", files(QStringLiteral("first"), 400)},
                               {"@MAV_LOG/2024-01-02", files(QStringLiteral("second"), 10)}};
    QVERIFY(start({}, MAV_AUTOPILOT_PX4, root, {{"listings", listings}}));
    QVERIFY(list());
    QCOMPARE(_controller->transport(), QStringLiteral("ftp"));
    QCOMPARE(_controller->model()->count(), OnboardLogController::kMaxListedLogs);
    QCOMPARE(_controller->listNotice(), QStringLiteral("The vehicle holds more than 1,000 logs: the first 1,000 found are listed."));
    // The first folder filled the list: the second is never asked for.
    const QList<QJsonObject> requests = _vehicle->peer().events(QStringLiteral("ftp"));
    const auto asked = [&requests](const QString &path) {
        return std::any_of(requests.cbegin(), requests.cend(),
                           [&](const QJsonObject &event) { return event.value("path").toString().endsWith(path); });
    };
    QVERIFY(asked(QStringLiteral("2024-01-01")));
    QVERIFY(!asked(QStringLiteral("2024-01-02")));
    _controller->refresh();
    QCOMPARE(_controller->listNotice(), QString());
}

void OnboardLogControllerTest::ftpTransferRate()
{
    // The vehicle never opens the file, so the test alone reports progress, on the vehicle's clock.
    const QString root = _dir.filePath("ftp-rate");
    QVERIFY(QDir().mkpath(root));
    const QJsonObject options{{"listings", QJsonObject{{"@MAV_LOG", QJsonArray{"Fbig.ulg\t1200000"}}}},
                              {"silentOpcodes", QJsonArray{4}}};
    QVERIFY(start({}, MAV_AUTOPILOT_PX4, root, options));
    QVERIFY(list());
    QCOMPARE(_controller->model()->count(), 1);
    OBKOnboardLogEntry *big = entry(0);
    big->setSelected(true);
    _controller->download(_dir.filePath("ftp-rate-downloads"));
    QCOMPARE(big->status(), QStringLiteral("Downloading"));

    // Sooner than 500 ms after the start: no rate yet.
    _controller->_ftpDownloadProgress(0.1F);
    QCOMPARE(big->status(), QStringLiteral("Downloading"));
    QCOMPARE(big->progress(), 0.0);
    // 600 kB in 0.5 s: 1.2 MB/s, of which the smoothed rate takes a twentieth.
    _vehicle->clock().advance(500);
    _controller->_ftpDownloadProgress(0.5F);
    QCOMPARE(big->status(), QStringLiteral("%1 (%2/s)").arg(formatByteSize(600000), formatByteSize(60000)));
    QCOMPARE(big->progress(), 0.5);
    // A smaller value only moves the byte mark back; the timer runs on.
    _vehicle->clock().advance(500);
    _controller->_ftpDownloadProgress(0.25F);
    QCOMPARE(big->status(), QStringLiteral("%1 (%2/s)").arg(formatByteSize(600000), formatByteSize(60000)));
    QCOMPARE(big->progress(), 0.5);
    // 300 kB over the 0.5 s since the last update: 600 kB/s blended into 60 kB/s.
    _controller->_ftpDownloadProgress(0.5F);
    QCOMPARE(big->status(), QStringLiteral("%1 (%2/s)").arg(formatByteSize(600000), formatByteSize(87000)));
    _controller->cancel();
    QCOMPARE(big->status(), QStringLiteral("Canceled"));
}

void OnboardLogControllerTest::ftpErase()
{
    const QString root = _dir.filePath("ftp-erase");
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/00_12_30.ulg", QByteArray(100, 'a')));
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/01_00_00.ulg", QByteArray(100, 'b')));
    QVERIFY(writeFile(root + "/@MAV_LOG/2024-03-15/02_00_00.ulg", QByteArray(100, 'c')));
    QVERIFY(start({}, MAV_AUTOPILOT_PX4, root));
    QVERIFY(list());
    QCOMPARE(_controller->model()->count(), 3);
    for (int row = 0; row < 3; ++row) {
        if (!entry(row)->ftpPath().endsWith("01_00_00.ulg")) {
            entry(row)->setSelected(true);
        }
    }
    QSignalSpy listing(_controller.get(), &OnboardLogController::requestingListChanged);
    _controller->eraseSelected();
    QVERIFY(_controller->downloadingLogs());
    QVERIFY(runUntil([&] { return !_controller->downloadingLogs() && !_controller->requestingList(); }));
    // The vehicle is listed again after the erase.
    QVERIFY(listing.size() >= 2);
    QCOMPARE(_controller->model()->count(), 1);
    QCOMPARE(entry(0)->ftpPath(), QStringLiteral("@MAV_LOG/2024-03-15/01_00_00.ulg"));
    QVERIFY(!QFileInfo::exists(root + "/@MAV_LOG/2024-03-15/00_12_30.ulg"));
    QVERIFY(QFileInfo::exists(root + "/@MAV_LOG/2024-03-15/01_00_00.ulg"));
    QVERIFY(!QFileInfo::exists(root + "/@MAV_LOG/2024-03-15/02_00_00.ulg"));

    // Nothing selected: nothing starts.
    _controller->eraseSelected();
    QVERIFY(!_controller->downloadingLogs());
    // A cancel with nothing running still drops the selection, marked as cancelled.
    entry(0)->setSelected(true);
    _controller->cancel();
    QVERIFY(!entry(0)->selected());
    QCOMPARE(entry(0)->status(), QStringLiteral("Canceled"));
}

OBK_REGISTER_TEST(OnboardLogControllerTest);
#include "OnboardLogControllerTest.moc"
