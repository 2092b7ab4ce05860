/*
 * Turns a survey area polygon into parallel camera transects, saves and loads their settings, and
 * counts the photos. A rebuild converts the outline to flat local offsets, lays rotated lines over
 * it, clips them, orders them for the chosen entry and appends the results to _transects. Changes
 * to the grid Facts mark the item dirty and request that rebuild, which does nothing while a load
 * holds _ignoreRecalc set. Shot counts use the total distance, loaded mission items or _transects,
 * so those must be current before counting.
 */
#include "SurveyComplexItem.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(SurveyComplexItemLog, "Plan.SurveyComplexItem")

namespace {

// These strings are the keys and values of the saved plan format, so changing one makes existing
// plans fail to load. They stay plain character pointers because the validation lists take them
// directly, while access to JSON objects goes through surveyLatin().
constexpr const char *surveyVersionKey = "version";
constexpr const char *surveyTypeKey = "type";
constexpr const char *surveyComplexItemTypeKey = "complexItemType";
constexpr const char *surveyComplexItemTypeValue = "ComplexItem";
constexpr const char *surveyAngleKey = "angle";
constexpr const char *surveyFlyAlternateTransectsKey = "flyAlternateTransects";
constexpr const char *surveySplitConcavePolygonsKey = "splitConcavePolygons";
constexpr const char *surveyEntryLocationKey = "entryLocation";
constexpr const char *surveyPolygonKey = "polygon";

// The transect count a spacing may produce across the area's diagonal.
constexpr int surveyMaxTransects = 1000;
constexpr double surveyHoverHoldSeconds = 4;

QString surveyLatin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

// The starting values are set before the three grid Facts are connected, so setting them does not
// run this class's rebuild slot. The final setDirty(false) comes last so that nothing done during
// construction leaves a new item marked as modified.
SurveyComplexItem::SurveyComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile)
    : TransectStyleComplexItem(masterController, flyView, surveyLatin(settingsGroup))
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/Survey.SettingsGroup.json"), this))
{
    // Relies on _metaDataMap having been filled in the initialiser list. A name that is not in the
    // map would hand a null metadata pointer to the Fact, so the names must match the JSON file.
    const auto newFact = [this](const char *factName) {
        return new SettingsFact(surveyLatin(settingsGroup), _metaDataMap.value(surveyLatin(factName)), this);
    };
    _gridAngle = newFact("GridAngle");
    _flyAlternateTransects = newFact("FlyAlternateTransects");
    _splitConcavePolygons = newFact("SplitConcavePolygons");
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/SurveyItemEditor.qml");
    // Merged per sending class, so each concrete pattern names its own.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&TransectStyleComplexItem::_updateFlightPathSegmentsSignal), &staticMetaObject);

    // Only fixed-wing and VTOL vehicles keep the stored choice of flying alternate transects; for
    // other classes it is switched off. Without a controller vehicle the stored value is left
    // alone.
    if (_controllerVehicle) {
        const auto vehicleClass = OBKMAVLink::vehicleClass(_controllerVehicle->vehicleType());
        if (vehicleClass != OBKMAVLink::VehicleClassFixedWing && vehicleClass != OBKMAVLink::VehicleClassVTOL) {
            _flyAlternateTransects->setRawValue(false);
        }
    }
    // The application's default altitude replaces the distance to the surface unless a known
    // camera is in use with distance as its fixed value. In that one case the camera settings keep
    // the distance they already have.
    if (_cameraCalc.isManualCamera() || !_cameraCalc.valueSetIsDistance()->rawValue().toBool()) {
        const SettingsManager *manager = SettingsManager::instance();
        if (AppSettings *settings = manager ? manager->appSettings() : nullptr) {
            _cameraCalc.distanceToSurface()->setRawValue(settings->defaultMissionItemAltitude()->rawValue());
        }
    }

    for (Fact *fact : {static_cast<Fact *>(_gridAngle), static_cast<Fact *>(_flyAlternateTransects),
                       static_cast<Fact *>(_splitConcavePolygons)}) {
        (void) connect(fact, &Fact::valueChanged, this, &SurveyComplexItem::_setDirty);
        (void) connect(fact, &Fact::valueChanged, this, &SurveyComplexItem::_rebuildTransects);
    }
    (void) connect(this, &SurveyComplexItem::refly90DegreesChanged, this, &SurveyComplexItem::_setDirty);
    (void) connect(this, &SurveyComplexItem::refly90DegreesChanged, this, &SurveyComplexItem::_rebuildTransects);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::isValidChanged, this, &SurveyComplexItem::_updateWizardMode);
    (void) connect(&_surveyAreaPolygon, &OBKMapPolygon::traceModeChanged, this, &SurveyComplexItem::_updateWizardMode);

    // Loading comes after the wizard connections, so a complete outline from the file can end
    // wizard mode straight away. The polygon's own dirty flag is cleared separately, because an
    // imported outline is the starting state and not an edit.
    if (!kmlOrShpFile.isEmpty()) {
        _surveyAreaPolygon.loadKMLOrSHPFile(kmlOrShpFile);
        _surveyAreaPolygon.setDirty(false);
    }
    setDirty(false);
}

SurveyComplexItem::~SurveyComplexItem() = default;

Fact *SurveyComplexItem::gridAngle() const { return _gridAngle; }
Fact *SurveyComplexItem::flyAlternateTransects() const { return _flyAlternateTransects; }
Fact *SurveyComplexItem::splitConcavePolygons() const { return _splitConcavePolygons; }

// Steps through 0, 1, 2, 3 and back to 0; a stored value above 3 also returns to 0. The rebuild is
// needed because the entry location is applied while transects are generated, not when they are
// read.
void SurveyComplexItem::rotateEntryPoint()
{
    _entryLocation = _entryLocation >= 3 ? 0 : _entryLocation + 1;
    _rebuildTransects();
    setDirty(true);
}

// Works in one direction only: it can end wizard mode once three vertices exist and tracing has
// stopped, but it does not switch the mode back on if vertices are removed later.
void SurveyComplexItem::_updateWizardMode()
{
    if (_surveyAreaPolygon.count() >= 3 && !_surveyAreaPolygon.traceMode() && _wizardMode) {
        setWizardMode(false);
    }
}

// Each stored point counts, including entries, exits and turnaround points, not just the hover
// points between them. Two transects of five points each give 4 * 10 = 40 seconds. Outside hover
// and capture the vehicle does not stop, so there is no delay.
double SurveyComplexItem::additionalTimeDelay() const
{
    if (!hoverAndCapture()->rawValue().toBool()) {
        return 0;
    }
    qsizetype points = 0;
    for (const Transect &transect : _transects) {
        points += transect.size();
    }
    return surveyHoverHoldSeconds * double(points);
}

// A speed of zero returns 0 to avoid a division by zero. Otherwise a trigger distance of 30 at a
// speed of 15 gives 2 seconds.
double SurveyComplexItem::timeBetweenShots() const
{
    return _vehicleSpeed == 0 ? 0 : triggerDistance() / _vehicleSpeed;
}

// Takes over the altitude mode only; the altitude value passed along with it is ignored.
void SurveyComplexItem::setInheritedAltitude(int altitudeMode, double)
{
    _cameraCalc.setDistanceMode(altitudeMode);
}

// Shared by plans and presets, so a preset also contains the polygon, even though loading a preset
// leaves that part out. The survey's keys go in after the transect style has written its own, and
// an insert replaces an existing entry of the same name.
QJsonObject SurveyComplexItem::_saveObject()
{
    QJsonObject object;
    _saveTransectStyle(object);
    object.insert(surveyLatin(surveyVersionKey), 5);
    object.insert(surveyLatin(surveyTypeKey), surveyLatin(surveyComplexItemTypeValue));
    object.insert(surveyLatin(surveyComplexItemTypeKey), surveyLatin(jsonComplexItemTypeValue));
    object.insert(surveyLatin(surveyAngleKey), _gridAngle->rawValue().toDouble());
    object.insert(surveyLatin(surveyFlyAlternateTransectsKey), _flyAlternateTransects->rawValue().toBool());
    object.insert(surveyLatin(surveySplitConcavePolygonsKey), _splitConcavePolygons->rawValue().toBool());
    object.insert(surveyLatin(surveyEntryLocationKey), _entryLocation);
    _surveyAreaPolygon.saveToJson(object);
    return object;
}

void SurveyComplexItem::save(QJsonArray &missionItems)
{
    missionItems.append(_saveObject());
}

void SurveyComplexItem::savePreset(const QString &presetName)
{
    storePresetObject(presetName, _saveObject());
}

// The format is fixed at 5 here and the stored version number is not consulted, so a preset must
// hold all the keys of that format. The rebuild runs after a failure too, so that the transects
// match whatever settings are now in force.
void SurveyComplexItem::loadPreset(const QString &presetName)
{
    QString errorString;
    if (!_loadCurrentFormat(fetchPresetObject(presetName), 0, errorString, 5, true)) {
        showAppMessage(
            tr("Internal Error: Preset load failed. Name: %1 Error: %2").arg(presetName, errorString));
    }
    _rebuildTransects();
}

// Accepts versions 2 to 5. Versions 4 and 5 share one reader and keep the transects or mission
// items stored with the plan, whereas older plans only describe the grid and need their transects
// generated afterwards.
bool SurveyComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{surveyVersionKey, QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    const int version = complexObject.value(surveyLatin(surveyVersionKey)).toInt();
    if (version < 2 || version > 5) {
        errorString = tr("Survey items do not support version %1").arg(version);
        return false;
    }
    if (version >= 4) {
        if (!_loadCurrentFormat(complexObject, sequenceNumber, errorString, version, false)) {
            return false;
        }
        // The distance has to come first, because the shot count may be derived from it. A count
        // that is already non-zero after loading is kept.
        _recalcComplexDistance();
        if (_cameraShots == 0) {
            _recalcCameraShots();
        }
        return true;
    }
    // Works on a copy, since the caller's object is const. Version 2 put the survey type directly
    // in the type key; moving it to the complex item key lets the version 3 reader handle both
    // layouts.
    QJsonObject v3 = complexObject;
    if (version == 2 && v3.value(surveyLatin(surveyTypeKey)).toString() == surveyLatin(jsonComplexItemTypeValue)) {
        v3.insert(surveyLatin(surveyTypeKey), surveyLatin(surveyComplexItemTypeValue));
        v3.insert(surveyLatin(surveyComplexItemTypeKey), surveyLatin(jsonComplexItemTypeValue));
    }
    if (!_loadVersion3(v3, sequenceNumber, errorString)) {
        return false;
    }
    _rebuildTransects();
    return true;
}

// Reads versions 4 and 5. Key types and the item type are checked before anything is changed, so
// an object rejected there leaves the survey untouched. With forPresets set, the sequence number
// and the area polygon are kept, so that a preset can be applied to an area already drawn.
bool SurveyComplexItem::_loadCurrentFormat(const QJsonObject &complexObject, int sequenceNumber,
                                           QString &errorString, int version, bool forPresets)
{
    QList<JsonParsing::KeyValidateInfo> keys = {
        {surveyTypeKey, QJsonValue::String, true},
        {surveyComplexItemTypeKey, QJsonValue::String, true},
        {surveyEntryLocationKey, QJsonValue::Double, true},
        {surveyAngleKey, QJsonValue::Double, true},
        {surveyFlyAlternateTransectsKey, QJsonValue::Bool, true},
    };
    // Required only from version 5 on. A version 4 plan leaves the Fact at its present value.
    if (version == 5) {
        keys.append({surveySplitConcavePolygonsKey, QJsonValue::Bool, true});
    }
    if (!JsonParsing::validateKeys(complexObject, keys, errorString)) {
        return false;
    }
    const QString type = complexObject.value(surveyLatin(surveyTypeKey)).toString();
    const QString complexType = complexObject.value(surveyLatin(surveyComplexItemTypeKey)).toString();
    if (type != surveyLatin(surveyComplexItemTypeValue) || complexType != surveyLatin(jsonComplexItemTypeValue)) {
        errorString = tr("%1 does not support loading this complex mission item type: %2:%3")
                          .arg(QCoreApplication::applicationName(), type, complexType);
        return false;
    }

    // For a plan, each Fact set below would otherwise start a rebuild and discard the mission
    // items being loaded. Presets carry on with recalculation enabled.
    _ignoreRecalc = !forPresets;
    // Failures past this point must leave through here, or the flag would stay set and later edits
    // would no longer rebuild the transects.
    const auto fail = [this] {
        _ignoreRecalc = false;
        return false;
    };
    if (!forPresets) {
        setSequenceNumber(sequenceNumber);
        if (!_surveyAreaPolygon.loadFromJson(complexObject, true, errorString)) {
            _surveyAreaPolygon.clear();
            return fail();
        }
    }
    if (!_loadTransectStyle(complexObject, forPresets, errorString)) {
        return fail();
    }
    _gridAngle->setRawValue(complexObject.value(surveyLatin(surveyAngleKey)).toDouble());
    _flyAlternateTransects->setRawValue(complexObject.value(surveyLatin(surveyFlyAlternateTransectsKey)).toBool());
    if (version == 5) {
        _splitConcavePolygons->setRawValue(complexObject.value(surveyLatin(surveySplitConcavePolygonsKey)).toBool(true));
    }
    _entryLocation = complexObject.value(surveyLatin(surveyEntryLocationKey)).toInt();
    _ignoreRecalc = false;
    return true;
}

// Reads the older layout, in which grid and camera are nested objects, and maps it onto the
// present Facts. It produces no transects itself: the caller rebuilds once this returns true and
// _ignoreRecalc has been released.
bool SurveyComplexItem::_loadVersion3(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {surveyTypeKey, QJsonValue::String, true},
        {surveyComplexItemTypeKey, QJsonValue::String, true},
        {surveyPolygonKey, QJsonValue::Array, true},
        {"grid", QJsonValue::Object, true},
        {"camera", QJsonValue::Object, false},
        {"cameraTriggerDistance", QJsonValue::Double, true},
        {"manualGrid", QJsonValue::Bool, true},
        {"fixedValueIsAltitude", QJsonValue::Bool, true},
        {"hoverAndCapture", QJsonValue::Bool, false},
        {"refly90Degrees", QJsonValue::Bool, false},
        {"cameraTriggerInTurnaround", QJsonValue::Bool, false},
    };
    if (!JsonParsing::validateKeys(complexObject, keys, errorString)) {
        return false;
    }
    const QString type = complexObject.value(surveyLatin(surveyTypeKey)).toString();
    const QString complexType = complexObject.value(surveyLatin(surveyComplexItemTypeKey)).toString();
    if (type != surveyLatin(surveyComplexItemTypeValue) || complexType != surveyLatin(jsonComplexItemTypeValue)) {
        errorString = tr("%1 does not support loading this complex mission item type: %2:%3")
                          .arg(QCoreApplication::applicationName(), type, complexType);
        return false;
    }

    _ignoreRecalc = true;
    // Each exit after the flag is set passes through this helper, whether the load succeeded or
    // not, so recalculation is switched back on.
    const auto done = [this](bool result) {
        _ignoreRecalc = false;
        return result;
    };
    setSequenceNumber(sequenceNumber);

    hoverAndCapture()->setRawValue(complexObject.value(QStringLiteral("hoverAndCapture")).toBool(false));
    refly90Degrees()->setRawValue(complexObject.value(QStringLiteral("refly90Degrees")).toBool(false));
    // When the key is absent, triggering in turnarounds is taken as on, while the two options
    // above default to off.
    cameraTriggerInTurnAround()->setRawValue(
        complexObject.value(QStringLiteral("cameraTriggerInTurnaround")).toBool(true));
    _cameraCalc.valueSetIsDistance()->setRawValue(complexObject.value(QStringLiteral("fixedValueIsAltitude")).toBool());
    _cameraCalc.setDistanceMode(complexObject.value(QStringLiteral("relativeAltitude")).toBool(true)
                                    ? MissionController::AltitudeFrameRelative
                                    : MissionController::AltitudeFrameAbsolute);
    const bool manualGrid = complexObject.value(QStringLiteral("manualGrid")).toBool();

    const QJsonObject grid = complexObject.value(QStringLiteral("grid")).toObject();
    const QList<JsonParsing::KeyValidateInfo> gridKeys = {
        {"altitude", QJsonValue::Double, true},      {"relativeAltitude", QJsonValue::Bool, true},
        {"angle", QJsonValue::Double, true},         {"spacing", QJsonValue::Double, true},
        {surveyEntryLocationKey, QJsonValue::Double, false}, {"turnAroundDistance", QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(grid, gridKeys, errorString)) {
        return done(false);
    }
    _gridAngle->setRawValue(grid.value(QStringLiteral("angle")).toDouble());
    turnAroundDistance()->setRawValue(grid.value(QStringLiteral("turnAroundDistance")).toDouble());
    // Plans without an entry location get 1, which reverses the transect order, and not the 0 that
    // would leave the generated order alone.
    _entryLocation = grid.contains(surveyLatin(surveyEntryLocationKey)) ? grid.value(surveyLatin(surveyEntryLocationKey)).toInt() : 1;
    _cameraCalc.distanceToSurface()->setRawValue(grid.value(QStringLiteral("altitude")).toDouble());
    _cameraCalc.adjustedFootprintSide()->setRawValue(grid.value(QStringLiteral("spacing")).toDouble());
    _cameraCalc.adjustedFootprintFrontal()->setRawValue(
        complexObject.value(QStringLiteral("cameraTriggerDistance")).toDouble());

    // The key check treats the camera object as optional because a manual grid has no use for it.
    // It is mandatory in this branch, so its presence is tested separately.
    if (!manualGrid) {
        if (!complexObject.contains(QStringLiteral("camera"))) {
            errorString = tr("%1 but %2 object is missing").arg(QStringLiteral("manualGrid = false"),
                                                                QStringLiteral("camera"));
            return done(false);
        }
        QJsonObject camera = complexObject.value(QStringLiteral("camera")).toObject();
        // Some plans store the side overlap under a different key. It is renamed before
        // validation, which accepts only the newer spelling, so both forms then follow the same
        // path.
        if (camera.contains(QStringLiteral("imageSizeOverlap"))) {
            camera.insert(QStringLiteral("imageSideOverlap"), camera.value(QStringLiteral("imageSizeOverlap")));
            camera.remove(QStringLiteral("imageSizeOverlap"));
        }
        const QList<JsonParsing::KeyValidateInfo> cameraKeys = {
            {"groundResolution", QJsonValue::Double, true}, {"imageFrontalOverlap", QJsonValue::Double, true},
            {"imageSideOverlap", QJsonValue::Double, true}, {"sensorWidth", QJsonValue::Double, true},
            {"sensorHeight", QJsonValue::Double, true},     {"resolutionWidth", QJsonValue::Double, true},
            {"resolutionHeight", QJsonValue::Double, true}, {"focalLength", QJsonValue::Double, true},
            {"name", QJsonValue::String, true},             {"orientationLandscape", QJsonValue::Bool, true},
            {"minTriggerInterval", QJsonValue::Double, false},
        };
        if (!JsonParsing::validateKeys(camera, cameraKeys, errorString)) {
            return done(false);
        }
        const auto number = [&camera](const char *key) { return camera.value(surveyLatin(key)).toDouble(); };
        _cameraCalc.landscape()->setRawValue(camera.value(QStringLiteral("orientationLandscape")).toBool(true));
        _cameraCalc.frontalOverlap()->setRawValue(camera.value(QStringLiteral("imageFrontalOverlap")).toInt());
        _cameraCalc.sideOverlap()->setRawValue(camera.value(QStringLiteral("imageSideOverlap")).toInt());
        _cameraCalc.sensorWidth()->setRawValue(number("sensorWidth"));
        _cameraCalc.sensorHeight()->setRawValue(number("sensorHeight"));
        _cameraCalc.focalLength()->setRawValue(number("focalLength"));
        _cameraCalc.imageWidth()->setRawValue(camera.value(QStringLiteral("resolutionWidth")).toInt());
        _cameraCalc.imageHeight()->setRawValue(camera.value(QStringLiteral("resolutionHeight")).toInt());
        // This key is optional, and a missing one reads as 0.
        _cameraCalc.minTriggerInterval()->setRawValue(number("minTriggerInterval"));
        _cameraCalc.imageDensity()->setRawValue(number("groundResolution"));
        _cameraCalc.fixedOrientation()->setRawValue(false);
        // The stored name is converted to its canonical form first, and that same form is then
        // used for both the name Fact and the brand and model selection, so the two agree.
        const QString cameraName = _cameraCalc.canonicalCameraName(camera.value(QStringLiteral("name")).toString());
        _cameraCalc.cameraName()->setRawValue(cameraName);
        _cameraCalc.selectBrandModelForCameraName(cameraName);
    } else {
        _cameraCalc.cameraName()->setRawValue(surveyLatin(CameraCalc::manualCameraName));
    }
    // The polygon is read last. If it cannot be read it is cleared, so a failed load does not
    // leave part of an outline behind.
    if (!_surveyAreaPolygon.loadFromJson(complexObject, true, errorString)) {
        _surveyAreaPolygon.clear();
        return done(false);
    }
    return done(true);
}

// The second pass flies the same area with the grid turned by 90 degrees. It must follow the
// first, because it looks at where the last transect in _transects ends to decide how to continue.
void SurveyComplexItem::_rebuildTransectsPhase1()
{
    _rebuildTransectsPhase1WorkerSinglePolygon(false);
    if (refly90Degrees()->rawValue().toBool()) {
        _rebuildTransectsPhase1WorkerSinglePolygon(true);
    }
}

// Reduces each line to the part between its two most distant crossings with the polygon. On a
// concave outline a line crossing at 0, 10, 20 and 40 becomes one piece from 0 to 40, so the gap
// between 10 and 20 is flown as well. Lines that miss the polygon are dropped, so the result can
// be shorter than the input. The result is cleared first and therefore must not be the same list
// as the input.
void SurveyComplexItem::_clipLinesToPolygon(const QList<QLineF> &lines, const QPolygonF &polygon,
                                            QList<QLineF> &result)
{
    result.clear();
    for (const QLineF &line : lines) {
        QList<QPointF> crossings;
        // Edges are formed from neighbouring points only, so the caller has to repeat the first
        // vertex at the end or the closing edge is missed.
        for (qsizetype j = 0; j + 1 < polygon.size(); j++) {
            QPointF crossing;
            const QLineF edge(polygon[j], polygon[j + 1]);
            // A line through a vertex meets two edges at the same point. Dropping the repeat keeps
            // a line that merely touches a corner from counting as two crossings.
            if (line.intersects(edge, &crossing) == QLineF::BoundedIntersection && !crossings.contains(crossing)) {
                crossings.append(crossing);
            }
        }
        if (crossings.size() < 2) {
            continue;
        }
        // All pairs are compared because crossings arrive in the order of the polygon's edges, not
        // along the line. That order also decides which way the kept piece points.
        QLineF best;
        double bestLength = 0;
        for (qsizetype k = 0; k < crossings.size(); k++) {
            for (qsizetype l = 0; l < crossings.size(); l++) {
                const QLineF candidate(crossings[k], crossings[l]);
                if (candidate.length() > bestLength) {
                    bestLength = candidate.length();
                    best = candidate;
                }
            }
        }
        result.append(best);
    }
}

// Both the outer list and its transects must be non-empty, since their first and last elements are
// taken unchecked; the caller tests this. The list is changed in place.
void SurveyComplexItem::_orderForNearestStart(const QGeoCoordinate &reference,
                                              QList<QList<QGeoCoordinate>> &transects)
{
    const double a = reference.distanceTo(transects.first().first());
    const double b = reference.distanceTo(transects.first().last());
    const double c = reference.distanceTo(transects.last().first());
    if (c < std::min(a, b)) {
        std::reverse(transects.begin(), transects.end());
    } else if (a > b) {
        for (QList<QGeoCoordinate> &transect : transects) {
            std::reverse(transect.begin(), transect.end());
        }
    }
}

// Picks one of four starting corners by combining two reversals. With transects a1-a2 and b1-b2,
// location 0 starts at a1, 1 at b1, 2 at a2 and 3 at b2. This expects all transects to point the
// same way, so it must run before every second one is turned round.
void SurveyComplexItem::_adjustTransectsToEntryPointLocation(QList<QList<QGeoCoordinate>> &transects) const
{
    if (transects.isEmpty()) {
        return;
    }
    if (_entryLocation == 2 || _entryLocation == 3) {
        qCDebug(SurveyComplexItemLog) << "_adjustTransectsToEntryPointLocation Reverse Points";
        for (QList<QGeoCoordinate> &transect : transects) {
            std::reverse(transect.begin(), transect.end());
        }
    }
    if (_entryLocation == 1 || _entryLocation == 3) {
        qCDebug(SurveyComplexItemLog) << "_adjustTransectsToEntryPointLocation Reverse Transects";
        std::reverse(transects.begin(), transects.end());
    }
    qCDebug(SurveyComplexItemLog) << "_adjustTransectsToEntryPointLocation Modified entry point:entryLocation"
                                  << transects.first().first() << _entryLocation;
}

// Appends one complete grid to _transects without clearing what is there, which is how the refly
// pass adds to the first. Fewer than three vertices or an outline without extent adds nothing.
void SurveyComplexItem::_rebuildTransectsPhase1WorkerSinglePolygon(bool refly)
{
    if (_ignoreRecalc) {
        return;
    }
    // Loaded items describe the previous geometry, and the shot count prefers them over _transects
    // while they exist. They are dropped before the vertex check, so that they also go when the
    // outline is no longer complete.
    _clearLoadedMissionItems();
    if (_surveyAreaPolygon.count() < 3) {
        return;
    }

    // The first vertex serves as the origin of the flat coordinate system, and the same origin
    // must be used to convert back at the end. Its own offset is zero by definition, so the loop
    // skips its conversion.
    const QList<QGeoCoordinate> vertices = _surveyAreaPolygon.coordinateList();
    const QGeoCoordinate tangentOrigin = vertices.first();
    qCDebug(SurveyComplexItemLog) << "_rebuildTransectsPhase1 Convert polygon to NED - _surveyAreaPolygon.count():tangentOrigin"
                                  << vertices.size() << tangentOrigin;
    QList<QPointF> points;
    for (qsizetype i = 0; i < vertices.size(); i++) {
        double north = 0, east = 0, down = 0;
        if (i != 0) {
            OBKGeo::convertGeodeticToNed(vertices[i], tangentOrigin, north, east, down);
        }
        // East is x and north is y, so an unrotated vertical line runs north. The conversion back
        // has to swap them again.
        points.append(QPointF(east, north));
        qCDebug(SurveyComplexItemLog) << "_rebuildTransectsPhase1 vertex:x:y" << east << north;
    }

    double gridAngle = _gridAngle->rawValue().toDouble();
    const double gridSpacing = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    // Once only: 300 becomes 120.
    if (gridAngle > 90.0) {
        gridAngle -= 180.0;
    } else if (gridAngle < -90.0) {
        gridAngle += 180.0;
    }
    // Added after the range adjustment, so the angle may pass 90: a grid at 60 is reflown at 150.
    // The rotation below accepts any angle.
    if (refly) {
        gridAngle += 90.0;
    }
    qCDebug(SurveyComplexItemLog) << "_rebuildTransectsPhase1 Clamped grid angle" << gridAngle;
    qCDebug(SurveyComplexItemLog) << "_rebuildTransectsPhase1 gridSpacing:gridAngle:refly" << gridSpacing << gridAngle
                                  << refly;

    QPolygonF polygon;
    for (const QPointF &point : std::as_const(points)) {
        polygon << point;
    }
    // Closes the outline, because clipping looks only at edges between neighbouring points.
    polygon << points.first();

    const QRectF boundingRect = polygon.boundingRect();
    const QPointF center = boundingRect.center();
    qCDebug(SurveyComplexItemLog) << "Bounding rect" << boundingRect.topLeft() << boundingRect.bottomRight();
    const double diagonal = std::hypot(boundingRect.width(), boundingRect.height());
    const double maxWidth = 1.5 * diagonal;
    const double halfWidth = maxWidth / 2.0;
    // Written as a negated comparison so that NaN ends here as well as zero. Without this stop the
    // line sweep would have no extent to cover.
    if (!(maxWidth > 0)) {
        qCWarning(SurveyComplexItemLog)
            << "Degenerate polygon bounding rect (all vertices coincident or collinear), aborting transect rebuild";
        return;
    }

    // The sign is flipped because positive mathematical angles turn anticlockwise, while the grid
    // angle turns clockwise from north like a compass heading. At 90, a line from south to north
    // becomes one from west to east.
    const double theta = -gridAngle * M_PI / 180.0;
    const auto rotate = [&center, theta](double px, double py) {
        const double dx = px - center.x();
        const double dy = py - center.y();
        return QPointF(center.x() + std::cos(theta) * dx - std::sin(theta) * dy,
                       center.y() + std::sin(theta) * dx + std::cos(theta) * dy);
    };
    const auto makeLine = [&](double x) {
        return QLineF(rotate(x, center.y() - halfWidth), rotate(x, center.y() + halfWidth));
    };

    QList<QLineF> lines;
    // Without a usable spacing the sweep below would never advance, so a single line through the
    // centre is used.
    if (gridSpacing <= 0) {
        qCWarning(SurveyComplexItemLog) << "Grid spacing" << gridSpacing
                                        << "is invalid, falling back to single center transect";
        lines.append(makeLine(center.x()));
    } else {
        double spacing = gridSpacing;
        // Limits the work when the spacing is tiny compared with the area. For a diagonal of 500
        // the smallest spacing is 0.5, which makes about 1500 candidate lines over the 750 wide
        // sweep; those outside the polygon are clipped away afterwards.
        if (spacing < diagonal / surveyMaxTransects) {
            qCWarning(SurveyComplexItemLog) << "Transect spacing" << spacing << "raised to" << diagonal / surveyMaxTransects
                                            << "to limit transect count to" << surveyMaxTransects;
            spacing = diagonal / surveyMaxTransects;
        }
        // Starts at the edge of the sweep and not at the centre. A sweep of 750 with a spacing of
        // 100 gives eight lines, at offsets from -375 to 325.
        for (double x = center.x() - halfWidth; x < center.x() + halfWidth; x += spacing) {
            lines.append(makeLine(x));
        }
    }

    QList<QLineF> clipped;
    _clipLinesToPolygon(lines, polygon, clipped);
    if (clipped.size() < 2) {
        // A polygon narrower than the spacing still gets one transect through its middle.
        QLineF centred = lines.first();
        // Shifts the line so that its midpoint lies on the centre of the bounding box while
        // keeping its direction. Clipping then replaces the earlier result, including a single
        // line that may have survived. It can still end up empty if this line misses a concave
        // outline.
        centred.translate(center - centred.center());
        _clipLinesToPolygon({centred}, polygon, clipped);
    }
    if (!clipped.isEmpty()) {
        // Clipping can leave neighbouring lines pointing opposite ways, for instance at 90 and 270
        // degrees. They are turned to match the first, because the entry choice and the
        // alternating reversal further down both depend on a common direction.
        const double firstAngle = clipped.first().angle();
        for (QLineF &line : clipped) {
            if (std::fabs(line.angle() - firstAngle) > 1.0) {
                line = QLineF(line.p2(), line.p1());
            }
        }
    }

    QList<QList<QGeoCoordinate>> transects;
    for (const QLineF &line : std::as_const(clipped)) {
        QGeoCoordinate first, second;
        OBKGeo::convertNedToGeodetic(line.p1().y(), line.p1().x(), 0, tangentOrigin, first);
        OBKGeo::convertNedToGeodetic(line.p2().y(), line.p2().x(), 0, tangentOrigin, second);
        transects.append({first, second});
    }

    _adjustTransectsToEntryPointLocation(transects);

    // Applies only to the second pass, and only if the first one produced something. The reference
    // is the very last point flown, which is the turnaround point when a turnaround distance is
    // set.
    if (refly && !_transects.isEmpty() && !transects.isEmpty()) {
        _orderForNearestStart(_transects.last().last().coordinate, transects);
    }

    // Visits every second transect on the way out and the skipped ones on the way back, which
    // makes most turns twice as wide. Six transects are flown as 0, 2, 4, 5, 3, 1 and five as 0,
    // 2, 4, 3, 1.
    if (_flyAlternateTransects->rawValue().toBool()) {
        QList<QList<QGeoCoordinate>> alternating;
        for (qsizetype i = 0; i < transects.size(); i += 2) {
            alternating.append(transects[i]);
        }
        // Begins at the highest odd index. The index is signed because an empty list, or one with
        // a single transect, starts at -1 and must skip the loop.
        for (qsizetype i = transects.size() % 2 == 0 ? transects.size() - 1 : transects.size() - 2; i > 0; i -= 2) {
            alternating.append(transects[i]);
        }
        transects = alternating;
    }

    // Makes the path go back and forth, so that each transect starts near the end of the previous
    // one. It must come after the reordering, since it depends on the position in flying order.
    // The first transect is left alone, which preserves the chosen entry.
    for (qsizetype i = 1; i < transects.size(); i += 2) {
        std::reverse(transects[i].begin(), transects[i].end());
    }

    const double trigger = triggerDistance();
    const bool hover = hoverAndCapture()->rawValue().toBool();
    const double turnaround = turnAroundDistance()->rawValue().toDouble();
    for (const QList<QGeoCoordinate> &ends : std::as_const(transects)) {
        const QGeoCoordinate &entry = ends.first();
        const QGeoCoordinate &exit = ends.last();
        Transect transect = {{entry, PointTransectEntry}, {exit, PointTransectExit}};
        // Places capture points between the ends at multiples of the trigger distance from the
        // entry. A transect of 95 with a trigger of 20 gets four, at 20, 40, 60 and 80.
        if (trigger != 0 && hover) {
            const double length = entry.distanceTo(exit);
            const double azimuth = entry.azimuthTo(exit);
            if (length > trigger) {
                const int innerPoints = int(std::floor(length / trigger));
                qCDebug(SurveyComplexItemLog) << "cInnerHoverPoints" << innerPoints;
                for (int i = 1; i <= innerPoints; i++) {
                    // Index i works as the insert position because the entry is still at index 0,
                    // which is why the turnaround points are added later.
                    transect.insert(i, {entry.atDistanceAndAzimuth(i * trigger, azimuth), PointHoverCapture});
                }
            }
        }
        // A negative distance along the heading towards the other end gives a point outside the
        // transect, in line with it. The vehicle thus reaches the entry already on course and
        // turns only after the exit.
        if (turnaround > 0) {
            QGeoCoordinate before = entry.atDistanceAndAzimuth(-turnaround, entry.azimuthTo(exit));
            QGeoCoordinate after = exit.atDistanceAndAzimuth(-turnaround, exit.azimuthTo(entry));
            // A NaN altitude makes these coordinates two-dimensional, so they carry no altitude of
            // their own.
            before.setAltitude(std::numeric_limits<double>::quiet_NaN());
            after.setAltitude(std::numeric_limits<double>::quiet_NaN());
            transect.prepend({before, PointTurnaround});
            transect.append({after, PointTurnaround});
        }
        _transects.append(transect);
    }
}

// Picks the source of the count in order of precedence: none without a trigger distance, then the
// whole path, then loaded mission items, then the generated transects. Loaded items come before
// _transects because a plan loaded with its items has not generated any.
void SurveyComplexItem::_recalcCameraShots()
{
    const double trigger = triggerDistance();
    const bool hover = hoverAndCapture()->rawValue().toBool();
    int shots = 0;
    if (trigger == 0) {
        shots = 0;
    } else if (cameraTriggerInTurnAround()->rawValue().toBool()) {
        // The camera also runs through the turns here, so the complete distance counts. A path of
        // 1050 with a trigger of 100 gives 11, as a partial interval is rounded up.
        shots = int(std::ceil(_complexDistance / trigger));
    } else if (!_loadedMissionItems.isEmpty() && hover) {
        // With hover and capture each photo is a command of its own, so counting those commands is
        // enough.
        for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
            if (item->command() == MAV_CMD_IMAGE_START_CAPTURE) {
                shots++;
            }
        }
    } else if (!_loadedMissionItems.isEmpty()) {
        // Rebuilds the photographed stretches from the command sequence. Waypoints before the
        // trigger starts keep overwriting the start, and those after it overwrite the end, so a
        // stretch runs from the last waypoint before triggering to the last one before it stops.
        QGeoCoordinate start, end;
        bool triggerOn = false;
        for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
            if (item->command() == MAV_CMD_NAV_WAYPOINT) {
                (triggerOn ? end : start) = QGeoCoordinate(item->param5(), item->param6());
            } else if (item->command() == MAV_CMD_DO_SET_CAM_TRIGG_DIST) {
                if (item->param1() > 0) {
                    triggerOn = true;
                } else {
                    // A stop command without a preceding start, or without a waypoint in between,
                    // has no valid pair and adds nothing. Both points are then reset so that the
                    // next stretch cannot reuse them.
                    if (start.isValid() && end.isValid()) {
                        shots += int(std::ceil(end.distanceTo(start) / trigger));
                    }
                    start = QGeoCoordinate();
                    end = QGeoCoordinate();
                    triggerOn = false;
                }
            }
        }
    } else {
        // Turnaround points are the outermost ones in a transect, so the camera's stretch lies
        // between the second and the second to last. In hover mode the full span is used.
        const bool skipTurnarounds = turnAroundDistance()->rawValue().toDouble() > 0 && !hover;
        for (const Transect &transect : std::as_const(_transects)) {
            if (transect.size() < 2) {
                continue;
            }
            // With four or more points, index 1 is the entry. Shorter transects fall back to their
            // outer points, so the index is not taken from a list without turnarounds.
            const QGeoCoordinate from = skipTurnarounds && transect.size() >= 4 ? transect[1].coordinate
                                                                                 : transect.first().coordinate;
            const QGeoCoordinate to = skipTurnarounds && transect.size() >= 4
                                          ? transect[transect.size() - 2].coordinate
                                          : transect.last().coordinate;
            // Rounding is done per transect and not on the sum: two stretches of 95 with a trigger
            // of 20 give 5 each, so 10 in total.
            shots += int(std::ceil(from.distanceTo(to) / trigger));
        }
    }
    _setCameraShots(shots);
}
