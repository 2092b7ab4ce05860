/*
 * Holds the loaded map on the main thread and leaves the parsing to a worker. parseOsmFile()
 * clears the map, gives the request a new number and signals the worker; the outcome comes back to
 * _onOsmParserFinished(), which accepts it only while that number is current.
 */
#include "OsmParser.h"

#include "FactSystem/Fact.h"
#include "OsmParserThread.h"
#include "Settings/SettingsManager.h"
#include "Settings/Viewer3DSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(OsmParserLog, "Viewer3d.OsmParser")

OsmParser::OsmParser(QObject *parent)
    : Viewer3DMapProvider(parent)
    , _worker(new OsmParserThread)
{
    // The setting is read once for the start value and then followed through its signal.
    Fact *levelHeight = SettingsManager::instance()->viewer3DSettings()->buildingLevelHeight();
    setBuildingLevelHeight(levelHeight->rawValue().toFloat());
    connect(levelHeight, &Fact::rawValueChanged, this,
            [this](const QVariant &value) { setBuildingLevelHeight(value.toFloat()); });
    connect(_worker, &OsmParserThread::fileParsed, this, &OsmParser::_onOsmParserFinished);
}

OsmParser::~OsmParser()
{
    // An object moved to another thread cannot have a parent, so nothing else deletes the worker.
    delete _worker;
}

void OsmParser::setBuildingLevelHeight(float height)
{
    _buildingLevelHeight = height;
    emit buildingLevelHeightChanged();
}

void OsmParser::parseOsmFile(const QString &filePath)
{
    _gpsRefSet = false;
    if (_mapLoaded) {
        _mapLoaded = false;
        emit mapChanged();
    }
    // The tables of the previous map go with it; an outcome of an earlier request that
    // arrives after this one is recognised by its generation and dropped.
    _result = OsmParseResult();
    // Raised for an empty path too, so a parse still running for the old path cannot bring its map
    // back.
    ++_generation;

    _gpsRef = QGeoCoordinate(0, 0, 0);
    emit gpsRefChanged(_gpsRef, false);
    emit _worker->startThread(filePath, _generation);
}

void OsmParser::_onOsmParserFinished(quint64 generation, bool isValid, const OsmParseResult &result)
{
    // Taken over first, a dropped outcome too: its last use on this thread then follows the worker's.
    OsmParseResult taken = _worker->takeOver(result);
    if (generation != _generation) {
        qCDebug(OsmParserLog) << "Dropping the outcome of a replaced request";
        return;
    }
    // parseOsmFile() has already cleared the map, so a failure leaves nothing to undo.
    if (!isValid) {
        return;
    }
    _result = std::move(taken);
    if (!_gpsRefSet) {
        _gpsRef = _result.gpsRef;
        _gpsRefSet = true;
        emit gpsRefChanged(_gpsRef, true);
        _bbMin = _result.bbMin;
        _bbMax = _result.bbMax;
    }
    // Set before the signal, so that a slot called by mapChanged() finds mapLoaded() true and the
    // new buildings in place.
    _mapLoaded = true;
    emit mapChanged();
    qCDebug(OsmParserLog) << _result.buildings.size() << "buildings loaded";
}

static void obkRegisterOsmParser()
{
    qmlRegisterUncreatableType<OsmParser>("OBK", 1, 0, "OsmParser", QStringLiteral("Made by the 3D viewer manager"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterOsmParser)
