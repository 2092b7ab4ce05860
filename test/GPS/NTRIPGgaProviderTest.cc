/*
 * Checks which position the GGA provider sends to the caster and when, with a manual clock in
 * place of real waiting. Each test chooses a source and an interval, starts the provider on a
 * recording transport and advances the clock to just before and onto a tick. Sources are either
 * lookups the test installs, which also count how often they are asked, or the built-in ones,
 * which read the base station's facts and the ground station's position. The latter two are shared
 * by the process, so cleanup() takes their positions away again.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "GPS/GPSManager.h"
#include "GPS/GPSRTKFactGroup.h"
#include "GPS/GPSRtk.h"
#include "GPS/NTRIP/NTRIPGgaProvider.h"
#include "GPS/NTRIP/NTRIPTransport.h"
#include "PositionManager/OBKPositionManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Keeps what the provider hands over instead of writing to a caster.
class GgaRecordingTransport : public NTRIPTransport
{
public:
    using NTRIPTransport::NTRIPTransport;
    QList<QByteArray> sent;
    void start() override {}
    void stop() override {}
    void sendNMEA(const QByteArray &sentence) override { sent.append(sentence); }
    void setWhitelist(const QList<int> &) override {}
};

// Which position goes to the caster, and when: the fast start, the interval and the source shown.
class NTRIPGgaProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fastStartThenConfiguredInterval();
    void intervalChangeDuringFastStartWaits();
    void autoTakesFirstSourceWithPosition();
    void builtInBaseAndGroundStation();
    void restartClearsShownSourceOnlyWhenSet();
    void deletedTransportSendsNothing();

private:
    void select(int source);
    void interval(uint seconds);

    // The scope holds a plain pointer to the clock, so the clock is declared first and destroyed
    // last.
    std::unique_ptr<OBKManualClock> _clock;
    std::unique_ptr<OBKClockScope> _scope;
    std::unique_ptr<NTRIPGgaProvider> _provider;
    std::unique_ptr<GgaRecordingTransport> _transport;
    Fact _sourceFact{0, QStringLiteral("ntripGgaPositionSource"), FactMetaData::valueTypeUint8};
    Fact _intervalFact{0, QStringLiteral("ntripGgaIntervalSec"), FactMetaData::valueTypeUint32};
};

void NTRIPGgaProviderTest::init()
{
    _clock = std::make_unique<OBKManualClock>();
    // Installed before the provider is built, so that its ticks follow the manual clock and happen
    // only inside advance().
    _scope = std::make_unique<OBKClockScope>(_clock.get());
    _provider = std::make_unique<NTRIPGgaProvider>();
    _transport = std::make_unique<GgaRecordingTransport>();
    // The starting point of each test: the first source with a position, every 5 s. Tests that
    // need something else call the helpers again.
    select(NTRIPGgaProvider::Auto);
    interval(5);
}

void NTRIPGgaProviderTest::cleanup()
{
    // Taken down against the order of creation: the provider before the transport it sends to, and
    // the scope before the clock it points to.
    _provider.reset();
    _transport.reset();
    _scope.reset();
    _clock.reset();
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate());
    GPSRTKFactGroup *base = GPSManager::instance()->gpsRtk()->gpsRtkFactGroup();
    // Enough to silence the base station as a source: its coordinates stay in the facts, but
    // without the valid flag they give no position.
    base->valid()->setRawValue(false);
}

void NTRIPGgaProviderTest::select(int source)
{
    // The fact belongs to the test, not to the application's settings, so the provider's handler
    // is called directly with it. The value has to be set first, because the handler gets only the
    // fact.
    _sourceFact.setRawValue(source);
    _provider->_onPositionSourceChanged(&_sourceFact);
}

void NTRIPGgaProviderTest::interval(uint seconds)
{
    _intervalFact.setRawValue(seconds);
    _provider->_onIntervalChanged(&_intervalFact);
}

void NTRIPGgaProviderTest::fastStartThenConfiguredInterval()
{
    // The vehicle's GPS chosen, with no position ever: five ticks a second apart, then the interval.
    int asked = 0;
    _provider->setProvider(NTRIPGgaProvider::VehicleGPS, [&] {
        ++asked;
        return NTRIPGgaProvider::PositionResult{};
    });
    select(NTRIPGgaProvider::VehicleGPS);
    interval(7);
    _provider->start(_transport.get());
    // start() asks at once, without waiting for a tick. The four seconds that follow bring the
    // count to five, asked at 0, 1, 2, 3 and 4 s; the sixth comes at 4 + 7 = 11 s.
    QCOMPARE(asked, 1);
    _clock->advance(4000);
    QCOMPARE(asked, 5);
    _clock->advance(6999);
    QCOMPARE(asked, 5);
    _clock->advance(1);
    QCOMPARE(asked, 6);
    QVERIFY(_transport->sent.isEmpty());
    QVERIFY(_provider->currentSource().isEmpty());

    // In the normal phase a new interval holds at once; 0 means 5 s.
    interval(0);
    // The interval was changed at 11 s, right on a tick, so the next one is due at 16 s.
    _clock->advance(4999);
    QCOMPARE(asked, 6);
    _clock->advance(1);
    QCOMPARE(asked, 7);
    _provider->stop();
    _clock->advance(60000);
    QCOMPARE(asked, 7);
}

void NTRIPGgaProviderTest::intervalChangeDuringFastStartWaits()
{
    bool have = false;
    _provider->setProvider(NTRIPGgaProvider::VehicleGPS, [&] {
        return have ? NTRIPGgaProvider::PositionResult{QGeoCoordinate(47.5, 8.25), QStringLiteral("Vehicle GPS")}
                    : NTRIPGgaProvider::PositionResult{};
    });
    select(NTRIPGgaProvider::VehicleGPS);
    _provider->start(_transport.get());
    interval(10);
    // Still a tick a second until the first sentence goes out.
    _clock->advance(1000);
    QCOMPARE(_transport->sent.size(), 0);
    have = true;
    // The position is found on the tick at 2 s. That first sentence ends the fast start early, and
    // the interval of 10 s set before now applies: the next one goes out at 12 s.
    _clock->advance(1000);
    QCOMPARE(_transport->sent.size(), 1);
    _clock->advance(9999);
    QCOMPARE(_transport->sent.size(), 1);
    _clock->advance(1);
    QCOMPARE(_transport->sent.size(), 2);
    // The position has no altitude: sent as 0.0.
    QVERIFY2(_transport->sent.at(0).contains(",4730.0000,N,00815.0000,E,1,12,1.0,0.0,M,0.0,M,,*"),
             _transport->sent.at(0).constData());
}

void NTRIPGgaProviderTest::autoTakesFirstSourceWithPosition()
{
    QGeoCoordinate vehicle;
    QStringList asked;
    const auto source = [&](int number, const QString &name, const QGeoCoordinate *position) {
        // The name is copied, as the lookup outlives this call, while the position is held by
        // pointer: changing the vehicle's coordinate later changes what the installed lookup
        // returns.
        _provider->setProvider(number, [&asked, name, position] {
            asked.append(name);
            return position->isValid() ? NTRIPGgaProvider::PositionResult{*position, name}
                                       : NTRIPGgaProvider::PositionResult{};
        });
    };
    const QGeoCoordinate none;
    const QGeoCoordinate ground(-33.8568, -151.2153, 12);
    source(NTRIPGgaProvider::VehicleGPS, QStringLiteral("Vehicle GPS"), &vehicle);
    source(NTRIPGgaProvider::VehicleEKF, QStringLiteral("Vehicle EKF"), &none);
    source(NTRIPGgaProvider::RTKBase, QStringLiteral("RTK Base"), &none);
    source(NTRIPGgaProvider::GCSPosition, QStringLiteral("GCS Position"), &ground);
    QSignalSpy changed(_provider.get(), &NTRIPGgaProvider::sourceChanged);

    _provider->start(_transport.get());
    // Auto asks in this order and stops at the first position, so all four are asked only because
    // the ground station is the last.
    QCOMPARE(asked, (QStringList{"Vehicle GPS", "Vehicle EKF", "RTK Base", "GCS Position"}));
    QCOMPARE(_transport->sent.size(), 1);
    // GGA writes degrees and minutes together: 0.8568 x 60 = 51.4080 makes 33.8568 into 3351.4080,
    // and the negative sign becomes S or W. The match starts after the time and ends before the
    // checksum, as neither is fixed here.
    QVERIFY(_transport->sent.at(0).contains(",3351.4080,S,15112.9180,W,1,12,1.0,12.0,M,"));
    _clock->advance(5000);
    QCOMPARE(_transport->sent.size(), 2);
    // Two sentences from the same source announce it once.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("GCS Position"));

    // A vehicle with a position comes first from the next tick on; later sources are not asked.
    vehicle = QGeoCoordinate(47.5, 8.25, 500);
    asked.clear();
    _clock->advance(5000);
    QCOMPARE(asked, QStringList{"Vehicle GPS"});
    QVERIFY(_transport->sent.last().contains(",4730.0000,N,00815.0000,E,1,12,1.0,500.0,M,"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(_provider->currentSource(), QStringLiteral("Vehicle GPS"));

    // A source number without an entry never has a position.
    select(5);
    _clock->advance(5000);
    // Still the three sentences from before. A tick without a position sends nothing and leaves
    // the last source on show.
    QCOMPARE(_transport->sent.size(), 3);
    QCOMPARE(_provider->currentSource(), QStringLiteral("Vehicle GPS"));
}

void NTRIPGgaProviderTest::builtInBaseAndGroundStation()
{
    GPSRTKFactGroup *base = GPSManager::instance()->gpsRtk()->gpsRtkFactGroup();
    base->currentLatitude()->setRawValue(47.5);
    base->currentLongitude()->setRawValue(8.25);
    base->currentAltitude()->setRawValue(432.5);
    select(NTRIPGgaProvider::RTKBase);
    _provider->start(_transport.get());
    // A survey-in not yet valid gives no position.
    QVERIFY(_transport->sent.isEmpty());
    base->valid()->setRawValue(true);
    // One second is enough: nothing has been sent yet, so the fast start is still running. After
    // this sentence the ticks are 5 s apart.
    _clock->advance(1000);
    QCOMPARE(_transport->sent.size(), 1);
    QVERIFY(_transport->sent.at(0).contains(",4730.0000,N,00815.0000,E,1,12,1.0,432.5,M,"));
    QCOMPARE(_provider->currentSource(), QStringLiteral("RTK Base"));

    // The ground station at null island is no position; just off it is.
    select(NTRIPGgaProvider::GCSPosition);
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate(0, 0, 10));
    _clock->advance(5000);
    QCOMPARE(_transport->sent.size(), 1);
    // Only latitude and longitude both at zero count as no position; a point on the equator is
    // sent.
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate(0, 8, 10));
    _clock->advance(5000);
    QCOMPARE(_transport->sent.size(), 2);
    QVERIFY(_transport->sent.at(1).contains(",0000.0000,N,00800.0000,E,"));
    QCOMPARE(_provider->currentSource(), QStringLiteral("GCS Position"));
}

void NTRIPGgaProviderTest::restartClearsShownSourceOnlyWhenSet()
{
    bool have = false;
    _provider->setProvider(NTRIPGgaProvider::VehicleEKF, [&] {
        return have ? NTRIPGgaProvider::PositionResult{QGeoCoordinate(1, 2), QStringLiteral("Vehicle EKF")}
                    : NTRIPGgaProvider::PositionResult{};
    });
    select(NTRIPGgaProvider::VehicleEKF);
    QSignalSpy changed(_provider.get(), &NTRIPGgaProvider::sourceChanged);
    _provider->start(_transport.get());
    _provider->stop();
    _provider->start(_transport.get());
    // No source was ever shown, so neither the stop nor the second start has anything to clear or
    // announce.
    QCOMPARE(changed.size(), 0);
    have = true;
    _clock->advance(1000);
    QCOMPARE(changed.size(), 1);
    // Now a source is shown, and stopping clears it: the second signal carries an empty name.
    _provider->stop();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toString(), QString());
}

void NTRIPGgaProviderTest::deletedTransportSendsNothing()
{
    int asked = 0;
    _provider->setProvider(NTRIPGgaProvider::VehicleGPS, [&] {
        ++asked;
        return NTRIPGgaProvider::PositionResult{QGeoCoordinate(1, 2), QStringLiteral("Vehicle GPS")};
    });
    _provider->start(_transport.get());
    QCOMPARE(asked, 1);
    _transport.reset();
    // Time for four ticks at 5 s. With the transport gone the source is not even asked.
    _clock->advance(20000);
    QCOMPARE(asked, 1);
}

OBK_REGISTER_TEST(NTRIPGgaProviderTest);
#include "NTRIPGgaProviderTest.moc"
