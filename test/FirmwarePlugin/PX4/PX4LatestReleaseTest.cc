/*
 * Runs the check for a newer stable PX4 release against a python3 http.server process that serves
 * a fixed three-entry list from a temporary directory. initTestCase has to read the server's port
 * before a case can build an address from it, and that address reaches the plugin through an
 * environment variable, which is state shared by the whole process. One case calls the check
 * directly on a hand-built Vehicle, another lets the connect sequence of a scripted peer trigger
 * it. Both judge the outcome by the app messages recorded meanwhile.
 */
#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "Vehicle/Vehicle.h"

#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>

// The latest-release check of PX4 vehicles against a local server standing in for the public
// release list, named through the program's own environment option.
class PX4LatestReleaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void defaultAddress();
    void latestRelease_data();
    void latestRelease();
    void noticeOnConnect();

private:
    void useReleaseList(quint16 port);

    QProcess _httpServer;
    QTemporaryDir _httpRoot;
    // Zero until initTestCase has parsed the server's start line.
    quint16 _httpPort = 0;
};

void PX4LatestReleaseTest::initTestCase()
{
    QVERIFY(_httpRoot.isValid());
    // The file name has to equal the last part of the address built in useReleaseList, since the
    // server maps the path straight onto this directory.
    QFile list(_httpRoot.filePath(QStringLiteral("releases")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The shape of the public list: newest first, betas before the stable release.
    list.write(R"([{"tag_name": "v1.16.0-beta1", "name": "v1.16.0 Beta 1"},
                   {"tag_name": "v1.15.4", "name": "v1.15.4 Stable Release"},
                   {"tag_name": "v1.15.3", "name": "v1.15.3 Stable Release"}])");
    list.close();

    _httpServer.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, and -u turns off Python's buffering, so the line
    // naming that port comes through the pipe at once.
    _httpServer.start(QStringLiteral("python3"),
                      {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                       QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                       _httpRoot.path()});
    QString error;
    const QByteArray line = OBKTest::waitForPeerLine(_httpServer, "Serving HTTP", OBKTest::peerStartMs, &error);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(line));
    QVERIFY2(match.hasMatch(), qPrintable(error));
    _httpPort = quint16(match.captured(1).toUInt());
}

void PX4LatestReleaseTest::cleanupTestCase()
{
    qunsetenv(PX4FirmwarePlugin::releasesUrlVariable);
    if (_httpServer.state() != QProcess::NotRunning) {
        _httpServer.kill();
        // kill() does not wait, so this lets the process end before _httpRoot removes the
        // directory it serves.
        _httpServer.waitForFinished();
    }
}

void PX4LatestReleaseTest::defaultAddress()
{
    // An earlier case or the calling shell may have set the variable, which would hide the
    // built-in address.
    qunsetenv(PX4FirmwarePlugin::releasesUrlVariable);
    const PX4FirmwarePlugin plugin;
    const QUrl url(plugin._getLatestVersionFileUrl(nullptr));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/repos/PX4/Firmware/releases"));
}

void PX4LatestReleaseTest::latestRelease_data()
{
    QTest::addColumn<int>("versionType");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("message");

    // The list starts with v1.16.0-beta1, yet the notice must name 1.15.4: the first stable entry
    // counts, not the first entry.
    QTest::newRow("official 1.14.3")
        << int(FIRMWARE_VERSION_TYPE_OFFICIAL) << false
        << "Vehicle is not running latest stable firmware! Running 1.14.3, latest stable is 1.15.4.";
    QTest::newRow("beta 1.14.3") << int(FIRMWARE_VERSION_TYPE_BETA) << false << QString();
    // A download that fails must end without a message to the user.
    QTest::newRow("closed port") << int(FIRMWARE_VERSION_TYPE_OFFICIAL) << true << QString();
}

void PX4LatestReleaseTest::latestRelease()
{
    QFETCH(int, versionType);
    QFETCH(bool, closedPort);
    QFETCH(QString, message);

    quint16 port = _httpPort;
    if (closedPort) {
        // A port the system just handed out and nobody listens on any more.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    useReleaseList(port);

    AppMessageRecorder recorder;
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    vehicle.setFirmwareVersion(1, 14, 3, FIRMWARE_VERSION_TYPE(versionType));
    vehicle.firmwarePlugin()->checkIfIsLatestStable(&vehicle);
    // Downloads are direct children of the vehicle, so none left means the reply has been dealt
    // with. Comparing the messages earlier could miss a late one.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle.findChildren<OBKFileDownload *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 30000);
    QCOMPARE(recorder.texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

// Call this before whatever triggers the check. The variable outlives the case that sets it, so a
// case must not rely on the value it finds.
void PX4LatestReleaseTest::useReleaseList(quint16 port)
{
    qputenv(PX4FirmwarePlugin::releasesUrlVariable, QStringLiteral("http://127.0.0.1:%1/releases").arg(port).toUtf8());
}

void PX4LatestReleaseTest::noticeOnConnect()
{
    useReleaseList(_httpPort);
    AppMessageRecorder recorder;
    // Connecting may record other messages as well, so only the firmware notices are kept.
    const auto notices = [&recorder] {
        QStringList texts = recorder.texts();
        texts.removeIf([](const QString &text) { return !text.startsWith(QStringLiteral("Vehicle is not running")); });
        return texts;
    };

    // The connect sequence learns the version from AUTOPILOT_VERSION: 1.14.3, an official release.
    PeerVehicleFixture fixture;
    fixture.setRunConnectSequence(true);
    QString error;
    // The upper three bytes 0x01, 0x0E and 0x03 are 1, 14 and 3; the low byte 0xFF is MAVLink's
    // value for an official release.
    const QJsonObject version{{"flight_sw_version", 0x010E03FF}, {"capabilities", "49152"}, {"uid", "1"}};
    QVERIFY2(fixture.start({{"autopilotVersion", version}}, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.vehicle()->firmwarePatchVersion(), 3, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!notices().isEmpty(), 30000);
    // The first notice is not the end: waiting for the downloads and flushing the peer gives a
    // second notice time to appear, and the comparison of the whole list would then fail.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.vehicle()->findChildren<OBKFileDownload *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 30000);
    QVERIFY(fixture.flushFromPeer());
    QCOMPARE(notices(), QStringList{"Vehicle is not running latest stable firmware! Running 1.14.3, latest stable is 1.15.4."});
}

OBK_REGISTER_TEST(PX4LatestReleaseTest);
#include "PX4LatestReleaseTest.moc"
