/*
 * Creates the eight facts that describe a camera and moves them to and from JSON. One set of names
 * links everything: the constructor uses them to find each fact's metadata, and save and load use
 * them as JSON keys. The constructor must have run _newFacts before any getter, save or load is of
 * use, since the fact pointers are null until then. load checks the whole object before it sets
 * the first value.
 */
#include "CameraSpec.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(CameraSpecLog, "Plan.CameraSpec")

namespace {

// Each name is both a metadata key and a JSON key. Renaming one here means changing the metadata
// file too, and plans saved under the old name no longer load.
constexpr const char *specSensorWidthName = "SensorWidth";
constexpr const char *specSensorHeightName = "SensorHeight";
constexpr const char *specImageWidthName = "ImageWidth";
constexpr const char *specImageHeightName = "ImageHeight";
constexpr const char *specFocalLengthName = "FocalLength";
constexpr const char *specLandscapeName = "Landscape";
constexpr const char *specFixedOrientationName = "FixedOrientation";
constexpr const char *specMinTriggerIntervalName = "MinTriggerInterval";

} // namespace

CameraSpec::CameraSpec(const QString &settingsGroup, QObject *parent)
    : QObject(parent)
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraSpec.FactMetaData.json"), this))
{
    // Passes the address of each member pointer so that _newFacts can fill it in. The metadata map
    // is ready by now, as members are initialized before the body runs.
    _newFacts(_metaDataMap, settingsGroup,
              {{&_sensorWidth, specSensorWidthName},
               {&_sensorHeight, specSensorHeightName},
               {&_imageWidth, specImageWidthName},
               {&_imageHeight, specImageHeightName},
               {&_focalLength, specFocalLengthName},
               {&_landscape, specLandscapeName},
               {&_fixedOrientation, specFixedOrientationName},
               {&_minTriggerInterval, specMinTriggerIntervalName}});
}

CameraSpec::~CameraSpec() = default;

// Each name has to be a key of the map, because value() gives a null pointer for an unknown one
// and that goes straight to the new fact. The facts are children of this object and are deleted
// with it. A subclass can pass its own map and members.
void CameraSpec::_newFacts(const QMap<QString, FactMetaData *> &metaData, const QString &settingsGroup,
                           std::initializer_list<std::pair<SettingsFact **, const char *>> facts)
{
    for (const auto &[fact, name] : facts) {
        *fact = new SettingsFact(settingsGroup, metaData.value(QString::fromLatin1(name)), this);
    }
}

// Defined here and not in the header, where SettingsFact is only forward declared and could not be
// converted to Fact.
Fact *CameraSpec::sensorWidth() const { return _sensorWidth; }
Fact *CameraSpec::sensorHeight() const { return _sensorHeight; }
Fact *CameraSpec::imageWidth() const { return _imageWidth; }
Fact *CameraSpec::imageHeight() const { return _imageHeight; }
Fact *CameraSpec::focalLength() const { return _focalLength; }
Fact *CameraSpec::landscape() const { return _landscape; }
Fact *CameraSpec::fixedOrientation() const { return _fixedOrientation; }
Fact *CameraSpec::minTriggerInterval() const { return _minTriggerInterval; }

void CameraSpec::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
}

// Goes through the virtual setDirty, so an override in a subclass is reached as well.
void CameraSpec::_setDirty()
{
    setDirty(true);
}

// Adds its keys to the object it is given and leaves others in place, so a caller can store more
// beside them. The dirty flag is not changed.
void CameraSpec::save(QJsonObject &json) const
{
    json.insert(QString::fromLatin1(specSensorWidthName), _sensorWidth->rawValue().toDouble());
    json.insert(QString::fromLatin1(specSensorHeightName), _sensorHeight->rawValue().toDouble());
    json.insert(QString::fromLatin1(specImageWidthName), _imageWidth->rawValue().toDouble());
    json.insert(QString::fromLatin1(specImageHeightName), _imageHeight->rawValue().toDouble());
    json.insert(QString::fromLatin1(specFocalLengthName), _focalLength->rawValue().toDouble());
    json.insert(QString::fromLatin1(specLandscapeName), _landscape->rawValue().toBool());
    json.insert(QString::fromLatin1(specFixedOrientationName), _fixedOrientation->rawValue().toBool());
    json.insert(QString::fromLatin1(specMinTriggerIntervalName), _minTriggerInterval->rawValue().toDouble());
}

bool CameraSpec::load(const QJsonObject &json, QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {specSensorWidthName, QJsonValue::Double, true},  {specSensorHeightName, QJsonValue::Double, true},
        {specImageWidthName, QJsonValue::Double, true},   {specImageHeightName, QJsonValue::Double, true},
        {specFocalLengthName, QJsonValue::Double, true},  {specLandscapeName, QJsonValue::Bool, true},
        {specFixedOrientationName, QJsonValue::Bool, true}, {specMinTriggerIntervalName, QJsonValue::Double, true},
    };
    // The check comes before any assignment, so a missing key or a wrong type leaves the current
    // camera as it was.
    if (!JsonParsing::validateKeys(json, keys, errorString)) {
        return false;
    }
    const auto value = [&json](const char *key) { return json.value(QString::fromLatin1(key)); };
    _sensorWidth->setRawValue(value(specSensorWidthName).toDouble());
    _sensorHeight->setRawValue(value(specSensorHeightName).toDouble());
    // The image size is read as whole numbers. QJsonValue::toInt gives 0 for a fraction, so 6000.0
    // loads as 6000 but 6000.5 as 0.
    _imageWidth->setRawValue(value(specImageWidthName).toInt());
    _imageHeight->setRawValue(value(specImageHeightName).toInt());
    _focalLength->setRawValue(value(specFocalLengthName).toDouble());
    _landscape->setRawValue(value(specLandscapeName).toBool());
    _fixedOrientation->setRawValue(value(specFixedOrientationName).toBool());
    _minTriggerInterval->setRawValue(value(specMinTriggerIntervalName).toDouble());
    return true;
}
