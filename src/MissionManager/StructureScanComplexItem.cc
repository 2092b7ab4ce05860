/*
 * Plans a scan around a structure: a ring at a set distance outside its outline, flown once per
 * altitude layer with the camera triggered by distance. Changes travel by signals: a new outline
 * or camera distance rebuilds the flight polygon, whose path change then updates sequence numbers,
 * bounds, camera shots, scan distance and the drawn segments. Heights and the frontal footprint
 * determine the layer count, which feeds most of the same results. appendMissionItems,
 * lastSequenceNumber and the segment rebuild each describe the same route and have to be changed
 * together.
 */
#include "StructureScanComplexItem.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/MissionItem.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/Parsing/JsonParsing.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaMethod>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(StructureScanComplexItemLog, "Plan.StructureScanComplexItem")

namespace {

// These names serve both as keys into the fact metadata and as JSON keys in saved plans, so
// renaming one breaks the metadata lookup and the loading of existing files.
constexpr const char *structureEntranceAltName = "EntranceAltitude";
constexpr const char *structureScanBottomAltName = "ScanBottomAlt";
constexpr const char *structureLayersName = "Layers";
constexpr const char *structureStructureHeightName = "StructureHeight";
constexpr const char *structureStartFromTopName = "StartFromTop";
constexpr const char *structureGimbalPitchName = "GimbalPitch";
// Used as a JSON key only; the camera's values are saved as a nested object below it.
constexpr const char *structureCameraCalcKey = "CameraCalc";

QString structureLatin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

StructureScanComplexItem::StructureScanComplexItem(PlanMasterController *masterController, bool flyView,
                                                   const QString &kmlOrShpFile)
    : ComplexMissionItem(masterController, flyView)
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/StructureScan.SettingsGroup.json"), this))
    , _cameraCalc(masterController, structureLatin(settingsGroup))
{
    // Looks the metadata up by name in _metaDataMap, so the map has to be filled before the first
    // fact is created. The item is the parent of each fact.
    const auto newFact = [this](const char *factName) {
        return new SettingsFact(structureLatin(settingsGroup), _metaDataMap.value(structureLatin(factName)), this);
    };
    _entranceAlt = newFact(structureEntranceAltName);
    _scanBottomAlt = newFact(structureScanBottomAltName);
    _layers = newFact(structureLayersName);
    _structureHeight = newFact(structureStructureHeightName);
    _startFromTop = newFact(structureStartFromTopName);
    _gimbalPitch = newFact(structureGimbalPitchName);
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/StructureScanEditor.qml");

    const SettingsManager *manager = SettingsManager::instance();
    if (AppSettings *settings = manager ? manager->appSettings() : nullptr) {
        // New items start from the application's default altitude instead of the value the
        // settings fact came with.
        _entranceAlt->setRawValue(settings->defaultMissionItemAltitude()->rawValue());
    }

    for (Fact *fact : {static_cast<Fact *>(_entranceAlt), static_cast<Fact *>(_scanBottomAlt),
                       static_cast<Fact *>(_layers), static_cast<Fact *>(_gimbalPitch),
                       static_cast<Fact *>(_startFromTop)}) {
        (void) connect(fact, &Fact::valueChanged, this, &StructureScanComplexItem::_setDirty);
    }
    (void) connect(_startFromTop, &Fact::valueChanged, this, &StructureScanComplexItem::_signalTopBottomAltChanged);
    (void) connect(_layers, &Fact::valueChanged, this, &StructureScanComplexItem::_signalTopBottomAltChanged);
    // These three values determine the layer count. The result lands in _layers, whose own
    // connections carry the change on to shots, distance and sequence numbers.
    for (Fact *fact : {static_cast<Fact *>(_structureHeight), static_cast<Fact *>(_scanBottomAlt),
                       _cameraCalc.adjustedFootprintFrontal()}) {
        (void) connect(fact, &Fact::valueChanged, this, &StructureScanComplexItem::_recalcLayerInfo);
    }
    (void) connect(_entranceAlt, &Fact::valueChanged, this, &StructureScanComplexItem::_updateCoordinateAltitudes);
    (void) connect(&_structurePolygon, &OBKMapPolygon::dirtyChanged, this,
                   &StructureScanComplexItem::_polygonDirtyChanged);
    (void) connect(&_structurePolygon, &OBKMapPolygon::pathChanged, this,
                   &StructureScanComplexItem::_rebuildFlightPolygon);
    (void) connect(&_structurePolygon, &OBKMapPolygon::isValidChanged, this,
                   &VisualMissionItem::readyForSaveStateChanged);
    (void) connect(&_structurePolygon, &OBKMapPolygon::isValidChanged, this,
                   &StructureScanComplexItem::_updateWizardMode);
    (void) connect(&_structurePolygon, &OBKMapPolygon::traceModeChanged, this,
                   &StructureScanComplexItem::_updateWizardMode);
    // The item count follows the flight polygon, which is rebuilt only after the outline's count
    // has changed: the outline's own count signal would report the old number.
    (void) connect(&_flightPolygon, &OBKMapPolygon::pathChanged, this,
                   &StructureScanComplexItem::_updateLastSequenceNumber);
    (void) connect(_layers, &Fact::valueChanged, this, &StructureScanComplexItem::_updateLastSequenceNumber);
    (void) connect(&_flightPolygon, &OBKMapPolygon::pathChanged, this, &StructureScanComplexItem::_flightPathChanged);
    (void) connect(_cameraCalc.distanceToSurface(), &Fact::valueChanged, this,
                   &StructureScanComplexItem::_rebuildFlightPolygon);
    (void) connect(&_flightPolygon, &OBKMapPolygon::pathChanged, this, &StructureScanComplexItem::_recalcCameraShots);
    (void) connect(_cameraCalc.adjustedFootprintSide(), &Fact::valueChanged, this,
                   &StructureScanComplexItem::_recalcCameraShots);
    (void) connect(_layers, &Fact::valueChanged, this, &StructureScanComplexItem::_recalcCameraShots);
    (void) connect(&_cameraCalc, &CameraCalc::isManualCameraChanged, this,
                   &StructureScanComplexItem::_updateGimbalPitch);
    (void) connect(_layers, &Fact::valueChanged, this, &StructureScanComplexItem::_recalcScanDistance);
    (void) connect(&_flightPolygon, &OBKMapPolygon::pathChanged, this, &StructureScanComplexItem::_recalcScanDistance);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::entryCoordinateChanged);
    (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::exitCoordinateChanged);
    (void) connect(_entranceAlt, &Fact::valueChanged, this, [this] { emit amslEntryAltChanged(amslEntryAlt()); });
    (void) connect(this, &VisualMissionItem::amslEntryAltChanged, this, &VisualMissionItem::amslExitAltChanged);
    // Both limits are announced for either signal, since the lowest and highest altitudes depend
    // on the layer altitudes as well as on the entrance altitude.
    for (auto signal : {&StructureScanComplexItem::topFlightAltChanged,
                        &StructureScanComplexItem::bottomFlightAltChanged}) {
        (void) connect(this, signal, this, &ComplexMissionItem::minAMSLAltitudeChanged);
        (void) connect(this, signal, this, &ComplexMissionItem::maxAMSLAltitudeChanged);
    }
    (void) connect(_entranceAlt, &Fact::valueChanged, this, &ComplexMissionItem::minAMSLAltitudeChanged);
    (void) connect(_entranceAlt, &Fact::valueChanged, this, &ComplexMissionItem::maxAMSLAltitudeChanged);

    (void) connect(&_flightPolygon, &OBKMapPolygon::pathChanged, this,
                   &StructureScanComplexItem::_updateFlightPathSegmentsSignal);
    // Each of these facts moves a layer or the entrance altitude, and with it the vertical
    // position of the drawn segments.
    for (Fact *fact : {static_cast<Fact *>(_startFromTop), static_cast<Fact *>(_structureHeight),
                       static_cast<Fact *>(_scanBottomAlt), _cameraCalc.adjustedFootprintFrontal(),
                       static_cast<Fact *>(_entranceAlt), static_cast<Fact *>(_layers)}) {
        (void) connect(fact, &Fact::valueChanged, this, &StructureScanComplexItem::_updateFlightPathSegmentsSignal);
    }
    if (_missionController) {
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &StructureScanComplexItem::_updateFlightPathSegmentsSignal);
    }
    (void) connect(this, &StructureScanComplexItem::_updateFlightPathSegmentsSignal, this,
                   &StructureScanComplexItem::_updateFlightPathSegmentsDontCallDirectly, Qt::QueuedConnection);
    // One edit can emit this signal several times: a new structure height emits it directly and,
    // if the layer count changes, again through _layers. The rebuild is connected as queued, so it
    // runs after the handlers of the current change have returned.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&StructureScanComplexItem::_updateFlightPathSegmentsSignal));

    // Done after the connections are in place, so a changed layer count reaches everything that
    // depends on it.
    _recalcLayerInfo();
    if (!kmlOrShpFile.isEmpty()) {
        _structurePolygon.loadKMLOrSHPFile(kmlOrShpFile);
        _structurePolygon.setDirty(false);
    }
    // Has to come last, because the recalculation and the outline load above can mark the item
    // dirty through the connections.
    setDirty(false);
}

StructureScanComplexItem::~StructureScanComplexItem() = default;

Fact *StructureScanComplexItem::entranceAlt() const { return _entranceAlt; }
Fact *StructureScanComplexItem::structureHeight() const { return _structureHeight; }
Fact *StructureScanComplexItem::scanBottomAlt() const { return _scanBottomAlt; }
Fact *StructureScanComplexItem::layers() const { return _layers; }
Fact *StructureScanComplexItem::gimbalPitch() const { return _gimbalPitch; }
Fact *StructureScanComplexItem::startFromTop() const { return _startFromTop; }

// The frontal footprint is the vertical step between layers; the side footprint is the distance
// between shots along the ring.
double StructureScanComplexItem::_layerSpacing() const
{
    return _cameraCalc.adjustedFootprintFrontal()->rawValue().toDouble();
}

// Gives the altitude of a layer's centre line relative to home, counted from 0 in flying order.
// With height 25, bottom 5 and spacing 8, starting from the bottom gives 9, 17 and 25, and
// starting from the top gives 21, 13 and 5.
double StructureScanComplexItem::_layerAltitude(int layer) const
{
    const double spacing = _layerSpacing();
    if (_startFromTop->rawValue().toBool()) {
        return _structureHeight->rawValue().toDouble() - spacing / 2 - layer * spacing;
    }
    return _scanBottomAlt->rawValue().toDouble() + spacing / 2 + layer * spacing;
}

// Layer 0 is the highest when starting from the top; otherwise the last layer is. bottomFlightAlt
// mirrors this.
double StructureScanComplexItem::topFlightAlt() const
{
    const int layerCount = _layers->rawValue().toInt();
    return _startFromTop->rawValue().toBool() ? _layerAltitude(0) : _layerAltitude(layerCount - 1);
}

double StructureScanComplexItem::bottomFlightAlt() const
{
    const int layerCount = _layers->rawValue().toInt();
    return _startFromTop->rawValue().toBool() ? _layerAltitude(layerCount - 1) : _layerAltitude(0);
}

// A side footprint of 8 at speed 5 gives 1.6 seconds. Speed 0, as before a speed is known, yields
// 0 instead of a division by zero.
double StructureScanComplexItem::timeBetweenShots() const
{
    return _vehicleSpeed == 0 ? 0 : _cameraCalc.adjustedFootprintSide()->rawValue().toDouble() / _vehicleSpeed;
}

// Without a mission controller this is NaN, which carries through every sum made with it, so the
// AMSL altitudes are then NaN as well.
double StructureScanComplexItem::_homeAltitude() const
{
    return _missionController ? _missionController->plannedHomePosition().altitude()
                              : std::numeric_limits<double>::quiet_NaN();
}

// Returns the ring vertex where the scan is entered and left, or an invalid coordinate while there
// is no flight polygon. An entry index beyond the ring falls back to vertex 0.
QGeoCoordinate StructureScanComplexItem::coordinate() const
{
    if (_flightPolygon.count() == 0) {
        return {};
    }
    return _flightPolygon.vertexCoordinate(_entryVertex < _flightPolygon.count() ? _entryVertex : 0);
}

double StructureScanComplexItem::adjustableAltitude() const
{
    return _entranceAlt->rawValue().toDouble();
}

double StructureScanComplexItem::amslEntryAlt() const
{
    return _entranceAlt->rawValue().toDouble() + _homeAltitude();
}

// The entrance altitude may lie below or above the layers, so it takes part in both limits. With
// home at 100, entrance 50 and layers from 9 to 25, the minimum is 109 and the maximum 150.
double StructureScanComplexItem::minAMSLAltitude() const
{
    return _homeAltitude() + std::min(_entranceAlt->rawValue().toDouble(), bottomFlightAlt());
}

double StructureScanComplexItem::maxAMSLAltitude() const
{
    return _homeAltitude() + std::max(_entranceAlt->rawValue().toDouble(), topFlightAlt());
}

void StructureScanComplexItem::_setDirty()
{
    setDirty(true);
}

void StructureScanComplexItem::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

// Passes on only the change to dirty. An outline that stops being dirty says nothing about the
// facts, so it must not reset the item.
void StructureScanComplexItem::_polygonDirtyChanged(bool dirty)
{
    if (dirty) {
        setDirty(true);
    }
}

void StructureScanComplexItem::_clearInternal()
{
    setDirty(true);
    emit specifiesCoordinateChanged();
    emit lastSequenceNumberChanged(lastSequenceNumber());
}

void StructureScanComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(sequenceNumber);
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// Has to match appendMissionItems: four items frame the scan and each layer adds the ring's
// vertices plus three. Starting at 5 with 4 vertices and 2 layers, 4 + 2 * 7 = 18 items are
// written, so the last one is 5 + 3 + 14 = 22.
int StructureScanComplexItem::lastSequenceNumber() const
{
    return _sequenceNumber + 3 + _layers->rawValue().toInt() * (_flightPolygon.count() + 3);
}

void StructureScanComplexItem::_updateLastSequenceNumber()
{
    emit lastSequenceNumberChanged(lastSequenceNumber());
}

// An outline needs three vertices to enclose an area, and the wizard must have finished; failing
// either, the item is not ready.
StructureScanComplexItem::ReadyForSaveState StructureScanComplexItem::readyForSaveState() const
{
    return _structurePolygon.count() < 3 || _wizardMode ? NotReadyForSaveData : ReadyForSave;
}

void StructureScanComplexItem::setMissionFlightStatus(const MissionFlightStatusRecord &status)
{
    ComplexMissionItem::setMissionFlightStatus(status);
    // The speed is compared with a tolerance, so status updates that repeat the same speed do not
    // emit the signal again.
    if (!::fuzzyCompareDoubles(_vehicleSpeed, status.vehicleSpeed)) {
        _vehicleSpeed = status.vehicleSpeed;
        emit timeBetweenShotsChanged();
    }
}

// Divides the height to be covered by the layer spacing and rounds up, so the top part is not left
// out: height 25, bottom 5 and spacing 8 give 20 / 8 = 2.5, hence 3 layers.
void StructureScanComplexItem::_recalcLayerInfo()
{
    const double spacing = _layerSpacing();
    // A bottom altitude above the structure height counts as no span, which still gives one layer
    // below.
    const double span = std::max(0.0, _structureHeight->rawValue().toDouble() - _scanBottomAlt->rawValue().toDouble());
    const double quotient = spacing == 0 ? 0 : std::ceil(span / spacing);
    // Checked before the cast to int, because converting NaN or infinity to an integer is
    // undefined. The count never falls below 1.
    const int layerCount = std::isfinite(quotient) ? std::max(1, int(quotient)) : 1;
    _layers->setRawValue(layerCount);
}

// Both are sent because switching the start side can change both. A new layer count moves only the
// altitude at the far end from the start.
void StructureScanComplexItem::_signalTopBottomAltChanged()
{
    emit topFlightAltChanged();
    emit bottomFlightAltChanged();
}

// The position stays the same, but the signal is also passed on as entry and exit coordinate
// changes, so listeners to those learn of the new altitude too.
void StructureScanComplexItem::_updateCoordinateAltitudes()
{
    emit coordinateChanged(coordinate());
}

// Derives the flown ring from the outline. The work is done on a copy, so neither the turned
// winding nor the offset reaches the outline the user edits.
void StructureScanComplexItem::_rebuildFlightPolygon()
{
    const int savedEntryVertex = _entryVertex;
    // Vertex 0 stands in while the new path is being set, as the handlers of its pathChanged
    // already ask for coordinate().
    _entryVertex = 0;
    // Outward needs a clockwise ring: outlines drawn or loaded the other way round are turned first.
    QList<QGeoCoordinate> outline = _structurePolygon.coordinateList();
    OBKMapPolygon copy;
    copy.setPath(outline);
    copy.verifyClockwiseWinding();
    copy.offset(_cameraCalc.distanceToSurface()->rawValue().toDouble());
    _flightPolygon.setPath(copy.coordinateList());
    // Keeps the chosen entry vertex if the new ring still has that index. With index 4 saved and a
    // ring of 4 vertices, it returns to 0.
    _entryVertex = savedEntryVertex < _flightPolygon.count() ? savedEntryVertex : 0;
    // Emitted again here because the handlers that ran inside setPath saw vertex 0 and not the
    // restored entry.
    emit coordinateChanged(coordinate());
}

// Sums the ring's edges; the modulo adds the closing edge from the last vertex back to the first.
// An empty ring gives 0.
double StructureScanComplexItem::_perimeter() const
{
    const QList<QGeoCoordinate> vertices = _flightPolygon.coordinateList();
    double perimeter = 0;
    for (qsizetype i = 0; i < vertices.size(); i++) {
        perimeter += vertices[i].distanceTo(vertices[(i + 1) % vertices.size()]);
    }
    return perimeter;
}

// Counts whole intervals per ring, then multiplies by the layers: a perimeter of 100 with spacing
// 8 gives 12, and 3 layers make 36. Missing spacing or fewer than three vertices give 0.
void StructureScanComplexItem::_recalcCameraShots()
{
    const double spacing = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    int shots = 0;
    if (spacing != 0 && _flightPolygon.count() > 2) {
        const double perimeter = _perimeter();
        if (perimeter != 0) {
            shots = int(perimeter / spacing) * _layers->rawValue().toInt();
        }
    }
    if (shots != _cameraShots) {
        _cameraShots = shots;
        emit cameraShotsChanged(shots);
    }
}

// Adds the height span, climbed or descended once, to one perimeter per layer. With height 25,
// bottom 5, 3 layers and a perimeter of 100 this is 20 + 300 = 320.
void StructureScanComplexItem::_recalcScanDistance()
{
    double distance = 0;
    if (_flightPolygon.count() >= 3) {
        distance = std::max(0.0, _structureHeight->rawValue().toDouble() - _scanBottomAlt->rawValue().toDouble())
                   + _layers->rawValue().toInt() * _perimeter();
    }
    if (!::fuzzyCompareDoubles(distance, _scanDistance)) {
        _scanDistance = distance;
        emit complexDistanceChanged();
    }
    qCDebug(StructureScanComplexItemLog) << "scan distance" << _scanDistance;
}

void StructureScanComplexItem::_flightPathChanged()
{
    // Each bound starts at the opposite extreme, so the first vertex replaces it whatever its
    // position.
    double north = -90, south = 90, east = -180, west = 180, bottom = 100000, top = 0;
    for (const QGeoCoordinate &vertex : _flightPolygon.coordinateList()) {
        north = std::max(north, vertex.latitude());
        south = std::min(south, vertex.latitude());
        east = std::max(east, vertex.longitude());
        west = std::min(west, vertex.longitude());
        // Vertices without an altitude carry NaN and are left out of the vertical bounds.
        if (!std::isnan(vertex.altitude())) {
            bottom = std::min(bottom, vertex.altitude());
            top = std::max(top, vertex.altitude());
        }
    }
    setBoundingCube(OBKGeoBoundingCube(QGeoCoordinate(north, west, bottom), QGeoCoordinate(south, east, top)));
    emit coordinateChanged(coordinate());
    emit greatestDistanceToChanged();
    if (_isIncomplete) {
        setIsIncomplete(false);
    }
}

// Choosing a camera that is not manual levels the gimbal. Changing to a manual camera leaves the
// pitch as it is.
void StructureScanComplexItem::_updateGimbalPitch()
{
    if (!_cameraCalc.isManualCamera()) {
        _gimbalPitch->setRawValue(0);
    }
}

// Only ever ends wizard mode, once the outline has three vertices and tracing is over. While a
// trace is still running, the third point does not end it.
void StructureScanComplexItem::_updateWizardMode()
{
    if (_structurePolygon.count() > 2 && !_structurePolygon.traceMode() && _wizardMode) {
        setWizardMode(false);
    }
}

// Moves the whole scan so that its entry point lands on the new coordinate. The outline is
// shifted, not the ring, since the ring is rebuilt from the outline and a direct change would be
// lost.
void StructureScanComplexItem::setCoordinate(const QGeoCoordinate &newCoordinate)
{
    const QGeoCoordinate current = coordinate();
    if (!current.isValid() || !newCoordinate.isValid() || _structurePolygon.count() <= 2) {
        return;
    }
    const double distance = current.distanceTo(newCoordinate);
    const double azimuth = current.azimuthTo(newCoordinate);
    QList<QGeoCoordinate> moved;
    // Each vertex gets the same distance and azimuth as the entry point, which keeps the outline's
    // shape at the scale of a structure.
    for (const QGeoCoordinate &vertex : _structurePolygon.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _structurePolygon.setPath(moved);
}

void StructureScanComplexItem::rotateEntryPoint()
{
    // Steps to the next vertex and wraps round: on a ring of 4, index 3 becomes 4 and then 0. On
    // an empty ring the index stays at 0.
    _entryVertex++;
    if (_entryVertex >= _flightPolygon.count()) {
        _entryVertex = 0;
    }
    emit coordinateChanged(coordinate());
}

void StructureScanComplexItem::applyNewAltitude(double newAltitude)
{
    _entranceAlt->setRawValue(newAltitude);
}

// Measures to the ring's vertices along the ground, without altitude. Without a ring the result is
// 0.
double StructureScanComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    double greatest = 0;
    for (const QGeoCoordinate &vertex : _flightPolygon.coordinateList()) {
        greatest = std::max(greatest, vertex.distanceTo(other));
    }
    return greatest;
}

// Writes the route: entrance altitude, camera aim, then each layer, then back to the entrance
// altitude. Any item added or removed here also changes the count in lastSequenceNumber.
void StructureScanComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seqNum = _sequenceNumber;
    const QList<QGeoCoordinate> vertices = _flightPolygon.coordinateList();
    const int count = int(vertices.size());
    // The remainder keeps the index inside the ring, and the check on count avoids a remainder by
    // zero.
    const int entry = count == 0 ? 0 : _entryVertex % count;
    const QGeoCoordinate entryCoord = count == 0 ? QGeoCoordinate() : vertices[entry];
    const double entrance = _entranceAlt->rawValue().toDouble();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double spacing = _cameraCalc.adjustedFootprintSide()->rawValue().toDouble();
    // The fourth parameter of a waypoint is its yaw; NaN leaves the heading to the vehicle's
    // current yaw mode. Altitudes are relative to home.
    const auto waypoint = [&](const QGeoCoordinate &coord, double alt) {
        items.append(new MissionItem(seqNum++, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, nan,
                                     coord.latitude(), coord.longitude(), alt, true, false, missionItemParent));
    };
    // Parameters 4 and 6 are fixed at 0, so the arguments skip from p3 to p5 and from p5 to p7.
    const auto command = [&](int cmd, double p1, double p2, double p3, double p5, double p7) {
        items.append(new MissionItem(seqNum++, cmd, MAV_FRAME_MISSION, p1, p2, p3, 0, p5, 0, p7, true, false,
                                     missionItemParent));
    };

    waypoint(entryCoord, entrance);
    // Aims the camera relative to the next waypoint. The yaw offset of 90 points it to the right
    // of travel, which is the inner side of a ring flown clockwise, so this relies on the winding
    // set in _rebuildFlightPolygon.
    command(MAV_CMD_DO_SET_ROI_WPNEXT_OFFSET, 0, 0, 0, _gimbalPitch->rawValue().toDouble(), 90);
    for (int layer = 0; layer < _layers->rawValue().toInt(); layer++) {
        const double alt = _layerAltitude(layer);
        // The change of altitude happens at the entry vertex before triggering starts, so no
        // photos are taken on the way between layers.
        waypoint(entryCoord, alt);
        // Parameter 1 is the distance between shots, and the 1 in parameter 3 takes a first photo
        // at once, at the entry vertex.
        command(MAV_CMD_DO_SET_CAM_TRIGG_DIST, spacing, 0, 1, 0, 0);
        // Runs from 1 up to and including count so the ring closes: with 4 vertices and entry 2 it
        // visits 3, 0, 1 and 2.
        for (int i = 1; i <= count; i++) {
            waypoint(vertices[(entry + i) % count], alt);
        }
        // A distance of 0 stops the triggering until the next layer starts it again.
        command(MAV_CMD_DO_SET_CAM_TRIGG_DIST, 0, 0, 0, 0, 0);
    }
    command(MAV_CMD_DO_SET_ROI_NONE, 0, 0, 0, 0, 0);
    waypoint(entryCoord, entrance);
}

// Runs through the queued signal connected in the constructor; emit
// _updateFlightPathSegmentsSignal instead of calling it. It draws the route of appendMissionItems
// in AMSL altitudes: 4 vertices and 3 layers give 12 ring edges, 2 steps between layers, and the
// way in and out, 16 segments in total.
void StructureScanComplexItem::_updateFlightPathSegmentsDontCallDirectly()
{
    // Read before the rebuild begins, so it reflects the collisions of the old segments.
    const bool hadAltColor = _cCollisionSegments != 0;
    _beginFlightPathSegmentRebuild();
    if (hadAltColor) {
        _structurePolygon.setShowAltColor(false);
    }
    const QList<QGeoCoordinate> vertices = _flightPolygon.coordinateList();
    if (vertices.size() > 2) {
        const double home = _homeAltitude();
        const double entrance = _entranceAlt->rawValue().toDouble() + home;
        const QGeoCoordinate entryCoord = coordinate();
        const int layerCount = _layers->rawValue().toInt();
        addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, entryCoord, entrance, entryCoord,
                             _layerAltitude(0) + home);
        // The edges start at vertex 0 and not at the entry vertex, which makes no difference
        // because the complete ring is drawn.
        for (int layer = 0; layer < layerCount; layer++) {
            const double alt = _layerAltitude(layer) + home;
            // Layer 0 is reached by the segment from the entrance altitude above, so a step from
            // the previous layer exists only from layer 1 on.
            if (layer > 0) {
                addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, entryCoord,
                                     _layerAltitude(layer - 1) + home, entryCoord, alt);
            }
            for (qsizetype i = 0; i < vertices.size(); i++) {
                addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, vertices[i], alt,
                                     vertices[(i + 1) % vertices.size()], alt);
            }
        }
        addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, entryCoord, _layerAltitude(layerCount - 1) + home,
                             entryCoord, entrance);
    }
    _endFlightPathSegmentRebuild();
}

// The base class handles the change first, and the collision count is read after that, so the
// outline's colour follows the updated state.
void StructureScanComplexItem::_segmentTerrainCollisionChanged(bool terrainCollision)
{
    ComplexMissionItem::_segmentTerrainCollisionChanged(terrainCollision);
    _structurePolygon.setShowAltColor(_cCollisionSegments != 0);
}

// Appends one self-contained object. Its version, type and key names have to agree with what load
// checks and reads.
void StructureScanComplexItem::save(QJsonArray &missionItems)
{
    QJsonObject object{
        {QStringLiteral("version"), 3},
        {QStringLiteral("type"), QStringLiteral("ComplexItem")},
        {QStringLiteral("complexItemType"), structureLatin(jsonComplexItemTypeValue)},
        {structureLatin(structureEntranceAltName), _entranceAlt->rawValue().toDouble()},
        {structureLatin(structureScanBottomAltName), _scanBottomAlt->rawValue().toDouble()},
        {structureLatin(structureStructureHeightName), _structureHeight->rawValue().toDouble()},
        {structureLatin(structureLayersName), _layers->rawValue().toDouble()},
        {structureLatin(structureGimbalPitchName), _gimbalPitch->rawValue().toDouble()},
        {structureLatin(structureStartFromTopName), _startFromTop->rawValue().toBool()},
    };
    // The camera gets an object of its own, which keeps its keys apart from those of the scan.
    QJsonObject camera;
    _cameraCalc.save(camera);
    object.insert(structureLatin(structureCameraCalcKey), camera);
    // The outline writes itself into the same object, next to the scan's own values.
    _structurePolygon.saveToJson(object);
    missionItems.append(object);
}

// Returns false with errorString set by the failing step. A failed key check leaves the item
// untouched; failures after that leave the outline empty, and a late one also leaves values
// already taken over.
bool StructureScanComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},      {"type", QJsonValue::String, true},
        {"complexItemType", QJsonValue::String, true}, {"polygon", QJsonValue::Array, true},
        {structureScanBottomAltName, QJsonValue::Double, true}, {structureStructureHeightName, QJsonValue::Double, true},
        {structureLayersName, QJsonValue::Double, true},      {structureCameraCalcKey, QJsonValue::Object, true},
        {structureEntranceAltName, QJsonValue::Double, true}, {structureGimbalPitchName, QJsonValue::Double, true},
        {structureStartFromTopName, QJsonValue::Bool, true},
    };
    if (!JsonParsing::validateKeys(complexObject, keys, errorString)) {
        return false;
    }
    _structurePolygon.clear();
    const QString type = complexObject.value(QStringLiteral("type")).toString();
    const QString complexType = complexObject.value(QStringLiteral("complexItemType")).toString();
    if (type != QLatin1String("ComplexItem") || complexType != structureLatin(jsonComplexItemTypeValue)) {
        errorString = tr("%1 does not support loading this complex mission item type: %2:%3")
                          .arg(QCoreApplication::applicationName(), type, complexType);
        return false;
    }
    // toInt returns 0 for a number that is not whole, so a version of 3.5 is refused and reported
    // as 0.
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    if (version != 3) {
        errorString = tr("%1 version %2 not supported").arg(structureLatin(jsonComplexItemTypeValue)).arg(version);
        return false;
    }
    setSequenceNumber(sequenceNumber);
    // The camera comes before the outline, so the distance to the surface is in place when the
    // loaded outline is turned into a ring.
    if (!_cameraCalc.load(complexObject.value(structureLatin(structureCameraCalcKey)).toObject(), false, errorString, false)) {
        return false;
    }
    _scanBottomAlt->setRawValue(complexObject.value(structureLatin(structureScanBottomAltName)).toDouble());
    _layers->setRawValue(complexObject.value(structureLatin(structureLayersName)).toInt());
    _structureHeight->setRawValue(complexObject.value(structureLatin(structureStructureHeightName)).toDouble());
    _startFromTop->setRawValue(complexObject.value(structureLatin(structureStartFromTopName)).toBool());
    _entranceAlt->setRawValue(complexObject.value(structureLatin(structureEntranceAltName)).toDouble());
    _gimbalPitch->setRawValue(complexObject.value(structureLatin(structureGimbalPitchName)).toDouble());
    // The outline may be partly filled when this fails, so it is cleared again before returning.
    if (!_structurePolygon.loadFromJson(complexObject, true, errorString)) {
        _structurePolygon.clear();
        return false;
    }
    return true;
}
