/*
 * Turns a drawn centre line and a width into parallel transects, a polygon of the covered strip, a
 * photo count and JSON for plans and presets. An edit of the line or the width marks the item
 * dirty and redraws the polygon, while _rebuildTransectsPhase1 lays out the transects. Spacing
 * comes from the camera footprint and the transect count from width over spacing, and both the
 * layout and the photo count rely on that number. A plan load holds rebuilds back with
 * _ignoreRecalc until its values are in place.
 */
#include "CorridorScanComplexItem.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(CorridorScanComplexItemLog, "Plan.CorridorScanComplexItem")

namespace {

constexpr const char *corridorVersionKey = "version";
constexpr const char *corridorTypeKey = "type";
constexpr const char *corridorComplexItemTypeKey = "complexItemType";
constexpr const char *corridorCorridorWidthName = "CorridorWidth";
constexpr const char *corridorEntryPointKey = "EntryPoint";
constexpr const char *corridorPolylineKey = "polyline";

// Bounds the work for a wide corridor with a tiny footprint: _calcTransectSpacing widens the
// spacing to fit, and _transectCount clamps to it as well.
constexpr int corridorMaxTransects = 1000;

QString corridorLatin(const char *text)
{
    return QString::fromLatin1(text);
}

// Reverses a transect and keeps its first point flown on the transect proper its entry.
void corridorReverseTransect(TransectStyleComplexItem::Transect &transect)
{
    std::reverse(transect.begin(), transect.end());
    // Reversing alone would put the exit first: entry, interior, exit becomes exit, interior,
    // entry, and the swap makes it entry, interior, exit again. Turnaround points keep their kind,
    // as one lies at either end.
    for (TransectStyleComplexItem::TransectPoint &point : transect) {
        if (point.kind == TransectStyleComplexItem::PointTransectEntry) {
            point.kind = TransectStyleComplexItem::PointTransectExit;
        } else if (point.kind == TransectStyleComplexItem::PointTransectExit) {
            point.kind = TransectStyleComplexItem::PointTransectEntry;
        }
    }
}

} // namespace

CorridorScanComplexItem::CorridorScanComplexItem(PlanMasterController *masterController, bool flyView,
                                                 const QString &kmlOrShpFile)
    : TransectStyleComplexItem(masterController, flyView, corridorLatin(settingsGroup))
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CorridorScan.SettingsGroup.json"), this))
{
    _corridorWidth = new SettingsFact(corridorLatin(settingsGroup), _metaDataMap.value(corridorLatin(corridorCorridorWidthName)), this);
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/CorridorScanEditor.qml");
    // Merged per sending class, so each concrete pattern names its own.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&TransectStyleComplexItem::_updateFlightPathSegmentsSignal), &staticMetaObject);
    // The application's default altitude is used unless a known camera is flown at a distance that
    // was itself the value set; that distance is kept.
    if (_cameraCalc.isManualCamera() || !_cameraCalc.valueSetIsDistance()->rawValue().toBool()) {
        const SettingsManager *manager = SettingsManager::instance();
        if (AppSettings *settings = manager ? manager->appSettings() : nullptr) {
            _cameraCalc.distanceToSurface()->setRawValue(settings->defaultMissionItemAltitude()->rawValue());
        }
    }

    (void) connect(_corridorWidth, &Fact::valueChanged, this, &CorridorScanComplexItem::_setDirty);
    (void) connect(&_corridorPolyline, &OBKMapPolyline::pathChanged, this, &CorridorScanComplexItem::_setDirty);
    (void) connect(&_corridorPolyline, &OBKMapPolyline::dirtyChanged, this,
                   &CorridorScanComplexItem::_polylineDirtyChanged);
    (void) connect(&_corridorPolyline, &OBKMapPolyline::pathChanged, this,
                   &CorridorScanComplexItem::_rebuildCorridorPolygon);
    (void) connect(_corridorWidth, &Fact::valueChanged, this, &CorridorScanComplexItem::_rebuildCorridorPolygon);
    (void) connect(&_corridorPolyline, &OBKMapPolyline::isValidChanged, this,
                   &CorridorScanComplexItem::_updateWizardMode);
    (void) connect(&_corridorPolyline, &OBKMapPolyline::traceModeChanged, this,
                   &CorridorScanComplexItem::_updateWizardMode);

    // Loaded after the connections are made, so that a pathChanged from the load reaches
    // _rebuildCorridorPolygon. The path is a starting state and not an edit, hence the cleared
    // flag.
    if (!kmlOrShpFile.isEmpty()) {
        _corridorPolyline.loadKMLOrSHPFile(kmlOrShpFile);
        _corridorPolyline.setDirty(false);
    }
    // Has to come last, because the steps above can set the dirty flag through the connected
    // slots.
    setDirty(false);
}

CorridorScanComplexItem::~CorridorScanComplexItem() = default;

Fact *CorridorScanComplexItem::corridorWidth() const
{
    return _corridorWidth;
}

void CorridorScanComplexItem::_polylineDirtyChanged(bool dirty)
{
    // Only a change to dirty is passed on. A polyline marked clean says nothing about the width or
    // the camera values, so the item's own flag stays.
    if (dirty) {
        setDirty(true);
    }
}

void CorridorScanComplexItem::_updateWizardMode()
{
    // Works one way: the wizard ends once there are two vertices and tracing is over, and later
    // edits do not bring it back.
    if (_corridorPolyline.count() >= 2 && !_corridorPolyline.traceMode() && _wizardMode) {
        setWizardMode(false);
    }
}

double CorridorScanComplexItem::timeBetweenShots() const
{
    // A speed of 0 gives 0 in place of a division by zero. A trigger distance of 20 at a speed of
    // 5 gives 4.
    return _vehicleSpeed == 0 ? 0 : triggerDistance() / _vehicleSpeed;
}

void CorridorScanComplexItem::_rebuildCorridorPolygon()
{
    // A single vertex has no direction to offset from, so there is no strip and the old polygon is
    // emptied.
    if (_corridorPolyline.count() < 2) {
        _surveyAreaPolygon.clear();
        return;
    }
    const double halfWidth = _corridorWidth->rawValue().toDouble() / 2.0;
    QList<QGeoCoordinate> outline = _corridorPolyline.offsetPolyline(halfWidth);
    const QList<QGeoCoordinate> other = _corridorPolyline.offsetPolyline(-halfWidth);
    // The second side is added backwards so the outline runs up one side and down the other: sides
    // A1 A2 and B1 B2 give A1 A2 B2 B1. In forward order the edges would cross.
    outline.append(QList<QGeoCoordinate>(other.crbegin(), other.crend()));
    _surveyAreaPolygon.setPath(outline);
}

double CorridorScanComplexItem::_calcTransectSpacing() const
{
    const double spacing = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    const double width = _corridorWidth->rawValue().toDouble();
    // Without a usable footprint the result is 0, which _transectCount answers with a single
    // transect.
    if (spacing <= 0) {
        return 0;
    }
    if (width <= 0) {
        qCWarning(CorridorScanComplexItemLog) << "Corridor width" << width << "is invalid, skipping transect count cap";
        return spacing;
    }
    // A width of 500 allows a spacing of no less than 500 / 1000 = 0.5. A footprint of 0.1 would
    // need 5000 transects, so it is raised to 0.5.
    if (spacing < width / corridorMaxTransects) {
        qCWarning(CorridorScanComplexItemLog) << "Transect spacing" << spacing << "raised to" << width / corridorMaxTransects
                                              << "to limit transect count to" << corridorMaxTransects;
        return width / corridorMaxTransects;
    }
    return spacing;
}

int CorridorScanComplexItem::_transectCount() const
{
    const double width = _corridorWidth->rawValue().toDouble();
    const double spacing = _calcTransectSpacing();
    if (width <= 0 || spacing <= 0) {
        return 1;
    }
    // Rounded up so the far edge is covered too: width 100 at spacing 30 gives 3.33, so 4
    // transects. The clamp also catches a quotient that rounding pushes just above the limit.
    return std::min(corridorMaxTransects, int(std::ceil(width / spacing)));
}

void CorridorScanComplexItem::rotateEntryPoint()
{
    // With one transect a change of side alters nothing, so the step is 2 and the order goes 0, 2,
    // 0. With more it goes 0, 1, 2, 3, 0.
    _entryPoint += _transectCount() < 2 ? 2 : 1;
    if (_entryPoint > EntryPointStartOppositeEndOppositeSide) {
        _entryPoint = EntryPointDefaultOrder;
    }
    _rebuildTransects();
}

void CorridorScanComplexItem::_rebuildTransectsPhase1()
{
    // During a plan load the values arrive one by one, and a layout made from half of them would
    // be wrong.
    if (_ignoreRecalc) {
        return;
    }
    // Items loaded with the plan describe the former transects, so they are dropped before new
    // ones are laid out.
    _clearLoadedMissionItems();
    const double spacing = _calcTransectSpacing();
    const int count = _transectCount();
    if (_corridorPolyline.count() < 2) {
        return;
    }
    const double width = _corridorWidth->rawValue().toDouble();
    const double turnaround = turnAroundDistance()->rawValue().toDouble();
    // The loop only appends and the steps after it reorder the whole list, so _transects has to be
    // empty on entry.
    for (int k = 0; k < count; k++) {
        // The first transect lies half a spacing inside the edge, so its footprint ends on the
        // edge. Width 100, spacing 30 and count 4 give 35, 5, -25 and -55; the last footprint
        // reaches past the edge at -50. A single transect follows the centre line itself.
        const double offset = count == 1 ? 0 : width / 2 - spacing / 2 - k * spacing;
        const QList<QGeoCoordinate> points = _corridorPolyline.offsetPolyline(offset);
        const qsizetype m = points.size();
        // An offset copy with fewer than two points cannot be flown and has no bearing for a
        // turnaround, so _transects can end up shorter than count.
        if (m < 2) {
            continue;
        }
        Transect transect;
        for (qsizetype i = 0; i < m; i++) {
            const TransectPointKind kind = i == 0       ? PointTransectEntry
                                           : i == m - 1 ? PointTransectExit
                                                        : PointInterior;
            transect.append({points[i], kind});
        }
        if (turnaround > 0) {
            // The bearing points into the transect and the distance is negative, so the point
            // falls outside: -30 towards a next point due north lies 30 m south of the start. The
            // far end does the same with the bearing back to its neighbour.
            QGeoCoordinate before = points[0].atDistanceAndAzimuth(-turnaround, points[0].azimuthTo(points[1]));
            QGeoCoordinate after =
                points[m - 1].atDistanceAndAzimuth(-turnaround, points[m - 1].azimuthTo(points[m - 2]));
            // The new point takes over the altitude of the point it was computed from; NaN makes
            // it a coordinate without altitude.
            before.setAltitude(std::numeric_limits<double>::quiet_NaN());
            after.setAltitude(std::numeric_limits<double>::quiet_NaN());
            transect.prepend({before, PointTurnaround});
            transect.append({after, PointTurnaround});
        }
        _transects.append(transect);
    }

    // Changes the side of the corridor that is flown first, not the direction of the transects.
    if (_entryPoint == EntryPointStartSameEndOppositeSide || _entryPoint == EntryPointStartOppositeEndOppositeSide) {
        std::reverse(_transects.begin(), _transects.end());
    }
    // Flips every transect, so the first one starts at the other end of the line.
    if (_entryPoint == EntryPointStartOppositeEndSameSide || _entryPoint == EntryPointStartOppositeEndOppositeSide) {
        for (Transect &transect : _transects) {
            corridorReverseTransect(transect);
        }
    }
    // Every second transect is flipped to begin at the end where the one before it stopped. This
    // must follow the reordering: with four transects, alternating first and reversing the list
    // afterwards would flip the first one and start the flight at the wrong end.
    for (qsizetype i = 1; i < _transects.size(); i += 2) {
        corridorReverseTransect(_transects[i]);
    }
}

void CorridorScanComplexItem::_recalcCameraShots()
{
    const double trigger = triggerDistance();
    int shots = 0;
    // Also keeps the divisions below away from a zero divisor.
    if (trigger == 0) {
        shots = 0;
    } else if (cameraTriggerInTurnAround()->rawValue().toBool()) {
        // The camera keeps triggering through the turns, so the whole flown distance counts and
        // not just the transects.
        shots = int(std::ceil(_complexDistance / trigger));
    } else {
        const QList<QGeoCoordinate> vertices = _corridorPolyline.coordinateList();
        double length = 0;
        for (qsizetype i = 1; i < vertices.size(); i++) {
            length += vertices[i - 1].distanceTo(vertices[i]);
        }
        // Rounded up for each transect and not for the sum: length 95, trigger 10 and 4 transects
        // give 4 * 10 = 40, not 38. The centre line's length stands for that of each offset copy.
        shots = _transectCount() * int(std::ceil(length / trigger));
    }
    _setCameraShots(shots);
}

void CorridorScanComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    // Moving needs a present entry point to measure the shift from, so a corridor without one is
    // left where it is.
    if (!coordinate.isValid() || !_entryCoordinate.isValid() || _corridorPolyline.count() <= 1) {
        return;
    }
    const double distance = _entryCoordinate.distanceTo(coordinate);
    const double azimuth = _entryCoordinate.azimuthTo(coordinate);
    // Collected in full first, because the polyline being read here is cleared below.
    QList<QGeoCoordinate> moved;
    for (const QGeoCoordinate &vertex : _corridorPolyline.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _corridorPolyline.beginReset();
    _corridorPolyline.clear();
    _corridorPolyline.appendVertices(moved);
    _corridorPolyline.setDirty(true);
    _corridorPolyline.endReset();
}

QJsonObject CorridorScanComplexItem::_buildCorridorJson()
{
    QJsonObject object;
    // The base class writes first, so the keys inserted below win if a name occurs in both.
    _saveTransectStyle(object);
    object.insert(corridorLatin(corridorVersionKey), 2);
    object.insert(corridorLatin(corridorTypeKey), QStringLiteral("ComplexItem"));
    object.insert(corridorLatin(corridorComplexItemTypeKey), corridorLatin(jsonComplexItemTypeValue));
    object.insert(corridorLatin(corridorCorridorWidthName), _corridorWidth->rawValue().toDouble());
    object.insert(corridorLatin(corridorEntryPointKey), _entryPoint);
    _corridorPolyline.saveToJson(object);
    return object;
}

void CorridorScanComplexItem::save(QJsonArray &missionItems)
{
    missionItems.append(_buildCorridorJson());
}

void CorridorScanComplexItem::savePreset(const QString &presetName)
{
    storePresetObject(presetName, _buildCorridorJson());
}

void CorridorScanComplexItem::loadPreset(const QString &presetName)
{
    QString errorString;
    if (!_loadCorridorJson(fetchPresetObject(presetName), 0, errorString, true)) {
        showAppMessage(tr("Internal Error: Preset load failed. Name: %1 Error: %2").arg(presetName, errorString));
    }
    // The preset leaves the drawn line alone, so the transects have to be laid out again on it
    // with the new width, camera values and entry point.
    _rebuildTransects();
}

bool CorridorScanComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    return _loadCorridorJson(complexObject, sequenceNumber, errorString, false);
}

bool CorridorScanComplexItem::_loadCorridorJson(const QJsonObject &object, int sequenceNumber,
                                                QString &errorString, bool forPresets)
{
    _ignoreRecalc = !forPresets;
    // Each failing return goes through here: with the flag left set, _rebuildTransectsPhase1 would
    // return at once from then on.
    const auto fail = [this] {
        _ignoreRecalc = false;
        return false;
    };
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {corridorVersionKey, QJsonValue::Double, true},        {corridorTypeKey, QJsonValue::String, true},
        {corridorComplexItemTypeKey, QJsonValue::String, true}, {corridorCorridorWidthName, QJsonValue::Double, true},
        {corridorEntryPointKey, QJsonValue::Double, true},     {corridorPolylineKey, QJsonValue::Array, true},
    };
    // Keys, item type and version are checked before any pattern value is set, so an object
    // refused by these checks leaves the corridor as it was.
    if (!JsonParsing::validateKeys(object, keys, errorString)) {
        return fail();
    }
    const QString type = object.value(corridorLatin(corridorTypeKey)).toString();
    const QString complexType = object.value(corridorLatin(corridorComplexItemTypeKey)).toString();
    if (type != QLatin1String("ComplexItem") || complexType != corridorLatin(jsonComplexItemTypeValue)) {
        errorString = tr("%1 does not support loading this complex mission item type: %2:%3")
                          .arg(QCoreApplication::applicationName(), type, complexType);
        return fail();
    }
    const int version = object.value(corridorLatin(corridorVersionKey)).toInt();
    if (version != 2) {
        errorString =
            tr("%1 complex item version %2 not supported").arg(corridorLatin(jsonComplexItemTypeValue)).arg(version);
        return fail();
    }
    // A preset is applied to the line already on the map, so its stored polyline is not read,
    // though the key must be present.
    if (!forPresets && !_corridorPolyline.loadFromJson(object, true, errorString)) {
        return fail();
    }
    setSequenceNumber(sequenceNumber);
    if (!_loadTransectStyle(object, forPresets, errorString)) {
        return fail();
    }
    _corridorWidth->setRawValue(object.value(corridorLatin(corridorCorridorWidthName)).toDouble());
    _entryPoint = object.value(corridorLatin(corridorEntryPointKey)).toInt();
    // Released only now that the width and the entry point, the last values a layout needs, are
    // set.
    _ignoreRecalc = false;
    _recalcComplexDistance();
    // A photo count that is already there is kept; only a count of 0 is worked out from the line
    // and the width.
    if (_cameraShots == 0) {
        _recalcCameraShots();
    }
    return true;
}
