/*
 * Runs the RTK base station against a scripted receiver process, with socat joining the two ends
 * of a pseudo-terminal pair. The station opens one end; a Python peer on the other answers its
 * configuration and logs the traffic as JSON lines. Results come from the station's facts, from
 * frames and errors that queued connections bring to the test's thread, and from the peer's log.
 * init() makes the port pair before a peer or provider can use it, and cleanup() takes the station
 * down before the processes. Providers work on threads of their own, so their outcomes are polled
 * with a time limit.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/QueuedSignalSpy.h"

#include "FactSystem/Fact.h"
#include "GPS/GPSManager.h"
#include "GPS/GPSProvider.h"
#include "GPS/GPSRTKFactGroup.h"
#include "GPS/GPSRtk.h"
#include "GPS/NTRIPManager.h"
#include "Settings/RTKSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

// The base station against the scripted u-blox receiver (test/peers/ubx_receiver.py) on a socat
// pseudo-terminal pair.
class GPSRtkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boardNameChoosesTheDriver_data();
    void boardNameChoosesTheDriver();
    void heldPortRetriesThenFails();
    void openAndTypeFailures();
    void reportsFillTheFacts();
    void surveyInThenCorrections();
    void otherMakesSurveyInThenCorrections_data();
    void otherMakesSurveyInThenCorrections();
    void fixedBaseStreamsAtOnce();
    void refusedConfigurationIsReportedOnce();
    void closedPortIsADeviceError();
    void silentReceiverIsConfiguredAgain();
    void reconnectWhileRunning();
    void stuckThreadEndsBeforeItsSuccessorStarts();
    // Has to stay the last slot: Qt Test runs the slots in the order they are declared, and this
    // one initialises NTRIPManager and deletes GPSManager, both shared by the whole process.
    // surveyInThenCorrections() needs NTRIPManager still uninitialised.
    void quitWhileStreaming();

private:
    void startReceiver(const QStringList &arguments = {},
                       const QString &script = QStringLiteral("ubx_receiver.py"));
    QList<QJsonObject> received() const;
    void listenToProvider();
    // Reads a fact as a whole number, so a flag comes out as 0 or 1. Values with a fraction, such
    // as the accuracy of 1.5 or a latitude, have to be read from the group as doubles.
    int fact(Fact *(GPSRTKFactGroup::*getter)()) const { return (_rtk->gpsRtkFactGroup()->*getter)()->rawValue().toInt(); }

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<GPSRtk> _rtk;
    QProcess _socat;
    QProcess _receiver;
    // The two ends of the pseudo-terminal pair: the station opens the first, the scripted receiver
    // the second. Both paths lie in _dir and are new for each test.
    QString _stationEnd;
    QString _receiverEnd;
    QString _log;
    // Lives in the test's thread: the provider's signals reach it queued, so the test reads these
    // lists while the provider's thread runs on.
    std::unique_ptr<QObject> _listener;
    QList<QByteArray> _rtcm;
    QList<GPSConnectionError> _errors;
};

void GPSRtkTest::initTestCase()
{
    // init() already writes to the RTK settings, so the manager has to be ready before the first
    // test.
    SettingsManager::instance()->init();
}

void GPSRtkTest::init()
{
    // The settings are shared by all tests and keep their values between them. Without this reset
    // the fixed position chosen in fixedBaseStreamsAtOnce() would leave the following tests
    // without a survey-in.
    RTKSettings *settings = SettingsManager::instance()->rtkSettings();
    settings->useFixedBasePosition()->setRawValue(0);
    settings->surveyInAccuracyLimit()->setRawValue(2.0);
    settings->surveyInMinObservationDuration()->setRawValue(180);
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Unique names: the serial port's lock file is named after the port.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    _stationEnd = _dir->filePath(QStringLiteral("ttyObkGps%1").arg(tag));
    _receiverEnd = _dir->filePath(QStringLiteral("receiver"));
    _log = _dir->filePath(QStringLiteral("received.jsonl"));
    QString error;
    QVERIFY2(OBKTest::startPtyPair(_socat, _stationEnd, _receiverEnd, &error), qPrintable(error));
    _rtk = std::make_unique<GPSRtk>();
    // Keeps the retry tests short: the 60 retries of a busy port take 60 x 20 ms = 1.2 s. The
    // value belongs to this station only; providers and stations that a test makes or fetches
    // itself need their own call.
    _rtk->setRetryIntervalMs(20);
    _rtcm.clear();
    _errors.clear();
}

void GPSRtkTest::cleanup()
{
    // The station goes first, while its port still exists: killing socat under a running provider
    // is a device error, as closedPortIsADeviceError() shows. Deleting the listener then drops the
    // queued calls that have not been delivered yet.
    _rtk.reset();
    _listener.reset();
    // kill() only asks for the end; the wait lets the QProcess reach its stopped state, so that
    // the next test can start it again. For a test that never started a receiver both calls do
    // nothing.
    _receiver.kill();
    (void)_receiver.waitForFinished(5000);
    _socat.kill();
    (void)_socat.waitForFinished(5000);
    _dir.reset();
}

void GPSRtkTest::startReceiver(const QStringList &arguments, const QString &script)
{
    // Python runs unbuffered (-u), so the "ready" line arrives when it is printed and does not sit
    // in a buffer until the wait below runs out. Returning only after that line means that a
    // station connected next finds the receiver listening.
    _receiver.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral("-u"), OBKTest::peersDir() + QLatin1Char('/') + script,
                                QStringLiteral("--port"), _receiverEnd, QStringLiteral("--log"), _log} +
                        arguments);
    QString error;
    QVERIFY2(!OBKTest::waitForPeerLine(_receiver, "ready", OBKTest::peerStartMs, &error).isEmpty(), qPrintable(error));
}

void GPSRtkTest::listenToProvider()
{
    // Must follow connectGPS(), since it connects to the provider the station has at that moment;
    // after a reconnect the new provider needs another call. Replacing the listener also cuts the
    // connections of the previous one.
    _listener = std::make_unique<QObject>();
    connect(_rtk->provider(), &GPSProvider::RTCMDataUpdate, _listener.get(),
            [this](const QByteArray &frame) { _rtcm.append(frame); }, Qt::QueuedConnection);
    connect(_rtk->provider(), &GPSProvider::connectionError, _listener.get(),
            [this](GPSConnectionError error) { _errors.append(error); }, Qt::QueuedConnection);
}

QList<QJsonObject> GPSRtkTest::received() const
{
    // The whole log is read anew on each call, so callers can poll it while the receiver is still
    // writing. A missing file gives an empty list. A half-written last line parses to an empty
    // object, which holds neither "rtcm" nor "payload" and so counts nowhere until it is complete.
    QList<QJsonObject> lines;
    QFile file(_log);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                lines.append(QJsonDocument::fromJson(line).object());
            }
        }
    }
    return lines;
}

void GPSRtkTest::boardNameChoosesTheDriver_data()
{
    // "type" is the driver expected and "manufacturer" the number expected in the settings. A
    // Trimble name selects the Ashtech driver, capitals make no difference, and a name without a
    // match falls back to u-blox, number 4.
    QTest::addColumn<QString>("boardName");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("manufacturer");

    QTest::newRow("Trimble") << QStringLiteral("Trimble RTK GPS") << int(GPSType::Ashtech) << 1;
    QTest::newRow("capitals") << QStringLiteral("SEPTENTRIO RTK") << int(GPSType::Septentrio) << 2;
    QTest::newRow("Femtomes") << QStringLiteral("Femtomes GNSS") << int(GPSType::Femtomes) << 3;
    QTest::newRow("u-blox") << QStringLiteral("U-blox RTK GPS") << int(GPSType::UBlox) << 4;
    QTest::newRow("no match") << QStringLiteral("Some receiver") << int(GPSType::UBlox) << 4;
}

// The make comes from the board name; a port that does not exist fails at once.
void GPSRtkTest::boardNameChoosesTheDriver()
{
    QFETCH(QString, boardName);
    QFETCH(int, type);
    QFETCH(int, manufacturer);

    _rtk->connectGPS(_dir->filePath(QStringLiteral("missing")), boardName);
    // The provider and the manufacturer setting are there as soon as connectGPS() returns, so they
    // are compared without waiting. The failed open comes from the provider's thread and has to be
    // polled for.
    QVERIFY(_rtk->provider());
    QCOMPARE(int(_rtk->provider()->type()), type);
    QCOMPARE(SettingsManager::instance()->rtkSettings()->baseReceiverManufacturers()->rawValue().toInt(), manufacturer);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::lastError), int(GPSConnectionError::FailedToOpen), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::connected), 0, 10000);
    QVERIFY(!_rtk->providerRunning());
}

void GPSRtkTest::heldPortRetriesThenFails()
{
    // The open holder keeps the port locked. The device exists but cannot be opened, and that is
    // the case that is retried, unlike the missing port above.
    QSerialPort holder(_stationEnd);
    QVERIFY(holder.open(QIODevice::ReadWrite));
    QElapsedTimer timer;
    timer.start();
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::lastError), int(GPSConnectionError::FailedToOpen), 60000);
    // 60 retries, 20 ms apart.
    QVERIFY2(timer.elapsed() >= 60 * 20, QByteArray::number(timer.elapsed()).constData());
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::connected), 0, 10000);
}

void GPSRtkTest::openAndTypeFailures()
{
    // Retries a second apart: a port that does not exist must fail long before a retried open would.
    auto missingStop = std::make_shared<std::atomic<bool>>(false);
    GPSProvider missing(_dir->filePath(QStringLiteral("absent")), GPSType::UBlox, GPSReceiverConfig{}, missingStop);
    missing.setRetryIntervalMs(1000);
    QSignalSpy missingErrors(&missing, &GPSProvider::connectionError);
    missing.start();
    // Were the open retried 60 times a second apart, the thread would need about 60 s and outlast
    // this 20 s wait.
    QVERIFY(missing.wait(20000));
    // A plain QSignalSpy records on the provider's thread. It is read only after wait() has seen
    // that thread end, so nothing writes to it any more.
    QCOMPARE(missingErrors.size(), 1);
    QCOMPARE(missingErrors.at(0).at(0).value<GPSConnectionError>(), GPSConnectionError::FailedToOpen);

    // Stopping while the port is busy ends the thread without an error.
    QSerialPort holder(_stationEnd);
    QVERIFY(holder.open(QIODevice::ReadWrite));
    auto heldStop = std::make_shared<std::atomic<bool>>(false);
    GPSProvider held(_stationEnd, GPSType::UBlox, GPSReceiverConfig{}, heldStop);
    held.setRetryIntervalMs(1000);
    QSignalSpy heldErrors(&held, &GPSProvider::connectionError);
    held.start();
    QTRY_VERIFY(held.isRunning());
    // The thread may see the flag before its first attempt or between two retries; both must end
    // it quietly. Left alone it would go on retrying for about a minute, so the wait below
    // succeeds only because of the flag.
    heldStop->store(true);
    QVERIFY(held.wait(20000));
    QVERIFY(heldErrors.isEmpty());
    // The port has to be free for the next provider, which would otherwise report FailedToOpen and
    // never come to its receiver type.
    holder.close();

    // An unknown receiver type is a refused configuration, reported once while it is retried.
    auto typeStop = std::make_shared<std::atomic<bool>>(false);
    GPSProvider unknown(_stationEnd, GPSType(7), GPSReceiverConfig{}, typeStop);
    unknown.setRetryIntervalMs(20);
    // Counted while the provider still runs: recorded on this thread, not the provider's.
    QueuedSignalSpy typeErrors(&unknown, &GPSProvider::connectionError);
    QTest::ignoreMessage(QtWarningMsg, "Unsupported GPS type: 7");
    unknown.start();
    QVERIFY(typeErrors.waitFor(1, 20000));
    QVERIFY(unknown.isRunning());
    typeStop->store(true);
    QVERIFY(unknown.wait(20000));
    // The thread has ended, but reports it posted may still lie in this thread's event queue. They
    // are delivered before counting, so that a second report would show up as a size of 2.
    QCoreApplication::sendPostedEvents(&typeErrors);
    QCOMPARE(typeErrors.size(), 1);
    QCOMPARE(typeErrors.at(0).at(0).value<GPSConnectionError>(), GPSConnectionError::ConfigurationRejected);
}

void GPSRtkTest::reportsFillTheFacts()
{
    satellite_info_s satellites{};
    // More satellites than the arrays hold: the count of 25 comes out as 20. The loop marks every
    // other entry, 0, 2 and so on up to 18, which makes 10 used.
    satellites.count = 25;
    for (int i = 0; i < satellite_info_s::SAT_INFO_MAX_SATELLITES; i += 2) {
        satellites.used[i] = 1;
    }
    // The slot is looked up by its name at run time. Renaming it still compiles, but
    // invokeMethod() then returns false and fails the test. Sender and station share a thread, so
    // the slot has run when the call returns.
    QVERIFY(QMetaObject::invokeMethod(_rtk.get(), "_satelliteInfoUpdate", Q_ARG(satellite_info_s, satellites)));
    QCOMPARE(fact(&GPSRTKFactGroup::numSatellites), 20);
    QCOMPARE(fact(&GPSRTKFactGroup::numSatellitesUsed), 10);

    GPSSurveyInStatus status;
    // The fact holds a thousandth of this number: 1500 is shown as 1.5.
    status.meanAccuracy = 1500;
    status.duration = 42;
    status.latitude = 47.5;
    status.active = true;
    QVERIFY(QMetaObject::invokeMethod(_rtk.get(), "_onGPSSurveyInStatus", Q_ARG(GPSSurveyInStatus, status)));
    GPSRTKFactGroup *facts = _rtk->gpsRtkFactGroup();
    QCOMPARE(facts->currentAccuracy()->rawValue().toDouble(), 1.5);
    QCOMPARE(facts->currentDuration()->rawValue().toInt(), 42);
    QCOMPARE(facts->currentLatitude()->rawValue().toDouble(), 47.5);
    QVERIFY(facts->active()->rawValue().toBool());
    // The status above left its valid flag at the default, so a survey-in still under way must not
    // count as a finished one.
    QVERIFY(!facts->valid()->rawValue().toBool());
}

void GPSRtkTest::surveyInThenCorrections()
{
    startReceiver({QStringLiteral("--survey-steps"), QStringLiteral("3"), QStringLiteral("--rtcm-count"),
                   QStringLiteral("3")});
    // The NTRIP client is not initialised here: no shared forwarder, the station runs without one.
    QVERIFY(!NTRIPManager::instance()->rtcmMavlink());
    // Has to be announced before connectGPS(), which sets the station up without the forwarder. Qt
    // Test also fails the test if the announced warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "Shared RTCMMavlink unavailable; serial RTK corrections will not be forwarded");
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    listenToProvider();
    // True without the event loop having run: the fact tells that a connection was begun, not that
    // the port could be opened. A failed open takes it back to 0 later.
    QCOMPARE(fact(&GPSRTKFactGroup::connected), 1);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::active), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::numSatellites), 10, 10000);
    QCOMPARE(fact(&GPSRTKFactGroup::numSatellitesUsed), 5);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::valid), 1, 30000);
    // Not polled: by the time valid is seen as 1, the survey-in must no longer be shown as active.
    QCOMPARE(fact(&GPSRTKFactGroup::active), 0);
    // The latitude passes through the receiver's number format, so it is compared with a
    // tolerance; 1e-6 degrees is about 11 cm on the ground.
    const double latitude = _rtk->gpsRtkFactGroup()->currentLatitude()->rawValue().toDouble();
    QVERIFY2(std::abs(latitude - 47.3769) < 1e-6, QByteArray::number(latitude, 'f', 8).constData());

    QTRY_COMPARE_WITH_TIMEOUT(_rtcm.size(), 3, 30000);
    QList<QByteArray> sent;
    for (const QJsonObject &line : received()) {
        if (line.contains(QStringLiteral("rtcm"))) {
            sent.append(QByteArray::fromHex(line.value(QStringLiteral("rtcm")).toString().toLatin1()));
        }
    }
    // Checked before the loop, which reads three entries from each list by index.
    QCOMPARE(sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(_rtcm.at(i), sent.at(i));
    }
    // The end of the corrections does not end the provider; it goes on listening to the receiver.
    QVERIFY(_rtk->providerRunning());
    QCOMPARE(fact(&GPSRTKFactGroup::lastError), 0);
}

void GPSRtkTest::otherMakesSurveyInThenCorrections_data()
{
    // "boardName" selects the station's driver and "make" the receiver the script plays, so the
    // two must fit each other. The Ashtech row uses a Trimble name because that is the name
    // leading to this driver.
    QTest::addColumn<QString>("boardName");
    QTest::addColumn<QString>("make");

    QTest::newRow("Septentrio") << QStringLiteral("Septentrio RTK GPS") << QStringLiteral("septentrio");
    QTest::newRow("Ashtech MB2") << QStringLiteral("Trimble RTK GPS") << QStringLiteral("ashtech");
    QTest::newRow("Femtomes") << QStringLiteral("Femtomes RTK GPS") << QStringLiteral("femtomes");
}

// The receiver (test/peers/gnss_receiver.py) is configured, reports survey-in and then sends
// corrections, which leave the provider byte-identical.
void GPSRtkTest::otherMakesSurveyInThenCorrections()
{
    QFETCH(QString, boardName);
    QFETCH(QString, make);
    startReceiver({QStringLiteral("--make"), make}, QStringLiteral("gnss_receiver.py"));
    _rtk->connectGPS(_stationEnd, boardName);
    listenToProvider();
    // A Septentrio receiver takes a second per command.
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::active), 1, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::valid), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::numSatellites), 10, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_rtcm.size(), 3, 30000);
    QList<QByteArray> sent;
    for (const QJsonObject &line : received()) {
        if (line.contains(QStringLiteral("rtcm"))) {
            sent.append(QByteArray::fromHex(line.value(QStringLiteral("rtcm")).toString().toLatin1()));
        }
    }
    // Comparing whole lists covers the number and order of the frames as well as their bytes.
    QCOMPARE(_rtcm, sent);
    const double latitude = _rtk->gpsRtkFactGroup()->currentLatitude()->rawValue().toDouble();
    QVERIFY2(std::abs(latitude - 47.3769) < 1e-6, QByteArray::number(latitude, 'f', 8).constData());
    QCOMPARE(fact(&GPSRTKFactGroup::lastError), 0);
}

void GPSRtkTest::fixedBaseStreamsAtOnce()
{
    RTKSettings *settings = SettingsManager::instance()->rtkSettings();
    // Switches the survey-in off for this connection. The settings are written before connectGPS()
    // so that the provider starts with them; init() switches back for the next test.
    settings->useFixedBasePosition()->setRawValue(1);
    settings->fixedBasePositionLatitude()->setRawValue(47.123456789);
    settings->fixedBasePositionLongitude()->setRawValue(8.5);
    settings->fixedBasePositionAltitude()->setRawValue(500.0);
    settings->fixedBasePositionAccuracy()->setRawValue(1.5);
    startReceiver();
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    listenToProvider();
    QTRY_VERIFY_WITH_TIMEOUT(!_rtcm.isEmpty(), 30000);
    // By the first correction a survey-in would have shown itself as active.
    QCOMPARE(fact(&GPSRTKFactGroup::active), 0);
    // CFG-TMODE-LAT and its high-precision part, as the receiver got them.
    bool latitudeSent = false;
    for (const QJsonObject &line : received()) {
        // The setting is searched for anywhere in a payload, since one message can carry several
        // settings. A log line without a payload gives empty bytes and cannot match.
        const QByteArray payload = QByteArray::fromHex(line.value(QStringLiteral("payload")).toString().toLatin1());
        latitudeSent = latitudeSent || payload.contains(QByteArray::fromHex("090003400778161c"));
    }
    QVERIFY(latitudeSent);
}

void GPSRtkTest::refusedConfigurationIsReportedOnce()
{
    startReceiver({QStringLiteral("--refuse")});
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    listenToProvider();
    // Three passes: the port's first configuration message once per baud rate, seven rates each.
    const auto firstMessages = [this] {
        int count = 0;
        for (const QJsonObject &line : received()) {
            // The comparison adds 1 for a match and 0 otherwise. The prefix is matched against the
            // hex text of the log, so two characters stand for one byte.
            count += line.value(QStringLiteral("payload")).toString().startsWith(QStringLiteral("0001000002005220"));
        }
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(firstMessages() >= 21, 60000);
    // When the 21st first message is logged, two full passes of seven rates have failed and the
    // third has reached its last rate. The list still holds one error, so the repeated refusals
    // were not reported again.
    QCOMPARE(_errors.size(), 1);
    QCOMPARE(_errors.at(0), GPSConnectionError::ConfigurationRejected);
    QCOMPARE(fact(&GPSRTKFactGroup::lastError), int(GPSConnectionError::ConfigurationRejected));
    // A refusal does not end the provider, unlike a failed open or a device error, after which it
    // no longer runs.
    QVERIFY(_rtk->providerRunning());
}

void GPSRtkTest::closedPortIsADeviceError()
{
    startReceiver();
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    // Waits until the receiver is configured and reporting, so that the port is lost while the
    // provider reads from it and not while it is being opened or set up.
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::active), 1, 30000);
    _receiver.kill();
    _socat.kill();
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::lastError), int(GPSConnectionError::DeviceError), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::connected), 0, 10000);
    QVERIFY(!_rtk->providerRunning());
}

// A receiver that goes quiet times the port's reads out: that is no device error, the receiver
// is configured afresh.
void GPSRtkTest::silentReceiverIsConfiguredAgain()
{
    startReceiver({QStringLiteral("--mute-stream")});
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    listenToProvider();
    const auto versionPolls = [this] {
        int count = 0;
        for (const QJsonObject &line : received()) {
            // Counts the polls by message class and id. A line without these fields reads as 0 for
            // both and adds nothing.
            count += line.value(QStringLiteral("cls")).toInt() == 0x0A && line.value(QStringLiteral("id")).toInt() == 0x04;
        }
        return count;
    };
    // A second poll shows that the configuration was started over after the silence.
    QTRY_VERIFY_WITH_TIMEOUT(versionPolls() >= 2, 30000);
    QVERIFY(_errors.isEmpty());
    QVERIFY(_rtk->providerRunning());
    QCOMPARE(fact(&GPSRTKFactGroup::lastError), 0);
}

// The old receiver's thread stops first; its last reports never reach the new one's facts.
void GPSRtkTest::reconnectWhileRunning()
{
    startReceiver();
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::active), 1, 30000);
    // Plants an old error, to show that connecting again clears it. The comparison below does not
    // wait, so connectGPS() has to clear it before it returns.
    _rtk->gpsRtkFactGroup()->lastError()->setRawValue(2);
    // Turns null when the provider is deleted, which lets the test wait for the old one to be gone
    // without touching a dangling pointer.
    QPointer<GPSProvider> old = _rtk->provider();
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    QVERIFY(_rtk->provider() != old.data());
    QCOMPARE(fact(&GPSRTKFactGroup::lastError), 0);
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(fact(&GPSRTKFactGroup::active), 1, 30000);
    QCOMPARE(fact(&GPSRTKFactGroup::connected), 1);
    QVERIFY(_rtk->providerRunning());
}

// A receiver thread deaf to the stop beyond the wait never runs beside the next receiver's.
void GPSRtkTest::stuckThreadEndsBeforeItsSuccessorStarts()
{
    startReceiver();
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    QPointer<GPSProvider> old = _rtk->provider();
    std::atomic<bool> held{false};
    QSemaphore release;
    QMutex mutex;
    QStringList order;
    // The handlers are connected while the thread runs: Qt's connection lock is not seen by the
    // thread checker, so the thread takes this lock (no capture read before it) to see them whole.
    static std::mutex wiring;
    std::unique_lock<std::mutex> wired(wiring);
    // Holds the thread inside its first survey-in report until the test lets it go.
    connect(old, &GPSProvider::surveyInStatus, old, [&](const GPSSurveyInStatus &) {
        { const std::lock_guard<std::mutex> seen(wiring); }
        // The direct connection runs this on the provider's own thread, so acquire() blocks that
        // thread and not the test. exchange() lets only the first report block; later ones pass
        // through. The flag is set before blocking, so the test learns of it while the thread is
        // stuck.
        if (!held.exchange(true)) {
            release.acquire();
        }
    }, Qt::DirectConnection);
    connect(old, &QThread::finished, old, [&] {
        { const std::lock_guard<std::mutex> seen(wiring); }
        const QMutexLocker locker(&mutex);
        order.append(QStringLiteral("old finished"));
    }, Qt::DirectConnection);
    // Must come before the wait: the handlers take the same lock, and with it still held here the
    // thread would never get as far as setting the flag.
    wired.unlock();
    QTRY_VERIFY_WITH_TIMEOUT(held.load(), 30000);

    // The stop wait runs out while the old thread is held.
    _rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    // The new provider exists already but its thread has not started, so there is still time to
    // connect to its started signal.
    GPSProvider *next = _rtk->provider();
    QVERIFY(next != old.data());
    connect(next, &QThread::started, next, [&] {
        const QMutexLocker locker(&mutex);
        order.append(QStringLiteral("next started"));
    }, Qt::DirectConnection);
    QVERIFY(!old.isNull() && old->isRunning());
    QVERIFY(!next->isRunning());
    // The station counts as running during the handover, although the new thread has yet to start.
    QVERIFY(_rtk->providerRunning());

    release.release();
    // Both threads append to the list, so it is copied under the lock and compared outside it.
    const auto recorded = [&] {
        const QMutexLocker locker(&mutex);
        return order;
    };
    QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), 2, 10000);
    QCOMPARE(recorded(), (QStringList{QStringLiteral("old finished"), QStringLiteral("next started")}));
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 10000);
    // The successor runs the receiver: its survey-in reaches the facts.
    _rtk->gpsRtkFactGroup()->currentDuration()->setRawValue(-1);
    // Confirms the marker. The old receiver may have left a duration of 0 or more, so only after
    // this can such a value be taken for a new report.
    QCOMPARE(fact(&GPSRTKFactGroup::currentDuration), -1);
    QTRY_VERIFY_WITH_TIMEOUT(fact(&GPSRTKFactGroup::currentDuration) >= 0, 30000);
}

// Quitting while corrections stream: the application deletes the GPS manager with its other
// children, and the receiver's thread ends within the stop wait (a thread that outlived it would
// be let go, unparented, and live on). Under the thread checker the run shows the stop is clean.
void GPSRtkTest::quitWhileStreaming()
{
    // Creates the shared forwarder, so that here, unlike in surveyInThenCorrections(), the
    // corrections also have somewhere to be forwarded while the station is stopped.
    NTRIPManager::instance()->init();
    QVERIFY(NTRIPManager::instance()->rtcmMavlink());
    startReceiver({QStringLiteral("--survey-steps"), QStringLiteral("1"), QStringLiteral("--rtcm-count"),
                   QStringLiteral("100000"), QStringLiteral("--interval"), QStringLiteral("0.02")});
    QPointer<GPSManager> manager = GPSManager::instance();
    // The application's own station, not _rtk. It therefore needs its own retry interval, and its
    // provider is connected by hand because listenToProvider() looks at _rtk.
    GPSRtk *rtk = manager->gpsRtk();
    rtk->setRetryIntervalMs(20);
    rtk->connectGPS(_stationEnd, u"U-blox RTK GPS");
    QPointer<GPSProvider> provider = rtk->provider();
    QVERIFY(provider);
    _listener = std::make_unique<QObject>();
    connect(provider, &GPSProvider::RTCMDataUpdate, _listener.get(),
            [this](const QByteArray &frame) { _rtcm.append(frame); }, Qt::QueuedConnection);
    // Five frames prove that the stream is flowing; with 100000 ordered it is nowhere near its end
    // when the manager is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(_rtcm.size() >= 5, 60000);
    QVERIFY(provider->isRunning());

    delete manager.data();
    QVERIFY(manager.isNull());
    // No event loop runs between the delete and this check, so the provider must have been deleted
    // along with the manager, not merely scheduled for it.
    QVERIFY(provider.isNull());
}

OBK_REGISTER_TEST(GPSRtkTest);
#include "GPSRtkTest.moc"
