/*
 * Backs the QML singleton Orbisk of module OBK: it gives QML access to the program's managers and
 * adds small services for stored settings, firmware support, version text, altitude labels and
 * message dialogs. The flight map's view is kept once per process. The constructor fills it from
 * the settings, the setters change it and emit, the signals start a timer, and the timeout or the
 * destructor writes it back. Dialog calls display nothing here; they end in one signal that a
 * listener must handle.
 */
#include "OrbiskQmlGlobal.h"

#include "API/OBKCorePlugin.h"
#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "GPS/GPSManager.h"
#include "GPS/GPSRTKFactGroup.h"
#include "GPS/GPSRtk.h"
#include "GPS/NTRIPManager.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MapEngine/OBKMapEngineManager.h"
#include "MissionManager/MissionCommandTree.h"
#include "PositionManager/OBKPositionManager.h"
#include "QmlControls/OBKPalette.h"
#include "QmlControls/QmlUnitsConversion.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "ADSB/ADSBVehicleManager.h"
#include "VideoManager/VideoManager.h"

#include <QtCore/QLineF>
#include <QtCore/QLocale>
#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

namespace {

// The Ok flag of the standard dialog buttons.
constexpr int kOkButton = 1024;
// MAV_AUTOPILOT numbers of the firmware classes.
constexpr int kFirmwareArduPilot = 3;
constexpr int kFirmwarePX4 = 12;

// Names under which values are stored between runs; after a rename the values already saved are no
// longer found.
const QString kFlightMapGroup = QStringLiteral("FlightMapPosition");
const QString kLatitudeKey = QStringLiteral("Latitude");
const QString kLongitudeKey = QStringLiteral("Longitude");
const QString kZoomKey = QStringLiteral("FlightMapZoom");
// Holds the keys that QML chooses, so they cannot collide with those of the flight map.
const QString kGlobalSettingsGroup = QStringLiteral("OBKQml");

// The flight map's view is shared by every instance of the global object.
struct FlightMapView
{
    // Given explicitly because a default QGeoCoordinate has NaN for latitude and longitude and is
    // not valid.
    QGeoCoordinate position{0, 0};
    double zoom = 2.0;
};

FlightMapView &flightMapView()
{
    static FlightMapView view;
    return view;
}

// Without a manager the list is empty, and the support queries below then answer false or 0.
QList<int> supportedFirmwareClasses()
{
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    return manager ? manager->supportedFirmwareClasses() : QList<int>();
}

} // namespace

// The managers are singletons that this object points at and does not delete. The palette, the
// unit converter and the timer are its children and go with it.
OrbiskQmlGlobal::OrbiskQmlGlobal(QObject *parent)
    : QObject(parent)
    , _mapEngineManager(OBKMapEngineManager::instance())
    , _adsbVehicleManager(ADSBVehicleManager::instance())
    , _ntripManager(NTRIPManager::instance())
    , _positionManager(OBKPositionManager::instance())
    , _missionCommandTree(MissionCommandTree::instance())
    , _signingKeys(MAVLinkSigningKeys::instance())
    , _videoManager(VideoManager::instance())
    , _linkManager(LinkManager::instance())
    , _multiVehicleManager(MultiVehicleManager::instance())
    , _settingsManager(SettingsManager::instance())
    , _corePlugin(OBKCorePlugin::instance())
    , _globalPalette(new OBKPalette(this))
    , _unitsConversion(new QmlUnitsConversion(this))
    , _flightMapSaveTimer(new OBKTimer(this))
{
    // The GPS manager and its RTK object must exist by the time an engine builds this object.
    _gpsRtk = GPSManager::instance()->gpsRtk()->gpsRtkFactGroup();
    FlightMapView &view = flightMapView();
    QSettings settings;
    settings.beginGroup(kFlightMapGroup);
    // The current value serves as the default, so a missing key changes nothing: a first run keeps
    // 0, 0 and zoom 2.0. The view is written directly and not through the setters, so loading
    // emits no signal and schedules no save.
    view.position.setLatitude(settings.value(kLatitudeKey, view.position.latitude()).toDouble());
    view.position.setLongitude(settings.value(kLongitudeKey, view.position.longitude()).toDouble());
    view.zoom = settings.value(kZoomKey, view.zoom).toDouble();

    _flightMapSaveTimer->setSingleShot(true);
    _flightMapSaveTimer->setInterval(kFlightMapSaveDelayMs);
    connect(_flightMapSaveTimer, &OBKTimer::timeout, this, &OrbiskQmlGlobal::_saveFlightMap);
    // Both signals lead to the same slot, so a move and a zoom close together share one write.
    connect(this, &OrbiskQmlGlobal::flightMapPositionChanged, this, &OrbiskQmlGlobal::_flightMapChanged);
    connect(this, &OrbiskQmlGlobal::flightMapZoomChanged, this, &OrbiskQmlGlobal::_flightMapChanged);
}

// The timer is a child, deleted by ~QObject after this body, so it can still be queried here. An
// idle timer means that this object has no change waiting to be written.
OrbiskQmlGlobal::~OrbiskQmlGlobal()
{
    // The engine goes at shut-down, often within a second of the operator's
    // last move of the map: that view is written rather than lost.
    if (_flightMapSaveTimer->isActive()) {
        _flightMapSaveTimer->stop();
        _saveFlightMap();
    }
}

QString OrbiskQmlGlobal::appName() const
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    return displayName.isEmpty() ? QCoreApplication::applicationName() : displayName;
}

bool OrbiskQmlGlobal::singleFirmwareSupport() const
{
    // No supported class at all, as when there is no manager, also counts as not single.
    return supportedFirmwareClasses().size() == 1;
}

bool OrbiskQmlGlobal::singleVehicleSupport() const
{
    // Also guards constFirst below, which must not be called on an empty list.
    if (!singleFirmwareSupport()) {
        return false;
    }
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    return manager && manager->supportedVehicleClasses(supportedFirmwareClasses().constFirst()).size() == 1;
}

bool OrbiskQmlGlobal::px4ProFirmwareSupported() const
{
    return supportedFirmwareClasses().contains(kFirmwarePX4);
}

// Answers 1 or 0 as an int, where the PX4 query above returns a bool.
int OrbiskQmlGlobal::apmFirmwareSupported() const
{
    return supportedFirmwareClasses().contains(kFirmwareArduPilot) ? 1 : 0;
}

QGeoCoordinate OrbiskQmlGlobal::flightMapPosition() const
{
    return flightMapView().position;
}

double OrbiskQmlGlobal::flightMapZoom() const
{
    return flightMapView().zoom;
}

void OrbiskQmlGlobal::setFlightMapPosition(const QGeoCoordinate &coordinate)
{
    FlightMapView &view = flightMapView();
    if (coordinate == view.position) {
        // Stops the echo when a map bound to this property writes back the position it has just
        // been told.
        return;
    }
    // Only the place on the map is kept; the altitude means nothing to the map.
    view.position.setLatitude(coordinate.latitude());
    view.position.setLongitude(coordinate.longitude());
    // Emitted after the view is updated, so a listener that reads the property gets the new place.
    emit flightMapPositionChanged(coordinate);
}

void OrbiskQmlGlobal::setFlightMapZoom(double zoom)
{
    FlightMapView &view = flightMapView();
    // An exact comparison: setting 15.0 again does nothing, while 15.01 counts as a change.
    if (zoom == view.zoom) {
        return;
    }
    view.zoom = zoom;
    emit flightMapZoomChanged(zoom);
}

void OrbiskQmlGlobal::_flightMapChanged()
{
    // A running timer is left alone. Restarting it on each change would put off the write for as
    // long as the map keeps moving. Many changes within one delay thus cause one write, made a
    // full delay after the first of them.
    if (!_flightMapSaveTimer->isActive()) {
        _flightMapSaveTimer->start();
    }
}

// Reads the view at the moment of writing, so the last of several changes is the one stored.
void OrbiskQmlGlobal::_saveFlightMap()
{
    const FlightMapView &view = flightMapView();
    QSettings settings;
    settings.beginGroup(kFlightMapGroup);
    settings.setValue(kLatitudeKey, view.position.latitude());
    settings.setValue(kLongitudeKey, view.position.longitude());
    settings.setValue(kZoomKey, view.zoom);
}

QString OrbiskQmlGlobal::obkVersion() const
{
    const QString version = QCoreApplication::applicationVersion();
    const QString abi = QSysInfo::buildAbi();
    // The ABI text names the pointer size at its end. "x86_64-little_endian-lp64" has no 32 and
    // reaches the second test, so version 1.2.3 reads "1.2.3 64 bit". 32 must be tested first,
    // because "x86_64-little_endian-ilp32" contains both numbers.
    if (abi.contains(QLatin1String("32"))) {
        return version + QStringLiteral(" %1").arg(tr("32 bit"));
    }
    if (abi.contains(QLatin1String("64"))) {
        return version + QStringLiteral(" %1").arg(tr("64 bit"));
    }
    return version;
}

QString OrbiskQmlGlobal::obkAppDate()
{
    // The compiler's own stamp of this file, in local time of the build.
    static const QString date = [] {
        // The compiler pads a one-digit day with a second space, as in "May  4"; simplified()
        // reduces it to one so that the format below matches.
        const QString stamp = QStringLiteral(__DATE__ " " __TIME__).simplified();
        // The C locale reads the English month names whatever language the system uses.
        QDateTime built = QLocale::c().toDateTime(stamp, QStringLiteral("MMM d yyyy hh:mm:ss"));
        // A local time prints in ISO form without an offset. Fixing the offset makes the text end
        // in one, such as +02:00, so it names a definite instant.
        built = built.toOffsetFromUtc(built.offsetFromUtc());
        return built.toString(Qt::ISODate);
    }();
    return date;
}

QString OrbiskQmlGlobal::elevationProviderName() const
{
    // Without a settings manager or a flight map group the name is empty.
    FlightMapSettings *flightMap = _settingsManager ? _settingsManager->flightMapSettings() : nullptr;
    return flightMap ? flightMap->elevationMapProvider()->rawValue().toString() : QString();
}

void OrbiskQmlGlobal::saveGlobalSetting(const QString &key, const QString &value)
{
    QSettings settings;
    settings.beginGroup(kGlobalSettingsGroup);
    settings.setValue(key, value);
}

// The default is returned when the key is absent; a stored value takes precedence over it.
QString OrbiskQmlGlobal::loadGlobalSetting(const QString &key, const QString &defaultValue)
{
    QSettings settings;
    settings.beginGroup(kGlobalSettingsGroup);
    return settings.value(key, defaultValue).toString();
}

// Shares group and keys with saveGlobalSetting, so a text and a switch saved under the same key
// overwrite each other.
void OrbiskQmlGlobal::saveBoolGlobalSetting(const QString &key, bool value)
{
    QSettings settings;
    settings.beginGroup(kGlobalSettingsGroup);
    settings.setValue(key, value);
}

bool OrbiskQmlGlobal::loadBoolGlobalSetting(const QString &key, bool defaultValue)
{
    QSettings settings;
    settings.beginGroup(kGlobalSettingsGroup);
    // Some settings back ends return text. toBool reads an empty text, "0" and "false" as false
    // and any other text as true, so a stored switch survives the trip.
    return settings.value(key, defaultValue).toBool();
}

void OrbiskQmlGlobal::startPX4MockLink(bool, bool, bool, bool, int) {}
void OrbiskQmlGlobal::startGenericMockLink(bool, bool, bool, bool, int) {}
void OrbiskQmlGlobal::startAPMArduCopterMockLink(bool, bool, bool, bool, bool, int) {}
void OrbiskQmlGlobal::startAPMArduPlaneMockLink(bool, bool, bool, bool, bool, int) {}
void OrbiskQmlGlobal::startAPMArduSubMockLink(bool, bool, bool, bool, bool, int) {}
void OrbiskQmlGlobal::startAPMArduRoverMockLink(bool, bool, bool, bool, bool, int) {}
void OrbiskQmlGlobal::stopOneMockLink() {}

// The arguments are end points: xLine1 and yLine1 bound the first segment, xLine2 and yLine2 the
// second. With a first segment from (0,0) to (4,0), one from (2,-1) to (2,1) crosses at (2,0) and
// gives true. One from (4,-1) to (4,1) meets it at its end and gives false, so segments joined
// there do not count as crossing. A touch by an end of the second segment inside the first does
// count. Parallel segments give false, even when they overlap.
bool OrbiskQmlGlobal::linesIntersect(QPointF xLine1, QPointF yLine1, QPointF xLine2, QPointF yLine2) const
{
    QPointF crossing;
    const QLineF first(xLine1, yLine1);
    const QLineF second(xLine2, yLine2);
    return first.intersects(second, &crossing) == QLineF::BoundedIntersection && crossing != xLine1 && crossing != yLine1;
}

QString OrbiskQmlGlobal::altitudeFrameExtraUnits(AltitudeFrame altFrame) const
{
    switch (altFrame) {
    case AltitudeFrameMixed:
        return tr("Mixed");
    case AltitudeFrameRelative:
        return tr("Rel");
    case AltitudeFrameAbsolute:
        return tr("AMSL");
    case AltitudeFrameCalcAboveTerrain:
        return tr("AGLC");
    case AltitudeFrameTerrain:
        return tr("AGL");
    // There is no default label, so a compiler can warn when a new frame is left out. A number
    // outside the enum also ends at the empty text below.
    case AltitudeFrameNone:
        break;
    }
    return QString();
}

// Puts the tag from altitudeFrameExtraUnits in brackets, so the terrain frame reads "Above Terrain
// (AGL)" and a changed tag shows up in both texts.
QString OrbiskQmlGlobal::altitudeFrameShortDescription(AltitudeFrame altFrame) const
{
    switch (altFrame) {
    case AltitudeFrameMixed:
        // No tag here, since it would read "Mixed (Mixed)".
        return tr("Mixed");
    case AltitudeFrameRelative:
        return tr("Relative (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameAbsolute:
        return tr("Absolute (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameCalcAboveTerrain:
        return tr("Above Terrain Calced (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameTerrain:
        return tr("Above Terrain (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameNone:
        break;
    }
    return QString();
}

// The other overloads end here. The two functions are passed on uncalled; running them is up to
// the receiver of the signal.
void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                        const QJSValue &acceptFunction, const QJSValue &closeFunction)
{
    emit showMessageDialogRequested(owner, title, text, buttons, acceptFunction, closeFunction);
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                        const QJSValue &acceptFunction)
{
    // An empty QJSValue is undefined in JavaScript and not callable, which tells the receiver that
    // there is no close function.
    showMessageDialog(owner, title, text, buttons, acceptFunction, QJSValue());
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons)
{
    showMessageDialog(owner, title, text, buttons, QJSValue(), QJSValue());
}

void OrbiskQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text)
{
    showMessageDialog(owner, title, text, kOkButton, QJSValue(), QJSValue());
}

void OrbiskQmlGlobal::testAudioOutput()
{
    AudioOutput::instance()->testAudioOutput();
}

void OrbiskQmlGlobal::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// The engine calls the factory when the singleton is first needed and then owns the result. Each
// engine gets its own object, which is why the flight map's view is kept outside the class.
void OrbiskQmlGlobal::registerQmlType()
{
    qmlRegisterSingletonType<OrbiskQmlGlobal>("OBK", 1, 0, "Orbisk",
                                              [](QQmlEngine *, QJSEngine *) { return new OrbiskQmlGlobal(); });
}

// Registered when the application object is created, like the other QML types.
static void orbiskQmlGlobalRegisterQmlType()
{
    OrbiskQmlGlobal::registerQmlType();
}
// The macro builds a new identifier from the function's name, so it needs a plain one; the
// qualified name of the static member would not compile.
Q_COREAPP_STARTUP_FUNCTION(orbiskQmlGlobalRegisterQmlType)
