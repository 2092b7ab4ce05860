/*
 * Drives the one shared position manager with made-up updates and checks what it publishes of
 * position, altitude, accuracy and heading. Updates come by two routes: built in memory and fed
 * straight to a scripted source, or written as NMEA text into one end of a pseudo-terminal while
 * the manager reads the other end through a serial port. Because the manager outlives each case,
 * init() puts a fresh scripted source in place and cleanup() takes every source away before it is
 * destroyed. Signal spies are created after a source is in place, so they count only what the case
 * itself causes.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedPositionSource.h"

#include "PositionManager/OBKPositionManager.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {
// An upper bound, not a delay: the waiting macros return as soon as their condition holds.
constexpr int kWaitMs = 10000;

// An attribute left out of the list is absent from the update, which the manager treats
// differently from a value of zero.
QGeoPositionInfo update(double latitude, double longitude, double altitude,
                        const QList<std::pair<QGeoPositionInfo::Attribute, double>> &attributes)
{
    QGeoPositionInfo info(QGeoCoordinate(latitude, longitude, altitude), QDateTime::currentDateTimeUtc());
    for (const auto &[attribute, value] : attributes) {
        info.setAttribute(attribute, value);
    }
    return info;
}
}

// The ground station's position: which updates it publishes (accuracy limits, the 0°/0° guard,
// heading), what a switch of source clears, and fixes from an NMEA receiver on a pseudo-terminal.
class OBKPositionManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, and runs the test functions in the
    // order they are declared here.
    void init();
    void cleanup();
    void publishRules_data();
    void publishRules();
    void switchingSources();
    void fixFromNmea_data();
    void fixFromNmea();
    void fixClearsError();
    // Last: the plug-in source's flag stays for the rest of the run.
    void heading_data();
    void heading();

private:
    void startPty();
    void send(const QByteArray &sentences);

    // Has the manager as its QObject parent, yet cleanup() deletes it by hand so that sources do
    // not pile up from case to case.
    ScriptedPositionSource *_source = nullptr;
    // Holds the names of both pseudo-terminal ends, so it has to outlive _port and _receiver.
    std::unique_ptr<QTemporaryDir> _dir;
    // One process object serves all cases; it must have ended before startPty() can start it
    // again.
    QProcess _socat;
    std::unique_ptr<QSerialPort> _port;
    std::unique_ptr<QFile> _receiver;
};

void OBKPositionManagerTest::init()
{
    // Each case starts on a fresh source; the switch clears what the last case published.
    OBKPositionManager *positions = OBKPositionManager::instance();
    _source = new ScriptedPositionSource(200, positions);
    positions->setSimulatedSource(_source);
    positions->setPositionSource(OBKPositionManager::Simulated);
    QVERIFY(_source->running);
    QVERIFY(!positions->gcsPosition().isValid());
}

void OBKPositionManagerTest::cleanup()
{
    // Switching to no source clears what was published.
    OBKPositionManager *positions = OBKPositionManager::instance();
    // The manager has to let go of the scripted source and of the NMEA device before the lines
    // below destroy them.
    positions->setSimulatedSource(nullptr);
    positions->setPositionSource(OBKPositionManager::Simulated);
    positions->setGcsPosition(QGeoCoordinate());
    positions->setNmeaSourceDevice(nullptr);
    // Deleting a child also takes it off its parent's list, so the manager does not delete it a
    // second time.
    delete _source;
    _source = nullptr;
    _receiver.reset();
    _port.reset();
    // A QProcess that is still running refuses a new start, so the wait matters as much as the
    // kill.
    if (_socat.state() != QProcess::NotRunning) {
        _socat.kill();
        (void) _socat.waitForFinished(kWaitMs);
    }
    _dir.reset();
}

// Leaves _port open for reading on the station's end and _receiver open for writing on the other,
// so that bytes passed to send() arrive at _port as from a real serial receiver.
void OBKPositionManagerTest::startPty()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    const QString gcsEnd = _dir->filePath(QStringLiteral("gcs"));
    const QString receiverEnd = _dir->filePath(QStringLiteral("receiver"));
    QString error;
    // The pair must exist before either end is opened by name.
    QVERIFY2(OBKTest::startPtyPair(_socat, gcsEnd, receiverEnd, &error), qPrintable(error));
    _port = std::make_unique<QSerialPort>(gcsEnd);
    QVERIFY(_port->open(QIODevice::ReadOnly));
    _receiver = std::make_unique<QFile>(receiverEnd);
    // Unbuffered, so that a sentence goes out with the write itself and needs no flush.
    QVERIFY(_receiver->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
}

void OBKPositionManagerTest::send(const QByteArray &sentences)
{
    // A short write fails here at once instead of showing up later as a wait that runs out.
    QCOMPARE(_receiver->write(sentences), sentences.size());
}

void OBKPositionManagerTest::publishRules_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("horizontalAccuracy"); // NaN: none
    QTest::addColumn<double>("verticalAccuracy");
    QTest::addColumn<bool>("takesHorizontal");
    QTest::addColumn<bool>("takesAltitude");
    // Infinity stands for no accuracy published, the value the manager holds after a switch of
    // source.
    QTest::addColumn<double>("publishedAccuracy");

    const double none = qQNaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limit includes 100 m itself. Above it the accuracy is still published, so 150 m is
    // reported while the position stays empty.
    QTest::newRow("100 m taken") << 47.5 << 8.5 << 100.0 << none << true << false << 100.0;
    QTest::newRow("150 m published, not taken") << 47.5 << 8.5 << 150.0 << none << false << false << 150.0;
    // Only the 0°/0° square is refused, not every fix within 0.001° of the equator or the prime
    // meridian: a station at Greenwich or on the equator is a real place, not a receiver's empty default.
    QTest::newRow("near the prime meridian, far north: taken") << 51.4779 << -0.0005 << 5.0 << none << true << false << 5.0;
    QTest::newRow("near the equator, far east: taken") << 0.0005 << 8.0 << 5.0 << none << true << false << 5.0;
    // Both values lie within 0.001° of zero, so even the accuracy of 5 m, good enough by itself,
    // is not published.
    QTest::newRow("both near zero: nothing") << 0.0005 << -0.0009 << 5.0 << none << false << false << inf;
    // Altitude is judged apart from latitude and longitude: here 512 m is taken while the other
    // two stay unset.
    QTest::newRow("no horizontal accuracy, vertical 5 m") << 47.5 << 8.5 << none << 5.0 << false << true << inf;
    // 10 m of vertical accuracy still passes and 10.5 m does not; the horizontal part is taken
    // either way.
    QTest::newRow("both accurate") << 47.5 << 8.5 << 3.0 << 10.0 << true << true << 3.0;
    QTest::newRow("vertical 10.5 m") << 47.5 << 8.5 << 3.0 << 10.5 << true << false << 3.0;
}

void OBKPositionManagerTest::publishRules()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, horizontalAccuracy);
    QFETCH(double, verticalAccuracy);
    QFETCH(bool, takesHorizontal);
    QFETCH(bool, takesAltitude);
    QFETCH(double, publishedAccuracy);

    OBKPositionManager *positions = OBKPositionManager::instance();
    QSignalSpy accuracy(positions, &OBKPositionManager::gcsPositionHorizontalAccuracyChanged);
    QSignalSpy updates(positions, &OBKPositionManager::positionInfoUpdated);
    QList<std::pair<QGeoPositionInfo::Attribute, double>> attributes;
    // NaN compares unequal even to itself, so the test for "none" needs qIsNaN; the attribute is
    // then left out altogether.
    if (!qIsNaN(horizontalAccuracy)) {
        attributes.append({QGeoPositionInfo::HorizontalAccuracy, horizontalAccuracy});
    }
    if (!qIsNaN(verticalAccuracy)) {
        attributes.append({QGeoPositionInfo::VerticalAccuracy, verticalAccuracy});
    }
    const QGeoPositionInfo info = update(latitude, longitude, 512.0, attributes);
    _source->feed(info);

    // Every update reaches the listeners and the last update, published or not.
    QCOMPARE(updates.size(), 1);
    QCOMPARE(positions->geoPositionInfo(), info);
    const QGeoCoordinate position = positions->gcsPosition();
    // An unset coordinate holds NaN, which equals nothing, so one comparison covers both outcomes:
    // equal when taken, unequal when refused.
    QCOMPARE(position.latitude() == latitude, takesHorizontal);
    QCOMPARE(position.longitude() == longitude, takesHorizontal);
    QCOMPARE(position.altitude() == 512.0, takesAltitude);
    // QCOMPARE accepts two infinities of the same sign as equal, so the rows without a published
    // accuracy need no branch.
    QCOMPARE(positions->gcsPositionHorizontalAccuracy(), publishedAccuracy);
    // The accuracy is already infinite after init(), so a row that leaves it so must not emit a
    // change.
    QCOMPARE(accuracy.size(), std::isinf(publishedAccuracy) ? 0 : 1);
}

void OBKPositionManagerTest::heading_data()
{
    QTest::addColumn<bool>("pluginSource");
    QTest::addColumn<double>("directionAccuracy"); // NaN: none
    QTest::addColumn<bool>("taken");

    // The plug-in flag stays once set, so the rows without it come first.
    QTest::newRow("within 30 degrees") << false << 30.0 << true;
    // The limit includes 30 degrees, so 31 is the first whole degree refused.
    QTest::newRow("31 degrees") << false << 31.0 << false;
    QTest::newRow("no accuracy, system source") << false << qQNaN() << false;
    // The same update as in the row above, with the opposite result: only a plug-in source is
    // believed without a stated accuracy.
    QTest::newRow("no accuracy, plug-in source") << true << qQNaN() << true;
}

void OBKPositionManagerTest::heading()
{
    QFETCH(bool, pluginSource);
    QFETCH(double, directionAccuracy);
    QFETCH(bool, taken);

    OBKPositionManager *positions = OBKPositionManager::instance();
    ScriptedPositionSource *source = _source;
    if (pluginSource) {
        // The factory is in place only for this one setup call and is emptied right after it, so
        // that a later setup does not create another plug-in source.
        OBKPositionManager::setPluginSourceFactory([](QObject *parent) { return new ScriptedPositionSource(200, parent); });
        positions->_setupPositionSources();
        OBKPositionManager::setPluginSourceFactory({});
        // The cast holds because the factory above makes nothing but this type; the check below
        // makes sure that the manager really moved on from _source.
        source = static_cast<ScriptedPositionSource *>(positions->currentSource());
        QVERIFY(source && source != _source && source->running);
        // The source's own minimum interval.
        QCOMPARE(source->updateInterval(), 200);
    }
    // Created after the plug-in setup, so that a heading change caused by the switch is not
    // counted.
    QSignalSpy headings(positions, &OBKPositionManager::gcsHeadingChanged);
    QList<std::pair<QGeoPositionInfo::Attribute, double>> attributes{{QGeoPositionInfo::Direction, 123.0}};
    if (!qIsNaN(directionAccuracy)) {
        attributes.append({QGeoPositionInfo::DirectionAccuracy, directionAccuracy});
    }
    // The update has no horizontal accuracy, so its position is not taken; the heading is judged
    // by its own rule.
    source->feed(update(47.5, 8.5, 500.0, attributes));
    QCOMPARE(positions->gcsHeading() == 123.0, taken);
    QCOMPARE(headings.size(), taken ? 1 : 0);
}

void OBKPositionManagerTest::switchingSources()
{
    OBKPositionManager *positions = OBKPositionManager::instance();
    // Both accuracies are well inside the limits, so there is a position, a heading and an
    // accuracy for the switch to clear.
    _source->feed(update(47.5, 8.5, 500.0,
                         {{QGeoPositionInfo::HorizontalAccuracy, 2.0}, {QGeoPositionInfo::Direction, 90.0},
                          {QGeoPositionInfo::DirectionAccuracy, 1.0}}));
    QVERIFY(positions->gcsPosition().isValid());
    QCOMPARE(positions->gcsHeading(), 90.0);

    // A receiver handed over replaces the source and clears what the old one published.
    QSignalSpy updates(positions, &OBKPositionManager::positionInfoUpdated);
    QSignalSpy headings(positions, &OBKPositionManager::gcsHeadingChanged);
    QSignalSpy accuracy(positions, &OBKPositionManager::gcsPositionHorizontalAccuracyChanged);
    QBuffer first;
    // The buffer is empty, so no fix can come from it and blur what the switch itself does.
    QVERIFY(first.open(QIODevice::ReadOnly));
    positions->setNmeaSourceDevice(&first);
    QVERIFY(!_source->running);
    QVERIFY(positions->currentSource() && positions->currentSource() != _source);
    QVERIFY(!positions->gcsPosition().isValid());
    QVERIFY(qIsNaN(positions->gcsHeading()));
    QVERIFY(std::isinf(positions->gcsPositionHorizontalAccuracy()));
    // Listeners hear of the switch through exactly one update, and that one is invalid.
    QCOMPARE(updates.size(), 1);
    QVERIFY(!updates.first().at(0).value<QGeoPositionInfo>().isValid());
    QCOMPARE(headings.size(), 1);
    QCOMPARE(accuracy.size(), 1);

    // A second receiver keeps what the first one published.
    positions->setGcsPosition(QGeoCoordinate(47.5, 8.5));
    QBuffer second;
    QVERIFY(second.open(QIODevice::ReadOnly));
    positions->setNmeaSourceDevice(&second);
    QCOMPARE(positions->gcsPosition(), QGeoCoordinate(47.5, 8.5));
    // The counts are still those of the first switch: going from one receiver to another announces
    // nothing.
    QCOMPARE(updates.size(), 1);
    QCOMPARE(headings.size(), 1);
}

void OBKPositionManagerTest::fixFromNmea_data()
{
    QTest::addColumn<QByteArray>("sentences");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<double>("altitude");

    // RMC is needed for its date field, 060524; GGA carries only the time of day. Together they
    // give the 6 May 2024, 10:11:12 UTC that fixFromNmea() expects.
    const QByteArray rmc = OBKTest::nmeaSentence("GPRMC,101112.00,A,4807.038,N,01131.000,E,0.0,84.4,060524,,,A");
    // HDOP 1.0 at 5.1 m of range error: 10.2 m. 14.8 gives 150.96 m.
    const QByteArray gga = OBKTest::nmeaSentence("GPGGA,101112.00,4807.038,N,01131.000,E,1,08,1.0,545.4,M,46.9,M,,");
    // With 14.8 the accuracy is 2 × 5.1 × 14.8 = 150.96 m, past the 100 m limit of publishRules().
    const QByteArray poorGga = OBKTest::nmeaSentence("GPGGA,101112.00,4807.038,N,01131.000,E,1,04,14.8,545.4,M,46.9,M,,");
    // The altitude is expected to stay NaN although GGA gives 545.4 m, because no sentence here
    // states a vertical accuracy.
    QTest::newRow("HDOP 1.0 taken") << gga + rmc << true << 10.2 << qQNaN();
    QTest::newRow("150 m not taken") << poorGga + rmc << false << 150.96 << qQNaN();
}

void OBKPositionManagerTest::fixFromNmea()
{
    QFETCH(QByteArray, sentences);
    QFETCH(bool, taken);
    QFETCH(double, accuracy);
    QFETCH(double, altitude);
    startPty();
    OBKPositionManager *positions = OBKPositionManager::instance();
    positions->setNmeaSourceDevice(_port.get());
    QSignalSpy fixes(positions, &OBKPositionManager::positionInfoUpdated);
    QSignalSpy accuracies(positions, &OBKPositionManager::gcsPositionHorizontalAccuracyChanged);
    // The source reports a time-out whenever its interval passes without a sentence; each fix
    // clears it.
    QList<QGeoPositionInfoSource::Error> errorAtFix;
    const QMetaObject::Connection watch = connect(positions, &OBKPositionManager::positionInfoUpdated, this,
                                                  [&] { errorAtFix.append(positions->gcsPositioningError()); });
    // The lambda writes to a local list, while the connection's context object outlives this
    // function. A failed check returns early, so the guard cuts the connection on every way out.
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });

    send(sentences);
    // The accuracy is published even for a fix that is refused, so this one wait serves both rows.
    QTRY_VERIFY_WITH_TIMEOUT(!accuracies.isEmpty(), kWaitMs);
    // Compared in whole centimetres, 15096 for 150.96 m, to stay clear of floating-point noise.
    QCOMPARE(qRound(positions->gcsPositionHorizontalAccuracy() * 100), qRound(accuracy * 100));
    const QGeoPositionInfo fix = positions->geoPositionInfo();
    QVERIFY(fix.isValid());
    QCOMPARE(fixes.last().at(0).value<QGeoPositionInfo>(), fix);
    QCOMPARE(fix.timestamp().toUTC(), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12), Qt::UTC));
    const QGeoCoordinate position = positions->gcsPosition();
    QCOMPARE(position.isValid(), taken);
    if (taken) {
        // NMEA packs degrees and minutes together: 4807.038 is 48 + 7.038 / 60 = 48.1173, and
        // 01131.000 is 11 + 31 / 60 = 11.5167.
        QCOMPARE(qRound(position.latitude() * 1e4), 481173);
        QCOMPARE(qRound(position.longitude() * 1e4), 115167);
        QCOMPARE(qIsNaN(position.altitude()), qIsNaN(altitude));
    }
    QCOMPARE(errorAtFix.last(), QGeoPositionInfoSource::NoError);
    // RMC's course comes without an accuracy: not the station's heading.
    QVERIFY(qIsNaN(positions->gcsHeading()));
}

void OBKPositionManagerTest::fixClearsError()
{
    startPty();
    OBKPositionManager *positions = OBKPositionManager::instance();
    // A receiver that cannot be opened is an error of the source.
    QSerialPort missing(_dir->filePath(QStringLiteral("no-such-port")));
    positions->setNmeaSourceDevice(&missing);
    // Waits for the error first; otherwise the check at the end would pass without anything having
    // been cleared.
    QTRY_VERIFY_WITH_TIMEOUT(positions->gcsPositioningError() != QGeoPositionInfoSource::NoError, kWaitMs);

    QList<QGeoPositionInfoSource::Error> errorAtFix;
    const QMetaObject::Connection watch =
        connect(positions, &OBKPositionManager::positionInfoUpdated, this, [&](const QGeoPositionInfo &update) {
            // A switch of source can send an invalid update, as switchingSources() shows; only a
            // real fix is expected to have cleared the error.
            if (update.isValid()) {
                errorAtFix.append(positions->gcsPositioningError());
            }
        });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    positions->setNmeaSourceDevice(_port.get());
    // RMC alone gives no HDOP and so no position to publish, but a valid update is all this case
    // needs.
    send(OBKTest::nmeaSentence("GPRMC,101113.00,A,4807.038,N,01131.000,E,0.0,0.0,060524,,,A"));
    QTRY_VERIFY_WITH_TIMEOUT(!errorAtFix.isEmpty(), kWaitMs);
    // The first fix must already find the error gone: it is cleared before listeners are told, not
    // after.
    QCOMPARE(errorAtFix.first(), QGeoPositionInfoSource::NoError);
}

OBK_REGISTER_TEST(OBKPositionManagerTest);
#include "OBKPositionManagerTest.moc"
