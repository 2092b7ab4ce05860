#include "ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "FactSystem/Fact.h"
#include "QmlControls/ParameterEditorCategory.h"
#include "QmlControls/ParameterTableModel.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/ParameterEditor/ParameterEditorController.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <time.h>

#include <array>
#include <memory>
#include <vector>

// The packed parameter file: its parser on files laid out byte by byte from the format, and
// the file road of an ArduPilot vehicle against the scripted vehicle's file server.
class ParameterFileTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void loadOverFtp_data();
    void loadOverFtp();
    void rejectedFileTriedAgainThenTheList();
    void fileRoadOwnsTheAutopilotsValues();
    void fileRefusedTwiceThenTheList();
    void twoVehiclesAtOnce();
    void largeFileKeepsTheInterfaceResponsive();
    void editorToldOncePerBatch();
};

namespace {

// The header: magic, num_params, total_params, little-endian.
QByteArray header(quint16 magic, quint16 num, quint16 total)
{
    QByteArray bytes;
    for (quint16 v : {magic, num, total}) {
        bytes.append(char(v & 0xFF)).append(char(v >> 8));
    }
    return bytes;
}

// ABC_X int8 5; a zero pad; ABC_Y (common_len 4) int16 -2; PI float 1.5 with the default 2.0.
const QByteArray kEntries = QByteArray::fromHex("0140" "4142435f58" "05"
                                                "00"
                                                "0204" "59" "feff"
                                                "1410" "5049" "0000c03f" "00000040");

// An ArduPilot vehicle whose file server in `root` holds the packed file of `params`.
void startWithParamFile(ParameterPeer &peer, const QTemporaryDir &root, const QList<ParameterPeer::Param> &params)
{
    QVERIFY(QDir(root.path()).mkpath("@PARAM"));
    QFile pck(QDir(root.path()).filePath("@PARAM/param.pck?withdefaults=1"));
    QVERIFY(pck.open(QIODevice::WriteOnly));
    pck.write(ParameterPeer::packedParamFile(params));
    pck.close();
    QString error;
    QVERIFY2(peer.fixture().start({{"ftp", QJsonObject{{"root", root.path()}}}}, &error, false,
                                  MAV_AUTOPILOT_ARDUPILOTMEGA),
             qPrintable(error));
}

} // namespace

void ParameterFileTest::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("applied");

    // A file with defaults (0x671C) leaves out the default of a parameter that is at its default.
    const QStringList all{"ABC_X=5/5", "ABC_Y=-2/-2", "PI=1.5/2"};
    QTest::newRow("magic 0x671C, padding, shared prefix, default") << header(0x671C, 3, 3) + kEntries << true << all;
    QTest::newRow("magic 0x671B, trailing padding") << header(0x671B, 3, 3) + kEntries + QByteArray(3, '\0') << true
                                                    << QStringList{"ABC_X=5", "ABC_Y=-2", "PI=1.5/2"};
    QTest::newRow("other magic") << header(0x671D, 3, 3) + kEntries << false << QStringList{};
    QTest::newRow("num 5 of total 6") << header(0x671C, 5, 6) + kEntries << false << QStringList{};
    QTest::newRow("common_len 10 with name_len 7")
        << header(0x671C, 1, 1) + QByteArray::fromHex("036a") + QByteArray("ABCDEFG") + QByteArray(4, '\0') << false
        << QStringList{};
    QTest::newRow("cut inside a value") << header(0x671C, 3, 3) + kEntries.left(kEntries.size() - 6) << false
                                        << all.first(2);
    QTest::newRow("cut inside a default") << header(0x671C, 3, 3) + kEntries.left(kEntries.size() - 1) << false
                                          << all.first(2);
    QTest::newRow("fewer entries than announced") << header(0x671C, 4, 4) + kEntries << false << all;
    QTest::newRow("more entries than announced") << header(0x671C, 2, 2) + kEntries << false << all.first(2);
    QTest::newRow("type out of range") << header(0x671C, 1, 1) + QByteArray::fromHex("0500" "41" "00000000") << false
                                       << QStringList{};
    // Entries without a name of their own were applied under the name "": a first entry keeping
    // two characters of a previous name there is not, a name of NUL bytes, a kept part longer
    // than the name before.
    QTest::newRow("first entry keeps characters") << header(0x671C, 1, 1) + QByteArray::fromHex("0102" "41" "05") << false
                                                  << QStringList{};
    QTest::newRow("name of NUL bytes") << header(0x671C, 1, 1) + QByteArray::fromHex("0120" "000000" "05") << false
                                       << QStringList{};
    QTest::newRow("kept part past the previous name")
        << header(0x671C, 2, 2) + QByteArray::fromHex("0110" "4142" "01" "0104" "43" "02") << false
        << QStringList{"AB=1/1"};
}

void ParameterFileTest::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QFETCH(QStringList, applied);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QStringList seen;
    const bool ok = ParameterManager::parseParamFile(&buffer, [&seen](const ParameterManager::ParamFileEntry &entry) {
        QString text = entry.name + '=' + entry.value.toString();
        if (entry.defaultValue.isValid()) {
            text += '/' + entry.defaultValue.toString();
        }
        seen.append(text);
    });
    QCOMPARE(ok, accepted);
    QCOMPARE(seen, applied);
}

void ParameterFileTest::loadOverFtp_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: none on the vehicle
    QTest::addColumn<bool>("fromFile");

    QTest::newRow("file") << header(0x671C, 3, 3) + kEntries << true;
    QTest::newRow("no file: the list at once") << QByteArray() << false;
}

void ParameterFileTest::loadOverFtp()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fromFile);

    QTemporaryDir root;
    if (!file.isEmpty()) {
        QVERIFY(QDir(root.path()).mkpath("@PARAM"));
        QFile pck(QDir(root.path()).filePath("@PARAM/param.pck?withdefaults=1"));
        QVERIFY(pck.open(QIODevice::WriteOnly));
        pck.write(file);
    }
    // A temporary folder of this test alone shows what the download leaves behind.
    QTemporaryDir temp;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([&previousTemp] { qputenv("TMPDIR", previousTemp); });
    ParameterPeer peer;
    QString error;
    QVERIFY(peer.fixture().start({{"ftp", QJsonObject{{"root", root.path()}}},
                                  {"params", QJsonObject{{"list", ParameterPeer::intParams(3)}}}},
                                 &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA));
    ParameterManager *manager = peer.manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(20000));

    QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), fromFile ? 0 : 1);
    QCOMPARE(manager->parameterExists(1, "ABC_Y"), fromFile);
    QCOMPARE(manager->parameterExists(1, "P01"), !fromFile);
    if (fromFile) {
        QCOMPARE(manager->getParameter(1, "ABC_Y")->rawValue().toInt(), -2);
        QCOMPARE(manager->getParameter(1, "PI")->rawValue().toFloat(), 1.5f);
        // Only PI differs from its default, and only its default is in the file.
        QVERIFY(manager->getParameter(1, "ABC_Y")->valueEqualsDefault());
        QVERIFY(!manager->getParameter(1, "PI")->valueEqualsDefault());
        QVERIFY(manager->getParameter(1, "PI")->defaultValueAvailable());
    }
    QCOMPARE(manager->loadProgress(), 0.0);
    // The private download folder is gone once the file has been read.
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// A file that fails to parse hands over to the list road. The file transfer taught the vehicle
// the link's round trip (every answer came within one clock reading here): the first four list
// requests follow each other after the shortest wait, 20 ms (a lost request costs one wait), then
// each wait is twice the one before up to 5 s, and a vehicle that never answers fails the load
// once it has had at least 25 s.
// A file the parser rejects is fetched twice more, whole, before the list is used: ArduPilot makes
// the file up as it is read, and one whose values changed between its pieces no longer fits (in
// a vehicle's first seconds two fetches in a row can be hit).
void ParameterFileTest::rejectedFileTriedAgainThenTheList()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("@PARAM"));
    QFile pck(QDir(root.path()).filePath("@PARAM/param.pck?withdefaults=1"));
    QVERIFY(pck.open(QIODevice::WriteOnly));
    pck.write(header(0x671C, 5, 6) + kEntries);
    pck.close();

    ParameterPeer peer;
    QString error;
    QVERIFY2(peer.fixture().start({{"ftp", QJsonObject{{"root", root.path()}}},
                                   {"params", QJsonObject{{"list", ParameterPeer::intParams(3)}, {"silent", true}}}},
                                  &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA),
             qPrintable(error));
    ParameterManager *manager = peer.manager();
    QSignalSpy downloaded(peer.fixture().vehicle()->ftpManager(), &FTPManager::downloadComplete);
    manager->refreshAllParameters();
    QVERIFY(downloaded.wait(20000));
    QCOMPARE(downloaded.first().at(1).toString(), QString());
    for (int step = 0; step < 200 && downloaded.size() < 3; ++step) {
        peer.run(10);
    }
    QCOMPARE(downloaded.size(), 3);
    QCOMPARE(downloaded.last().at(1).toString(), QString());
    QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), 0);
    QVERIFY(!manager->parameterExists(1, "ABC_X"));

    int now = 0;
    const QList<int> listRequestsAt{20, 40, 60, 80, 120, 200, 360, 680, 1320, 2600, 5160, 10160, 15160, 20160};
    constexpr int kStep = 10;
    for (int i = 0; i < listRequestsAt.size(); ++i) {
        peer.run(listRequestsAt.at(i) - kStep - now);
        QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), i);
        peer.run(kStep);
        now = listRequestsAt.at(i);
        QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), i + 1);
    }
    peer.run(25160 - kStep - now);
    QVERIFY(!manager->parameterLoadFailed());
    peer.run(kStep);
    QVERIFY(manager->parameterLoadFailed());
    QVERIFY(!manager->parametersReady());
    QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), listRequestsAt.size());
}

// While the file is fetched, values from component 1 are the file's to give: such a value
// changes nothing, and one from another component is taken.
void ParameterFileTest::fileRoadOwnsTheAutopilotsValues()
{
    QTemporaryDir root;
    ParameterPeer peer;
    QString error;
    // The open goes unanswered: the fetch stays under way.
    QVERIFY2(peer.fixture().start({{"ftp", QJsonObject{{"root", root.path()}, {"silentOpcodes", QJsonArray{4}}}},
                                   {"params", QJsonObject{{"list", ParameterPeer::intParams(3)}}}},
                                  &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA),
             qPrintable(error));
    ParameterManager *manager = peer.manager();
    manager->refreshAllParameters();
    const auto sendValue = [&peer](int compid, const QString &name) {
        peer.peer().command({{"do", "send"}, {"name", "PARAM_VALUE"}, {"compid", compid},
                             {"fields", QJsonObject{{"param_id", name}, {"param_value", 2.5}, {"param_type", 9},
                                                    {"param_count", 1}, {"param_index", 0}}}});
        return peer.fixture().flushFromPeer();
    };
    QVERIFY(sendValue(1, "FROM_AUTOPILOT"));
    QVERIFY(sendValue(154, "FROM_GIMBAL"));
    QVERIFY(!manager->parameterExists(1, "FROM_AUTOPILOT"));
    QCOMPARE(manager->getParameter(154, "FROM_GIMBAL")->rawValue().toFloat(), 2.5f);
    QVERIFY(peer.framesAtPeer("PARAM_REQUEST_LIST").isEmpty());
}

// A transfer that fails with an error other than a missing file is tried once more; when that
// fails too, the load goes on with the list.
void ParameterFileTest::fileRefusedTwiceThenTheList()
{
    QTemporaryDir root;
    ParameterPeer peer;
    QString error;
    QVERIFY2(peer.fixture().start({{"ftp", QJsonObject{{"root", root.path()}, {"naks", QJsonObject{{"4", QJsonArray{2, 28}}}}}},
                                   {"params", QJsonObject{{"list", ParameterPeer::intParams(3)}}}},
                                  &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA),
             qPrintable(error));
    ParameterManager *manager = peer.manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    QSignalSpy transfers(peer.fixture().vehicle()->ftpManager(), &FTPManager::downloadComplete);
    manager->refreshAllParameters();
    for (int step = 0; step < 200 && ready.isEmpty(); ++step) {
        peer.run(100);
    }
    QVERIFY(ready.count() == 1 || ready.wait(20000));
    // Two transfers (the file transfer repeats its own requests within each), both refused.
    QCOMPARE(transfers.count(), 2);
    for (const QList<QVariant> &transfer : std::as_const(transfers)) {
        QVERIFY(!transfer.at(1).toString().isEmpty());
    }
    // (The list may be asked more than once: its waits are sized to the link the transfers
    // measured, shorter than the test's clock steps.)
    QVERIFY(!peer.framesAtPeer("PARAM_REQUEST_LIST").isEmpty());
    QCOMPARE(manager->getParameter(1, "P01")->rawValue().toInt(), 101);
    QVERIFY(!manager->missingParameters());
}

// Two vehicles fetching their files at the same time each end up with their own values.
void ParameterFileTest::twoVehiclesAtOnce()
{
    struct Side
    {
        explicit Side(std::unique_ptr<ParameterPeer> vehicle) : peer(std::move(vehicle)) {}
        QTemporaryDir root;
        std::unique_ptr<ParameterPeer> peer;
        std::unique_ptr<QSignalSpy> ready;
    };
    const std::array<qint8, 2> values{5, -7};
    std::vector<Side> sides;
    sides.emplace_back(std::make_unique<ParameterPeer>());
    sides.emplace_back(std::make_unique<ParameterPeer>(*sides.front().peer, 2));
    for (size_t i = 0; i < sides.size(); ++i) {
        Side &side = sides[i];
        QVERIFY(QDir(side.root.path()).mkpath("@PARAM"));
        QFile pck(QDir(side.root.path()).filePath("@PARAM/param.pck?withdefaults=1"));
        QVERIFY(pck.open(QIODevice::WriteOnly));
        QByteArray entries = kEntries;
        entries[7] = char(values[i]); // ABC_X
        pck.write(header(0x671C, 3, 3) + entries);
        pck.close();
        QString error;
        QVERIFY2(side.peer->fixture().start({{"ftp", QJsonObject{{"root", side.root.path()}}},
                                            {"params", QJsonObject{{"list", ParameterPeer::intParams(3)}}}},
                                           &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA),
                 qPrintable(error));
        side.ready = std::make_unique<QSignalSpy>(side.peer->manager(), &ParameterManager::parametersReadyChanged);
    }
    for (Side &side : sides) {
        side.peer->manager()->refreshAllParameters();
    }
    for (Side &side : sides) {
        QVERIFY(!side.ready->isEmpty() || side.ready->wait(20000));
    }
    for (size_t i = 0; i < sides.size(); ++i) {
        ParameterManager *manager = sides[i].peer->manager();
        QCOMPARE(sides[i].peer->framesAtPeer("PARAM_REQUEST_LIST").size(), 0);
        QCOMPARE(manager->getParameter(1, "ABC_X")->rawValue().toInt(), int(values[i]));
        QCOMPARE(manager->getParameter(1, "ABC_Y")->rawValue().toInt(), -2);
    }
}

// 1,500 parameters of a real ArduPilot set: every value and type arrives; the longest hold of
// the event loop is reported. The hold is measured on the thread's CPU clock
// between ticks of a timer in the loop, so a busy machine that preempts the test does not count.
void ParameterFileTest::largeFileKeepsTheInterfaceResponsive()
{
    const QList<ParameterPeer::Param> params = ParameterPeer::ardupilotParams(1500);
    QCOMPARE(params.size(), 1500);
    QTemporaryDir root;
    ParameterPeer peer;
    startWithParamFile(peer, root, params);
    if (QTest::currentTestFailed()) {
        return;
    }
    ParameterManager *manager = peer.manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);

    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double lastTick = threadCpuMs();
    double longestHold = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    connect(&ticker, &QTimer::timeout, this, [&] {
        const double now = threadCpuMs();
        longestHold = qMax(longestHold, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(30000));
    // The pass that ends the load also builds the setup plug-in's pages and runs whatever waits
    // for "ready": it counts up to the loop's next tick.
    QSignalSpy nextTick(&ticker, &QTimer::timeout);
    QVERIFY(nextTick.wait(10000));
    ticker.stop();
    AutoPilotPlugin *setup = peer.fixture().vehicle()->autopilotPlugin();
    QVERIFY(setup->findKnownVehicleComponent(AutoPilotPlugin::KnownFlightModesVehicleComponent));
    QVERIFY(setup->findKnownVehicleComponent(AutoPilotPlugin::KnownSensorsVehicleComponent));

    QCOMPARE(manager->parameterNames(1).size(), 1500);
    QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), 0);
    for (const ParameterPeer::Param &param : params) {
        const Fact *fact = manager->getParameter(1, param.name);
        switch (param.mavType) {
        case 2:
            QCOMPARE(fact->type(), FactMetaData::valueTypeInt8);
            QCOMPARE(fact->rawValue().toInt(), param.value.toInt());
            break;
        case 4:
            QCOMPARE(fact->type(), FactMetaData::valueTypeInt16);
            QCOMPARE(fact->rawValue().toInt(), param.value.toInt());
            break;
        case 6:
            QCOMPARE(fact->type(), FactMetaData::valueTypeInt32);
            QCOMPARE(fact->rawValue().toInt(), param.value.toInt());
            break;
        default:
            QCOMPARE(fact->type(), FactMetaData::valueTypeFloat);
            QCOMPARE(fact->rawValue().toFloat(), param.value.toFloat());
        }
    }
    // The facts are made in slices and the metadata file is read on a worker: from the request to
    // ready with the setup pages built, the event loop runs at least every 50 ms of this thread's
    // CPU time.
    // The address- and thread-checked builds make every stretch of CPU time several times
    // longer: the bound is the normal build's to check.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    qInfo("longest hold %.1f ms of CPU (bounded in the normal build only)", longestHold);
#else
    QVERIFY2(longestHold <= 50, qPrintable(QStringLiteral("held for %1 ms").arg(longestHold)));
#endif
}

// The parameter editor, open while 1,500 parameters arrive from the file, has each of its tables
// told at most once per announcement of new facts, and announcements come by the slice, not by
// the fact. A parameter the vehicle reports later still reaches its table.
void ParameterFileTest::editorToldOncePerBatch()
{
    const QList<ParameterPeer::Param> params = ParameterPeer::ardupilotParams(1500);
    QCOMPARE(params.size(), 1500);
    QTemporaryDir root;
    ParameterPeer peer;
    startWithParamFile(peer, root, params);
    if (QTest::currentTestFailed()) {
        return;
    }
    ParameterManager *manager = peer.manager();
    ParameterEditorController controller(peer.fixture().vehicle());

    // Every table is watched from the moment its group appears, before its first rows.
    QHash<const QAbstractItemModel *, int> toldThisBatch;
    const auto watchTable = [&](ParameterEditorGroup *group) {
        const QAbstractItemModel *table = group->facts();
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(table, signal, this, [&toldThisBatch, table] { ++toldThisBatch[table]; });
        }
        connect(table, &QAbstractItemModel::modelReset, this, [&toldThisBatch, table] { ++toldThisBatch[table]; });
    };
    const auto watchCategory = [&](ParameterEditorCategory *category) {
        QmlObjectListModel *groups = category->groups();
        connect(groups, &QAbstractItemModel::rowsInserted, this, [groups, watchTable](const QModelIndex &, int first, int last) {
            for (int i = first; i <= last; ++i) {
                watchTable(groups->value<ParameterEditorGroup *>(i));
            }
        });
    };
    QmlObjectListModel *categories = controller.categories();
    connect(categories, &QAbstractItemModel::rowsInserted, this,
            [categories, watchCategory](const QModelIndex &, int first, int last) {
                for (int i = first; i <= last; ++i) {
                    watchCategory(categories->value<ParameterEditorCategory *>(i));
                }
            });
    // Connected after the editor: runs once the editor has taken the batch in.
    int batches = 0;
    int announced = 0;
    int mostTold = 0;
    connect(manager, &ParameterManager::factsAdded, this, [&](int, const QList<Fact *> &facts) {
        ++batches;
        announced += int(facts.size());
        for (const int told : std::as_const(toldThisBatch)) {
            mostTold = qMax(mostTold, told);
        }
        toldThisBatch.clear();
    });

    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(30000));
    QCOMPARE(announced, 1500);
    QCOMPARE(mostTold, 1);
    QVERIFY(toldThisBatch.isEmpty()); // nothing reached a table outside an announcement
    QVERIFY2(batches <= 1500 / 10, qPrintable(QStringLiteral("%1 announcements").arg(batches)));
    int rows = 0;
    for (int c = 0; c < categories->count(); ++c) {
        QmlObjectListModel *groups = categories->value<ParameterEditorCategory *>(c)->groups();
        for (int g = 0; g < groups->count(); ++g) {
            rows += groups->value<ParameterEditorGroup *>(g)->facts()->rowCount();
        }
    }
    QCOMPARE(rows, 1500);

    // A parameter first reported after the load: one announcement, one row in its table.
    QSignalSpy added(manager, &ParameterManager::factsAdded);
    peer.peer().command({{"do", "send"}, {"name", "PARAM_VALUE"},
                         {"fields", QJsonObject{{"param_id", "ZZ_LATE"}, {"param_value", 4.5}, {"param_type", 9},
                                                {"param_count", 1501}, {"param_index", 65535}}}});
    QVERIFY(added.wait(10000));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(1).value<QList<Fact *>>().size(), 1);
    QCOMPARE(mostTold, 1);
    bool shown = false;
    for (int c = 0; c < categories->count() && !shown; ++c) {
        QmlObjectListModel *groups = categories->value<ParameterEditorCategory *>(c)->groups();
        for (int g = 0; g < groups->count() && !shown; ++g) {
            ParameterTableModel *table = groups->value<ParameterEditorGroup *>(g)->facts();
            for (int row = 0; row < table->rowCount() && !shown; ++row) {
                shown = table->factAt(row)->name() == QStringLiteral("ZZ_LATE");
            }
        }
    }
    QVERIFY(shown);
}

OBK_REGISTER_TEST(ParameterFileTest);
#include "ParameterFileTest.moc"
