/*
 * Lets the operator edit one position as latitude and longitude, as UTM or as an MGRS text, or
 * take it over from the vehicle. The facts hold what is typed; initValues() fills them from the
 * coordinate, and the setFrom methods turn one group of facts back into a coordinate. These all
 * end in setCoordinate(), which refuses invalid positions and decides whether to signal. A
 * successful change does not refresh the other facts; that takes another initValues() call.
 */
#include "TransformPositionController.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(TransformPositionControllerLog, "QMLControls.TransformPositionController")

namespace {

// One source shared by all controllers, created on first use so it can be installed before any of
// them exists.
TransformPositionController::VehicleCoordinateSource &vehicleCoordinateSource()
{
    static TransformPositionController::VehicleCoordinateSource source;
    return source;
}

// Read-only after the first controller: every controller's facts share it for the life of the
// process (never destroyed, so its entries stay reachable).
const QMap<QString, FactMetaData *> &metaDataMap()
{
    static const auto *map = new QMap<QString, FactMetaData *>(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/TransformPositionController.FactMetaData.json"), nullptr));
    return *map;
}

} // namespace

static void obkRegisterTransformPositionControllerQmlType()
{
    qmlRegisterType<TransformPositionController>("OBK", 1, 0, "TransformPositionController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterTransformPositionControllerQmlType)

void TransformPositionController::setVehicleCoordinateSource(VehicleCoordinateSource source)
{
    vehicleCoordinateSource() = std::move(source);
}

// The facts become children of this object, which works inside the initializer list because the
// QObject base is constructed first. They are deleted with the controller.
TransformPositionController::TransformPositionController(QObject *parent)
    : QObject(parent)
    , _latitude(_makeFact("Latitude"))
    , _longitude(_makeFact("Longitude"))
    , _zone(_makeFact("Zone"))
    , _hemisphere(_makeFact("Hemisphere"))
    , _easting(_makeFact("Easting"))
    , _northing(_makeFact("Northing"))
    , _mgrs(_makeFact("MGRS"))
    , _offsetEast(_makeFact("OffsetEast"))
    , _offsetNorth(_makeFact("OffsetNorth"))
    , _offsetUp(_makeFact("OffsetUp"))
    , _rotateDegreesCW(_makeFact("RotateDegreesCW"))
{
}

Fact *TransformPositionController::_makeFact(const char *name)
{
    const QString factName = QString::fromLatin1(name);
    FactMetaData *metaData = metaDataMap().value(factName);
    // The value type must be known at construction, so it comes from the metadata; a name without
    // an entry becomes a double and logs a warning, and the controller still has a usable fact.
    auto *fact = new Fact(0, factName, metaData ? metaData->type() : FactMetaData::valueTypeDouble, this);
    if (metaData) {
        fact->setMetaData(metaData, false);
    } else {
        qCWarning(TransformPositionControllerLog) << "No metadata for" << factName;
    }
    return fact;
}

void TransformPositionController::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        qCWarning(TransformPositionControllerLog) << "Attempt to set invalid coordinate";
        return;
    }
    if (coordinate == _coordinate) {
        return;
    }
    // Read before the assignment below overwrites the old value. The first valid coordinate is the
    // starting position and is stored silently; a later, different one is signalled.
    const bool hadCoordinate = _coordinate.isValid();
    _coordinate = coordinate;
    if (hadCoordinate) {
        emit coordinateChanged(_coordinate);
    }
}

// Without a valid coordinate the facts keep their contents. The setFrom methods for UTM and MGRS
// also call this to replace rejected input with the current position.
void TransformPositionController::initValues()
{
    if (!_coordinate.isValid()) {
        return;
    }
    _latitude->setRawValue(_coordinate.latitude());
    _longitude->setRawValue(_coordinate.longitude());

    double easting = 0.0;
    double northing = 0.0;
    const int zone = OBKGeo::convertGeoToUtm(_coordinate, easting, northing);
    // UTM zones run from 1 to 60. Any other result means there is no usable UTM position, and the
    // four facts keep their earlier values rather than taking a partial one.
    if (zone >= 1 && zone <= 60) {
        _zone->setRawValue(zone);
        // Latitude -33.9 and longitude 18.4 lie in zone 34 with hemisphere 1 for south. The
        // equator itself counts as north, 0.
        _hemisphere->setRawValue(_coordinate.latitude() < 0.0 ? 1 : 0);
        _easting->setRawValue(easting);
        _northing->setRawValue(northing);
    }

    const QString mgrs = OBKGeo::convertGeoToMgrs(_coordinate);
    // An empty text means the conversion gave nothing, so the previous MGRS value stays.
    if (!mgrs.isEmpty()) {
        _mgrs->setRawValue(mgrs);
    }
}

void TransformPositionController::setFromGeo()
{
    // Starts from a copy of the current coordinate so that its altitude survives; only latitude
    // and longitude are replaced. A latitude of 95 makes the copy invalid, and setCoordinate()
    // then rejects it.
    QGeoCoordinate coordinate = _coordinate;
    coordinate.setLatitude(_latitude->rawValue().toDouble());
    coordinate.setLongitude(_longitude->rawValue().toDouble());
    setCoordinate(coordinate);
}

void TransformPositionController::setFromUTM()
{
    const double easting = _easting->rawValue().toDouble();
    const double northing = _northing->rawValue().toDouble();
    const int zone = _zone->rawValue().toInt();
    // Uses the same coding as initValues(): 1 is south, anything else is treated as north.
    const bool south = _hemisphere->rawValue().toInt() == 1;
    qCDebug(TransformPositionControllerLog) << "setFromUTM" << easting << northing << zone << south;

    QGeoCoordinate coordinate;
    if (OBKGeo::convertUtmToGeo(easting, northing, zone, south, coordinate)) {
        qCDebug(TransformPositionControllerLog) << "setFromUTM" << easting << northing << zone << south << coordinate;
        setCoordinate(coordinate);
    } else {
        // The input could not be converted, so the facts return to the last accepted position.
        initValues();
    }
}

void TransformPositionController::setFromMGRS()
{
    // Filled by the conversion and used only if that succeeds.
    QGeoCoordinate coordinate;
    if (OBKGeo::convertMgrsToGeo(_mgrs->rawValue().toString(), coordinate)) {
        setCoordinate(coordinate);
    } else {
        initValues();
    }
}

void TransformPositionController::setFromVehicle()
{
    const VehicleCoordinateSource &source = vehicleCoordinateSource();
    // An uninstalled source and a source that returns no value are treated alike: both give an
    // empty optional, and the coordinate stays unchanged.
    const std::optional<QGeoCoordinate> coordinate = source ? source() : std::nullopt;
    if (!coordinate) {
        qCWarning(TransformPositionControllerLog) << "Cannot set coordinate from vehicle: no active vehicle";
        return;
    }
    setCoordinate(*coordinate);
}
