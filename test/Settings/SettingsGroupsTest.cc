/*
 * Checks the settings groups in two ways: by walking the Qt properties of the settings manager,
 * and by tables whose rows name a group and a property as text for _fact to resolve. Before each
 * test function and each table row, init empties the settings file and restarts the manager, so
 * values start from their defaults. Cases about stored values write them to the file afterwards
 * and then restart the manager again, or construct JoystickSettings directly. Expected names,
 * texts and numbers are literals here, so a deliberate change to a setting's metadata has to be
 * repeated in these tables.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/JoystickSettings.h"
#include "Settings/SettingsTestHelpers.h"

#include "common/OBKTestMain.h"

#include <QtCore/QMetaProperty>
#include <QtTest/QTest>

// Every group the settings manager owns, read on a fresh settings file: each key
// resolves in its group's metadata with a label, help text and the default of the
// tables; limits refuse out-of-range input; and values hand-edited into the file
// outside a key's choices or limits are replaced before anyone uses them.
class SettingsGroupsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyKeyStartsAtItsDefault();
    void defaultsOfTheTables_data();
    void defaultsOfTheTables();
    void quotedHelpTexts_data();
    void quotedHelpTexts();
    void limitsRefuseInput_data();
    void limitsRefuseInput();
    void restartRequiredKeys();
    void handEditedValuesBoundsChecked_data();
    void handEditedValuesBoundsChecked();
    void joysticksKeepTheirOwnValues();
    void joystickOptionTexts_data();
    void joystickOptionTexts();

private:
    static Fact *_fact(const QByteArray &group, const QByteArray &name);
};

void SettingsGroupsTest::initTestCase()
{
    // Comes before init and the cases, since their plain QSettings() objects have to reach the
    // same file as the settings under test.
    SettingsTestHelpers::useIniSettingsFile();
}

// Qt Test calls this again for each row of a data-driven test, so a value stored by one row does
// not reach the next. The file is cleared before the restart; the other way round, the new manager
// could still pick up old values.
void SettingsGroupsTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

// Two property reads by name: first the group on the manager, then the Fact on the group. A
// pointer to a class derived from QObject converts to QObject *, so the group's own class need not
// be known here. The result is null for an unknown group, an unknown property or a property that
// holds something other than a Fact.
Fact *SettingsGroupsTest::_fact(const QByteArray &group, const QByteArray &name)
{
    QObject *settingsGroup = SettingsManager::instance()->property(group.constData()).value<QObject *>();
    return settingsGroup ? settingsGroup->property(name.constData()).value<Fact *>() : nullptr;
}

// Finds the keys by reflection, so a newly declared setting is checked without being listed here.
// Secrets are left out altogether; a computed key is still checked for its name, texts and the
// presence of a default, and is excused only from starting at that default.
void SettingsGroupsTest::everyKeyStartsAtItsDefault()
{
    // Secrets wait for the credential store: their tests start one of their own.
    const QStringList secrets = {"tiandituToken", "mapboxToken", "esriToken", "vworldToken", "openaipToken", "linzKey",
                                 "ntripPassword"};
    // Set at start-up from the documents folder.
    const QStringList computed = {"savePath"};

    const QMetaObject *managerMeta = SettingsManager::instance()->metaObject();
    int groups = 0;
    int keys = 0;
    // Starting at propertyOffset() leaves out inherited properties such as objectName. What
    // remains must be groups: a property of the manager that does not yield a QObject fails the
    // check below.
    for (int i = managerMeta->propertyOffset(); i < managerMeta->propertyCount(); ++i) {
        QObject *group = managerMeta->property(i).read(SettingsManager::instance()).value<QObject *>();
        QVERIFY2(group, managerMeta->property(i).name());
        ++groups;
        const QMetaObject *groupMeta = group->metaObject();
        // Again only what the group's own class declares; properties of its base classes are not
        // visited.
        for (int j = groupMeta->propertyOffset(); j < groupMeta->propertyCount(); ++j) {
            const QMetaProperty property = groupMeta->property(j);
            const QString name = QString::fromLatin1(property.name());
            // Properties of other types are passed over, as a group may expose more than Facts.
            // Secrets are matched by property name alone, whichever group holds them.
            if (property.metaType() != QMetaType::fromType<Fact *>() || secrets.contains(name)) {
                continue;
            }
            const Fact *fact = property.read(group).value<Fact *>();
            // Names the key in failure messages, for example appSettings.uiScalePercent; without
            // it a failure inside this double loop would not tell which setting is meant.
            const QString where = QString::fromLatin1(managerMeta->property(i).name()) + QLatin1Char('.') + name;
            QVERIFY2(fact, qPrintable(where));
            // The C++ property and the key in the metadata must have the same name, so renaming
            // one means renaming the other.
            QCOMPARE(fact->name(), name);
            QVERIFY2(!fact->label().isEmpty(), qPrintable(where));
            QVERIFY2(!fact->shortDescription().isEmpty(), qPrintable(where));
            // Asked before the default is read below, and asked of computed keys as well.
            QVERIFY2(fact->defaultValueAvailable(), qPrintable(where));
            if (!computed.contains(name)) {
                QVERIFY2(fact->rawValue() == fact->rawDefaultValue(), qPrintable(where));
            }
            ++keys;
        }
    }
    // Guards against a walk that passes because it visited next to nothing. The number of groups
    // is exact, so adding or removing a group means changing it here; the keys have just a lower
    // bound, so new ones do not disturb the test.
    QCOMPARE(groups, 26);
    QVERIFY(keys > 200);
}

// A sample of defaults with their expected raw values. everyKeyStartsAtItsDefault compares a Fact
// with its own default and so cannot notice a wrong default in the metadata; these literals can.
void SettingsGroupsTest::defaultsOfTheTables_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("name");
    // Qt 6 compares QVariants of different numeric types by value, but text never equals a number.
    // The ADS-B port must therefore be the string 30003, while the UDP listen port must be the
    // number 14550.
    QTest::addColumn<QVariant>("value");

    // Resource folder put in front of the instrument panel's file name. The full path appears
    // again in handEditedValuesBoundsChecked_data as the fallback value, so the two must change
    // together.
    const QString widgets = QStringLiteral("qrc:/qml/Orbisk/FlightMap/Widgets/");
    QTest::newRow("firmware") << QByteArray("appSettings") << QByteArray("preferredFirmwareClass") << QVariant(3u);
    QTest::newRow("offline cruise speed") << QByteArray("appSettings") << QByteArray("offlineEditingCruiseSpeed")
                                          << QVariant(15.0);
    // The same 1 is expected in handEditedValuesBoundsChecked_data, where a stored 7 has to fall
    // back to it.
    QTest::newRow("colour scheme from the core plug-in") << QByteArray("appSettings") << QByteArray("indoorPalette")
                                                         << QVariant(1u);
    QTest::newRow("follow target") << QByteArray("appSettings") << QByteArray("followTarget") << QVariant(2u);
    QTest::newRow("ADS-B port is text") << QByteArray("adsbVehicleManagerSettings") << QByteArray("adsbServerPort")
                                        << QVariant(QStringLiteral("30003"));
    QTest::newRow("UDP listen port") << QByteArray("autoConnectSettings") << QByteArray("udpListenPort")
                                     << QVariant(14550u);
    QTest::newRow("NMEA port") << QByteArray("autoConnectSettings") << QByteArray("autoConnectNmeaPort")
                               << QVariant(QStringLiteral("Disabled"));
    QTest::newRow("system id") << QByteArray("mavlinkSettings") << QByteArray("gcsMavlinkSystemID") << QVariant(255u);
    QTest::newRow("forwarding host") << QByteArray("mavlinkSettings") << QByteArray("forwardMavlinkHostName")
                                     << QVariant(QStringLiteral("localhost:14445"));
    QTest::newRow("firmware to flash") << QByteArray("firmwareUpgradeSettings") << QByteArray("defaultFirmwareType")
                                       << QVariant(12u);
    QTest::newRow("map provider") << QByteArray("flightMapSettings") << QByteArray("mapProvider")
                                  << QVariant(QStringLiteral("Google"));
    QTest::newRow("PX4 multi-rotor hidden modes")
        << QByteArray("flightModeSettings") << QByteArray("px4HiddenFlightModesMultiRotor")
        << QVariant(QStringLiteral("Manual,Offboard,Rattitude,Precision Land"));
    QTest::newRow("ArduPilot VTOL hidden modes") << QByteArray("flightModeSettings")
                                                 << QByteArray("apmHiddenFlightModesVTOL") << QVariant(QString());
    QTest::newRow("instrument panel") << QByteArray("flyViewSettings") << QByteArray("instrumentQmlFile2")
                                      << QVariant(widgets + QStringLiteral("HorizontalCompassAttitude.qml"));
    QTest::newRow("guided maximum altitude") << QByteArray("flyViewSettings") << QByteArray("guidedMaximumAltitude")
                                             << QVariant(121.92);
    QTest::newRow("VTOL transition") << QByteArray("planViewSettings") << QByteArray("vtolTransitionDistance")
                                     << QVariant(300.0);
    QTest::newRow("tiles per download") << QByteArray("offlineMapsSettings") << QByteArray("maxTilesForDownload")
                                        << QVariant(100000u);
    QTest::newRow("battery display read from false") << QByteArray("batteryIndicatorSettings")
                                                     << QByteArray("valueDisplay") << QVariant(0u);
    QTest::newRow("threshold 1") << QByteArray("batteryIndicatorSettings") << QByteArray("threshold1") << QVariant(80u);
    QTest::newRow("gimbal dead zone") << QByteArray("gimbalControllerSettings") << QByteArray("onScreenControlDeadzone")
                                      << QVariant(5.0);
    QTest::newRow("UDP video") << QByteArray("videoSettings") << QByteArray("udpUrl")
                               << QVariant(QStringLiteral("0.0.0.0:5600"));
    QTest::newRow("record format") << QByteArray("videoSettings") << QByteArray("recordingFormat") << QVariant(2u);
    QTest::newRow("emergency text") << QByteArray("remoteIDSettings") << QByteArray("selfIDEmergency")
                                    << QVariant(QStringLiteral("Pilot Emergency Status"));
    // fromValue keeps the value a quint8; the plain constructor would turn it into an int, as
    // QVariant has none for this type. The NTRIP port below does the same for quint16.
    QTest::newRow("basic id type") << QByteArray("remoteIDSettings") << QByteArray("basicIDType")
                                   << QVariant::fromValue(quint8(2));
    QTest::newRow("CRSF rate") << QByteArray("sarvoSettings") << QByteArray("crsfTxRateHz") << QVariant(10.0);
    QTest::newRow("survey-in time") << QByteArray("rtkSettings") << QByteArray("surveyInMinObservationDuration")
                                    << QVariant(180u);
    QTest::newRow("NTRIP port") << QByteArray("ntripSettings") << QByteArray("ntripServerPort")
                                << QVariant::fromValue(quint16(2101));
    QTest::newRow("GGA interval") << QByteArray("ntripSettings") << QByteArray("ntripGgaIntervalSec") << QVariant(5u);
    QTest::newRow("RTCM input port") << QByteArray("ntripSettings") << QByteArray("rtcmUdpInputPort")
                                     << QVariant(13320u);
    QTest::newRow("disk cache") << QByteArray("mapsSettings") << QByteArray("maxCacheDiskSize") << QVariant(1024u);
    QTest::newRow("memory cache") << QByteArray("mapsSettings") << QByteArray("maxCacheMemorySize") << QVariant(128u);
    QTest::newRow("building level") << QByteArray("viewer3DSettings") << QByteArray("buildingLevelHeight")
                                    << QVariant(3.0);
    QTest::newRow("update check") << QByteArray("updateSettings") << QByteArray("updateCheckEnabled") << QVariant(true);
    QTest::newRow("extra 1 rate") << QByteArray("apmMavlinkStreamRateSettings") << QByteArray("streamRateExtra1")
                                  << QVariant(10);
    QTest::newRow("position rate") << QByteArray("apmMavlinkStreamRateSettings") << QByteArray("streamRatePosition")
                                   << QVariant(3);
}

void SettingsGroupsTest::defaultsOfTheTables()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);

    // Fetched after init has emptied the file, so nothing stored can stand in for the default.
    const Fact *fact = _fact(group, name);
    QVERIFY(fact);
    QCOMPARE(fact->rawValue(), value);
}

// Help texts that the pages of other areas show word for word.
void SettingsGroupsTest::quotedHelpTexts_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shortDescription");

    // The comparison is exact down to punctuation: the first two texts end in a full stop, the
    // third does not.
    QTest::newRow("mute") << QByteArray("appSettings") << QByteArray("audioMuted")
                          << QStringLiteral("Mutes all audio output without changing the volume level.");
    QTest::newRow("streams") << QByteArray("mavlinkSettings") << QByteArray("apmStartMavlinkStreams")
                             << QStringLiteral("Request ArduPilot to begin sending MAVLink telemetry streams on connect.");
    QTest::newRow("log time axis") << QByteArray("logViewerSettings") << QByteArray("xAxisShowLocalTime")
                                   << QStringLiteral("Show local time on the x-axis instead of elapsed time");
}

void SettingsGroupsTest::quotedHelpTexts()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, name);
    QFETCH(QString, shortDescription);

    const Fact *fact = _fact(group, name);
    QVERIFY(fact);
    QCOMPARE(fact->shortDescription(), shortDescription);
}

// Most rows sit one step outside a limit, where an off-by-one error would show. The few accepted
// rows matter as much: without them a validate() that refuses all input would pass.
void SettingsGroupsTest::limitsRefuseInput_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("name");
    // Text, because validate() is given what an operator would type, before any conversion to the
    // setting's type.
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");

    // 0 refused and 1 accepted together fix the lower limit at 1. On the other side 256 is
    // refused, while the default of 255 from defaultsOfTheTables_data has to stay usable.
    QTest::newRow("system id 0") << QByteArray("mavlinkSettings") << QByteArray("gcsMavlinkSystemID") << "0" << false;
    QTest::newRow("system id 256") << QByteArray("mavlinkSettings") << QByteArray("gcsMavlinkSystemID") << "256" << false;
    QTest::newRow("system id 1") << QByteArray("mavlinkSettings") << QByteArray("gcsMavlinkSystemID") << "1" << true;
    QTest::newRow("control timeout 2") << QByteArray("flyViewSettings") << QByteArray("requestControlTimeout") << "2"
                                       << false;
    QTest::newRow("control timeout 61") << QByteArray("flyViewSettings") << QByteArray("requestControlTimeout") << "61"
                                        << false;
    // Together with the refused 61 this fixes the upper limit at exactly 60 and shows that the
    // limit itself is allowed.
    QTest::newRow("control timeout 60") << QByteArray("flyViewSettings") << QByteArray("requestControlTimeout") << "60"
                                        << true;
    QTest::newRow("VTOL transition below 100 m") << QByteArray("planViewSettings")
                                                 << QByteArray("vtolTransitionDistance") << "99" << false;
    QTest::newRow("GGA interval 0") << QByteArray("ntripSettings") << QByteArray("ntripGgaIntervalSec") << "0" << false;
    QTest::newRow("GGA interval 61") << QByteArray("ntripSettings") << QByteArray("ntripGgaIntervalSec") << "61" << false;
    QTest::newRow("RTCM port 1023") << QByteArray("ntripSettings") << QByteArray("rtcmUdpInputPort") << "1023" << false;
    QTest::newRow("CRSF rate 51") << QByteArray("sarvoSettings") << QByteArray("crsfTxRateHz") << "51" << false;
    QTest::newRow("memory cache 0") << QByteArray("mapsSettings") << QByteArray("maxCacheMemorySize") << "0" << false;
    QTest::newRow("memory cache 1025") << QByteArray("mapsSettings") << QByteArray("maxCacheMemorySize") << "1025"
                                       << false;
    QTest::newRow("zoom 21") << QByteArray("offlineMapsSettings") << QByteArray("maxZoomLevelDownload") << "21" << false;
    QTest::newRow("jitter 2001 ms") << QByteArray("videoSettings") << QByteArray("rtpJitterLatencyMs") << "2001"
                                    << false;
    QTest::newRow("latitude 91") << QByteArray("remoteIDSettings") << QByteArray("latitudeFixed") << "91" << false;
    QTest::newRow("UI scale 49") << QByteArray("appSettings") << QByteArray("uiScalePercent") << "49" << false;
    QTest::newRow("UI scale 200") << QByteArray("appSettings") << QByteArray("uiScalePercent") << "200" << true;
    // For a text setting the limit is a length: this input has 21 characters, one more than the 20
    // allowed.
    QTest::newRow("operator id over 20") << QByteArray("remoteIDSettings") << QByteArray("operatorIDFAA")
                                         << "123456789012345678901" << false;
}

void SettingsGroupsTest::limitsRefuseInput()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, name);
    QFETCH(QString, input);
    QFETCH(bool, accepted);

    Fact *fact = _fact(group, name);
    QVERIFY(fact);
    // validate() returns an error text, and an empty one means the input is accepted. For system
    // id 256 the text must not be empty, so isEmpty() gives false and matches the false in the
    // row.
    QCOMPARE(fact->validate(input, false).isEmpty(), accepted);
}

void SettingsGroupsTest::restartRequiredKeys()
{
    const QList<QPair<QByteArray, QByteArray>> keys = {
        {"appSettings", "qLocaleLanguage"},        {"mavlinkSettings", "apmStartMavlinkStreams"},
        {"mavlinkSettings", "forwardMavlinkHostName"}, {"videoSettings", "forceVideoDecoder"},
        {"videoSettings", "forceCpuVideoPath"},    {"rtkSettings", "surveyInAccuracyLimit"},
        {"rtkSettings", "fixedBasePositionAccuracy"}, {"mapsSettings", "maxCacheMemorySize"},
    };
    for (const auto &[group, name] : keys) {
        // The key name serves as the failure message, as the loop would otherwise hide which entry
        // lacks the flag.
        QVERIFY2(_fact(group, name)->obkRebootRequired(), name.constData());
    }
    // The counter-example keeps the loop above from passing if the flag were set everywhere. It
    // comes from the same group as maxCacheMemorySize, which does need a restart, so the flag has
    // to be kept per key and not per group.
    QVERIFY(!_fact("mapsSettings", "maxCacheDiskSize")->obkRebootRequired());
}

// Two kinds of bad value are covered: one that is not among the offered choices, such as colour
// scheme 7, and one beyond a numeric limit, such as UI scale 0. In both kinds the default replaces
// the value; it is not moved to the nearest limit, as system id 0 shows by becoming 255 and not 1.
void SettingsGroupsTest::handEditedValuesBoundsChecked_data()
{
    // The key as written in the file, which cannot be derived from the group: appSettings and
    // gcsMavlinkSystemID have no section in front, while others do, such as Video/videoFit. A
    // wrong section here would store a value that nothing reads.
    QTest::addColumn<QString>("key");
    // Stored as text, the form in which a hand-edited INI file delivers its values.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("colour scheme outside its choices") << "indoorPalette" << "7" << QByteArray("appSettings")
                                                       << QByteArray("indoorPalette") << QVariant(1u);
    QTest::newRow("UI scale 0") << "uiScalePercent" << "0" << QByteArray("appSettings") << QByteArray("uiScalePercent")
                                << QVariant(100u);
    QTest::newRow("debug level 200") << "gstDebugLevel" << "200" << QByteArray("appSettings")
                                     << QByteArray("gstDebugLevel") << QVariant::fromValue(quint8(0));
    QTest::newRow("system id 0") << "gcsMavlinkSystemID" << "0" << QByteArray("mavlinkSettings")
                                 << QByteArray("gcsMavlinkSystemID") << QVariant(255u);
    QTest::newRow("video fit 9") << "Video/videoFit" << "9" << QByteArray("videoSettings") << QByteArray("videoFit")
                                 << QVariant(1u);
    QTest::newRow("decoder no longer offered") << "Video/forceVideoDecoder" << "5" << QByteArray("videoSettings")
                                               << QByteArray("forceVideoDecoder") << QVariant(0u);
    // Text settings with a fixed set of choices are checked as well as numeric ones: a file path
    // that is not offered gives way to the default panel.
    QTest::newRow("instrument file not offered")
        << "FlyView/instrumentQmlFile2" << "file:///tmp/other.qml" << QByteArray("flyViewSettings")
        << QByteArray("instrumentQmlFile2")
        << QVariant(QStringLiteral("qrc:/qml/Orbisk/FlightMap/Widgets/HorizontalCompassAttitude.qml"));
    QTest::newRow("region 3") << "RemoteID/region" << "3" << QByteArray("remoteIDSettings") << QByteArray("region")
                              << QVariant::fromValue(quint8(0));
    QTest::newRow("stream rate 70000") << "APMMavlinkStreamRate/streamRateExtra1" << "70000"
                                       << QByteArray("apmMavlinkStreamRateSettings") << QByteArray("streamRateExtra1")
                                       << QVariant(10);
    QTest::newRow("update channel 5") << "Update/updateChannel" << "5" << QByteArray("updateSettings")
                                      << QByteArray("updateChannel") << QVariant::fromValue(quint8(0));
    // This row and the next hold valid values that must survive; without them a check that resets
    // whatever is stored would pass. The 3 for videoFit differs from the default of 1 seen in the
    // row for video fit 9, so keeping it cannot be confused with a reset.
    QTest::newRow("in-range value kept") << "FlyView/requestControlTimeout" << "30" << QByteArray("flyViewSettings")
                                         << QByteArray("requestControlTimeout") << QVariant(30u);
    QTest::newRow("offered choice kept") << "Video/videoFit" << "3" << QByteArray("videoSettings")
                                         << QByteArray("videoFit") << QVariant(3u);
}

void SettingsGroupsTest::handEditedValuesBoundsChecked()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);

    // Brings values to one textual form so they can be compared with the stored column. The
    // expected value decides the form, not the argument: a number read back from the file, be it
    // text or an integer, goes through toLongLong() and gives the same digits.
    const auto text = [&value](const QVariant &v) {
        return value.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toLongLong());
    };
    // A difference means that a repair is due. For video fit 9 the texts are 1 and 9, so the
    // warning is expected; for control timeout 30 both are 30 and none is announced. An announced
    // message that never arrives fails the test, so this also proves that the repair is reported,
    // with the property name in quotes.
    if (text(value) != stored) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Stored value out of bounds, using the "
                                                                             "default: .*\"%1\"").arg(QString::fromLatin1(name))));
    }
    // The order matters: the warning is announced first, then the value is written, and the
    // restart comes last, so that the new manager meets the bad value while the message is already
    // expected.
    QSettings().setValue(key, stored);
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(_fact(group, name)->rawValue(), value);
    // The file holds the repaired value too.
    QCOMPARE(text(QSettings().value(key)), text(value));
}

// Works on JoystickSettings objects made here, not on the manager's groups. The joystick's name
// becomes part of the key, as in JoystickSettingsV2/Stick A/calibrated, and that is what keeps two
// sticks apart.
void SettingsGroupsTest::joysticksKeepTheirOwnValues()
{
    // Stored before the object for Stick B exists, so that it finds the 9 when it reads its
    // settings. The 9 must be replaced by the default of 2, which is checked further down.
    QSettings().setValue(QStringLiteral("JoystickSettingsV2/Stick B/transmitterMode"), 9);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Stored value out of bounds.*transmitterMode")));
    JoystickSettings first(QStringLiteral("Stick A"));
    JoystickSettings second(QStringLiteral("Stick B"));
    // Written through one stick only; the checks that follow look for it in the other object and
    // under both keys in the file.
    first.calibrated()->setRawValue(true);
    QCOMPARE(second.calibrated()->rawValue(), QVariant(false));
    QCOMPARE(QSettings().value(QStringLiteral("JoystickSettingsV2/Stick A/calibrated")).toBool(), true);
    // Stricter than comparing values: the other stick's key must not exist at all, so merely
    // reading its default must not write it to the file either.
    QVERIFY(!QSettings().contains(QStringLiteral("JoystickSettingsV2/Stick B/calibrated")));
    // The mode picks one of four stick layouts.
    QCOMPARE(second.transmitterMode()->rawValue(), QVariant(2u));
    QCOMPARE(first.axisFrequencyHz()->rawValue(), QVariant(25.0));
}

void SettingsGroupsTest::joystickOptionTexts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("label");

    // Adds a row and, when no label is given, expects the label to equal the description.
    // Calibrated thus expects Joystick calibrated for both, while additionalAxesFunction passes a
    // shorter label of its own.
    const auto row = [](const char *name, const char *description, const char *label = nullptr) {
        QTest::newRow(name) << QByteArray(name) << QString::fromLatin1(description)
                            << QString::fromLatin1(label ? label : description);
    };
    row("calibrated", "Joystick calibrated");
    row("circleCorrection", "Enable circle correction for joystick input");
    row("useDeadband", "Use deadband for joystick input");
    row("negativeThrust", "Enable negative thrust (reverse) on throttle axis");
    row("throttleSmoothing", "Enable throttle accumulator mode");
    row("axisFrequencyHz", "Axis Update Frequency");
    row("buttonFrequencyHz", "Button Repeat Frequency");
    row("throttleModeCenterZero", "Enable center zero throttle mode");
    row("transmitterMode", "Transmitter mode (1-4)");
    row("exponentialPct", "Stick Exponential");
    row("enableManualControlPitchExtension", "Enable manual control pitch extension");
    row("enableManualControlRollExtension", "Enable manual control roll extension");
    row("additionalAxesFunction", "Function for additional axes (manual control or RC override)",
        "Function for additional axes");
    // Builds the names enableAdditionalAxis1 to enableAdditionalAxis6. The number in the name must
    // return in the text, so two axes with swapped descriptions would fail.
    for (const char *axis : {"1", "2", "3", "4", "5", "6"}) {
        const QByteArray name = QByteArray("enableAdditionalAxis") + axis;
        const QString text = QStringLiteral("Enable additional axis %1").arg(QLatin1String(axis));
        QTest::newRow(name.constData()) << name << text << text;
    }
}

// The joystick page labels its rate and exponential sliders with these descriptions.
void SettingsGroupsTest::joystickOptionTexts()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, description);
    QFETCH(QString, label);

    // The property is read straight from this object, because _fact only reaches groups that the
    // settings manager exposes. Only texts are compared, so the stick's name and its stored values
    // play no part.
    JoystickSettings settings(QStringLiteral("Text Stick"));
    const Fact *fact = settings.property(name.constData()).value<Fact *>();
    QVERIFY(fact);
    QCOMPARE(fact->shortDescription(), description);
    QCOMPARE(fact->label(), label);
}

// The moc file is included below because the Q_OBJECT class is defined in a source file; the
// include has to come after the class definition.
OBK_REGISTER_TEST(SettingsGroupsTest);
#include "SettingsGroupsTest.moc"
