/*
 * Gathers the application's services, version texts, drawing layers and small helpers into one
 * QObject that QML pages read by property name. The services are plain pointer members handed out
 * by inline getters and declared CONSTANT, so they have to be set before a page first reads them.
 * The flight map is the part that changes: its position and zoom are writable, announce changes by
 * signal and are saved after a delay. Dialogs go the other way, as a request signal carrying the
 * texts and callbacks to whatever QML shows them.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSValue>

// Forward declarations are enough for the pointers in this header, but the code moc generates for
// a pointer property needs the complete class. That is why each name here has a matching
// Q_MOC_INCLUDE below, apart from OBKTimer, which is no property. A new service property needs
// both lines.
class ADSBVehicleManager;
class FactGroup;
class LinkManager;
class MAVLinkSigningKeys;
class MissionCommandTree;
class MultiVehicleManager;
class NTRIPManager;
class OBKCorePlugin;
class OBKMapEngineManager;
class OBKPalette;
class OBKPositionManager;
class OBKTimer;
class QmlUnitsConversion;
class SettingsManager;
class VideoManager;

// The QML global object, the singleton "Orbisk" of the module OBK: QML reaches
// the application-wide services through it (Orbisk.settingsManager ...), keeps
// the flight map's view across runs and small UI values under free keys.
class OrbiskQmlGlobal : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("API/OBKCorePlugin.h")
    Q_MOC_INCLUDE("Comms/LinkManager.h")
    Q_MOC_INCLUDE("FactSystem/FactGroup.h")
    Q_MOC_INCLUDE("GPS/NTRIPManager.h")
    Q_MOC_INCLUDE("MAVLink/Signing/MAVLinkSigningKeys.h")
    Q_MOC_INCLUDE("MapEngine/OBKMapEngineManager.h")
    Q_MOC_INCLUDE("MissionManager/MissionCommandTree.h")
    Q_MOC_INCLUDE("PositionManager/OBKPositionManager.h")
    Q_MOC_INCLUDE("QmlControls/OBKPalette.h")
    Q_MOC_INCLUDE("QmlControls/QmlUnitsConversion.h")
    Q_MOC_INCLUDE("Settings/SettingsManager.h")
    Q_MOC_INCLUDE("Vehicle/MultiVehicleManager.h")
    Q_MOC_INCLUDE("ADSB/ADSBVehicleManager.h")
    Q_MOC_INCLUDE("VideoManager/VideoManager.h")

    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(LinkManager *linkManager READ linkManager CONSTANT)
    Q_PROPERTY(MultiVehicleManager *multiVehicleManager READ multiVehicleManager CONSTANT)
    Q_PROPERTY(OBKMapEngineManager *mapEngineManager READ mapEngineManager CONSTANT)
    Q_PROPERTY(OBKPositionManager *obkPositionManger READ obkPositionManger CONSTANT)
    Q_PROPERTY(VideoManager *videoManager READ videoManager CONSTANT)
    Q_PROPERTY(SettingsManager *settingsManager READ settingsManager CONSTANT)
    Q_PROPERTY(ADSBVehicleManager *adsbVehicleManager READ adsbVehicleManager CONSTANT)
    Q_PROPERTY(NTRIPManager *ntripManager READ ntripManager CONSTANT)
    Q_PROPERTY(OBKCorePlugin *corePlugin READ corePlugin CONSTANT)
    Q_PROPERTY(MissionCommandTree *missionCommandTree READ missionCommandTree CONSTANT)
    Q_PROPERTY(MAVLinkSigningKeys *mavlinkSigningKeys READ mavlinkSigningKeys CONSTANT)
    Q_PROPERTY(FactGroup *gpsRtk READ gpsRtk CONSTANT)
    Q_PROPERTY(OBKPalette *globalPalette READ globalPalette CONSTANT)
    Q_PROPERTY(QmlUnitsConversion *unitsConversion READ unitsConversion CONSTANT)
    Q_PROPERTY(bool singleFirmwareSupport READ singleFirmwareSupport CONSTANT)
    Q_PROPERTY(bool singleVehicleSupport READ singleVehicleSupport CONSTANT)
    Q_PROPERTY(bool px4ProFirmwareSupported READ px4ProFirmwareSupported CONSTANT)
    Q_PROPERTY(int apmFirmwareSupported READ apmFirmwareSupported CONSTANT)
    Q_PROPERTY(QGeoCoordinate flightMapPosition READ flightMapPosition WRITE setFlightMapPosition NOTIFY flightMapPositionChanged)
    Q_PROPERTY(double flightMapZoom READ flightMapZoom WRITE setFlightMapZoom NOTIFY flightMapZoomChanged)
    Q_PROPERTY(double flightMapInitialZoom MEMBER _flightMapInitialZoom CONSTANT)
    Q_PROPERTY(QString parameterFileExtension READ parameterFileExtension CONSTANT)
    Q_PROPERTY(QString telemetryFileExtension READ telemetryFileExtension CONSTANT)
    Q_PROPERTY(QString obkVersion READ obkVersion CONSTANT)
    Q_PROPERTY(QString obkAppDate READ obkAppDate CONSTANT)
    Q_PROPERTY(bool obkDailyBuild READ obkDailyBuild CONSTANT)
    Q_PROPERTY(double zOrderTopMost READ zOrderTopMost CONSTANT)
    Q_PROPERTY(double zOrderWidgets READ zOrderWidgets CONSTANT)
    Q_PROPERTY(double zOrderMapItems READ zOrderMapItems CONSTANT)
    Q_PROPERTY(double zOrderVehicles READ zOrderVehicles CONSTANT)
    Q_PROPERTY(double zOrderWaypointIndicators READ zOrderWaypointIndicators CONSTANT)
    Q_PROPERTY(double zOrderTrajectoryLines READ zOrderTrajectoryLines CONSTANT)
    Q_PROPERTY(double zOrderWaypointLines READ zOrderWaypointLines CONSTANT)
    Q_PROPERTY(bool hasAPMSupport READ hasAPMSupport CONSTANT)
    Q_PROPERTY(QString elevationProviderName READ elevationProviderName CONSTANT)
    Q_PROPERTY(QString elevationProviderNotice READ elevationProviderName CONSTANT)

public:
    // The numbers run on from 0, so Relative is 1, Absolute 2, CalcAboveTerrain 3, Terrain 4 and
    // None 5. QML can hold these as plain integers, so a new value put in the middle would shift
    // the meaning of those after it.
    enum AltitudeFrame {
        AltitudeFrameMixed = 0,
        AltitudeFrameRelative,
        AltitudeFrameAbsolute,
        AltitudeFrameCalcAboveTerrain,
        AltitudeFrameTerrain,
        AltitudeFrameNone,
    };
    // Puts the names into the meta-object, which is how QML can write Orbisk.AltitudeFrameRelative
    // and pass it to the invokable methods below.
    Q_ENUM(AltitudeFrame)

    // A burst of map moves is saved once, this long after its first change.
    static constexpr int kFlightMapSaveDelayMs = 1000;

    explicit OrbiskQmlGlobal(QObject *parent = nullptr);
    ~OrbiskQmlGlobal() override;

    // Static because no instance exists yet when it is needed: the type must be registered before
    // a QML engine loads a document that imports the module.
    static void registerQmlType();

    QString appName() const;
    // The service getters return the stored pointer unchecked, so QML gets null for a service that
    // is not set. Reading an object through a property does not pass its ownership to the QML
    // engine. Pages look properties up by name at run time: renaming one still compiles here and
    // shows up only as undefined in the page.
    LinkManager *linkManager() const { return _linkManager; }
    MultiVehicleManager *multiVehicleManager() const { return _multiVehicleManager; }
    OBKMapEngineManager *mapEngineManager() const { return _mapEngineManager; }
    OBKPositionManager *obkPositionManger() const { return _positionManager; }
    VideoManager *videoManager() const { return _videoManager; }
    SettingsManager *settingsManager() const { return _settingsManager; }
    ADSBVehicleManager *adsbVehicleManager() const { return _adsbVehicleManager; }
    NTRIPManager *ntripManager() const { return _ntripManager; }
    OBKCorePlugin *corePlugin() const { return _corePlugin; }
    MissionCommandTree *missionCommandTree() const { return _missionCommandTree; }
    MAVLinkSigningKeys *mavlinkSigningKeys() const { return _signingKeys; }
    FactGroup *gpsRtk() const { return _gpsRtk; }
    OBKPalette *globalPalette() const { return _globalPalette; }
    QmlUnitsConversion *unitsConversion() const { return _unitsConversion; }
    bool singleFirmwareSupport() const;
    bool singleVehicleSupport() const;
    bool px4ProFirmwareSupported() const;
    int apmFirmwareSupported() const;
    QGeoCoordinate flightMapPosition() const;
    double flightMapZoom() const;
    // QML assignments to the two map properties arrive here and in setFlightMapZoom. A map being
    // dragged can call them many times a second, so work added to them has to stay cheap.
    void setFlightMapPosition(const QGeoCoordinate &coordinate);
    void setFlightMapZoom(double zoom);
    // Both extensions come without a dot, so code that builds a file name adds it: "flight" + "."
    // + "tlog". These getters can be static and still serve as READ functions, since moc's code
    // calls them through an object pointer.
    static QString parameterFileExtension() { return QStringLiteral("params"); }
    static QString telemetryFileExtension() { return QStringLiteral("tlog"); }
    QString obkVersion() const;
    static QString obkAppDate();
    // A fixed answer: QML branches that depend on it stay off for the whole run.
    static bool obkDailyBuild() { return false; }
    // Stacking values for the z of QML items, where the higher one is drawn on top and only
    // siblings are compared. From the top: 1000 for topmost items, 100 for widgets, 50 for map
    // items and waypoint indicators, 49 for vehicles, 48 for trajectory lines, 47 for waypoint
    // lines.
    static double zOrderTopMost() { return 1000; }
    static double zOrderWidgets() { return 100; }
    static double zOrderMapItems() { return 50; }
    static double zOrderVehicles() { return 49; }
    // Equal to the map items' value, so between siblings of these two kinds the order of
    // declaration decides. It is one above the vehicles, which puts a waypoint's marker over a
    // vehicle at the same spot.
    static double zOrderWaypointIndicators() { return 50; }
    static double zOrderTrajectoryLines() { return 48; }
    static double zOrderWaypointLines() { return 47; }
    static bool hasAPMSupport() { return true; }
    QString elevationProviderName() const;

    // Keys are chosen by the calling page and nothing in this interface separates one page's keys
    // from another's, so a name has to be distinct across the application.
    Q_INVOKABLE void saveGlobalSetting(const QString &key, const QString &value);
    // A method has no change signal: a QML binding that calls it is not evaluated again when the
    // value under the key is saved later.
    Q_INVOKABLE QString loadGlobalSetting(const QString &key, const QString &defaultValue);
    Q_INVOKABLE void saveBoolGlobalSetting(const QString &key, bool value);
    // Gives QML a real bool. Text would not do for a condition, because in JavaScript the
    // non-empty string "false" counts as true.
    Q_INVOKABLE bool loadBoolGlobalSetting(const QString &key, bool defaultValue);

    // This build has no simulated link: the pages' debug buttons do nothing.
    Q_INVOKABLE void startPX4MockLink(bool sendStatusText, bool enableCamera, bool enableGimbal, bool enableProximity = false,
                                      int videoStreamType = 0);
    Q_INVOKABLE void startGenericMockLink(bool sendStatusText, bool enableCamera, bool enableGimbal,
                                          bool enableProximity = false, int videoStreamType = 0);
    // In the four APM variants the fifth argument is apmStartFreshParams and the sixth the stream
    // type, while in the two above the fifth is the stream type. A stream type of 2 passed fifth
    // would be taken here as true, with the stream type left at 0.
    Q_INVOKABLE void startAPMArduCopterMockLink(bool sendStatusText, bool enableCamera, bool enableGimbal,
                                                bool enableProximity = false, bool apmStartFreshParams = false,
                                                int videoStreamType = 0);
    Q_INVOKABLE void startAPMArduPlaneMockLink(bool sendStatusText, bool enableCamera, bool enableGimbal,
                                               bool enableProximity = false, bool apmStartFreshParams = false,
                                               int videoStreamType = 0);
    Q_INVOKABLE void startAPMArduSubMockLink(bool sendStatusText, bool enableCamera, bool enableGimbal,
                                             bool enableProximity = false, bool apmStartFreshParams = false,
                                             int videoStreamType = 0);
    Q_INVOKABLE void startAPMArduRoverMockLink(bool sendStatusText, bool enableCamera, bool enableGimbal,
                                               bool enableProximity = false, bool apmStartFreshParams = false,
                                               int videoStreamType = 0);
    Q_INVOKABLE void stopOneMockLink();

    // True when the segments cross inside both, away from the ends of the first.
    Q_INVOKABLE bool linesIntersect(QPointF xLine1, QPointF yLine1, QPointF xLine2, QPointF yLine2) const;
    // Both text helpers accept the enum above, so a page may pass Orbisk.AltitudeFrameRelative or
    // the number 1.
    Q_INVOKABLE QString altitudeFrameExtraUnits(AltitudeFrame altFrame) const;
    Q_INVOKABLE QString altitudeFrameShortDescription(AltitudeFrame altFrame) const;

    // Asks the main window for its simple message dialog; `buttons` are the
    // standard dialog-button flags (1024 is Ok).
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                       const QJSValue &acceptFunction, const QJSValue &closeFunction);
    // QML chooses among the overloads by the number of arguments: six for the full form, five
    // here, then four and three. Arguments can be left off only from the end, so a page that wants
    // just a closeFunction still has to pass something for acceptFunction.
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                       const QJSValue &acceptFunction);
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons);
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text);

    // Speaks the current volume through the speech output.
    Q_INVOKABLE void testAudioOutput();
    Q_INVOKABLE void copyToClipboard(const QString &text);

signals:
    // Declared for QML; nothing here emits them.
    void isMultiplexingEnabledChanged(bool enabled);
    void mavlinkSystemIDChanged(int id);
    // Bindings to the map properties are evaluated again only on these signals. A path that
    // changes the position or zoom without emitting the matching one leaves the pages on the old
    // value.
    void flightMapPositionChanged(QGeoCoordinate flightMapPosition);
    void flightMapZoomChanged(double flightMapZoom);
    // Carries the full set of six values. A receiver has to test both functions before calling
    // them, since three of the overloads take no closeFunction and two take no acceptFunction.
    void showMessageDialogRequested(QObject *owner, const QString &title, const QString &text, int buttons,
                                    const QJSValue &acceptFunction, const QJSValue &closeFunction);

private:
    // Noting a change and saving it are separate steps, so that a burst of moves does not write
    // the settings once per move.
    void _flightMapChanged();
    void _saveFlightMap();

    // The pointers start out null, so a getter called before they are filled returns null. As the
    // properties have no change signal, a page that read null is not told of a pointer set later.
    OBKMapEngineManager *_mapEngineManager = nullptr;
    ADSBVehicleManager *_adsbVehicleManager = nullptr;
    NTRIPManager *_ntripManager = nullptr;
    OBKPositionManager *_positionManager = nullptr;
    MissionCommandTree *_missionCommandTree = nullptr;
    MAVLinkSigningKeys *_signingKeys = nullptr;
    VideoManager *_videoManager = nullptr;
    LinkManager *_linkManager = nullptr;
    MultiVehicleManager *_multiVehicleManager = nullptr;
    SettingsManager *_settingsManager = nullptr;
    OBKCorePlugin *_corePlugin = nullptr;
    OBKPalette *_globalPalette = nullptr;
    FactGroup *_gpsRtk = nullptr;
    // Exposed directly with MEMBER and declared CONSTANT: it is the starting value, apart from the
    // current zoom, and must not be changed once QML may have read it.
    double _flightMapInitialZoom = 17.0;
    QmlUnitsConversion *_unitsConversion = nullptr;
    // Times the delayed save. The delay runs from the first change of a burst, so moves at 0, 300
    // and 900 ms lead to one save at 1000 ms; restarting it on each move would put the save off
    // for as long as the map keeps moving.
    OBKTimer *_flightMapSaveTimer = nullptr;
};
