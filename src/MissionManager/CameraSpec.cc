#include "CameraSpec.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(CameraSpecLog, "Plan.CameraSpec")

namespace {

constexpr const char *sensorWidthName = "SensorWidth";
constexpr const char *sensorHeightName = "SensorHeight";
constexpr const char *imageWidthName = "ImageWidth";
constexpr const char *imageHeightName = "ImageHeight";
constexpr const char *focalLengthName = "FocalLength";
constexpr const char *landscapeName = "Landscape";
constexpr const char *fixedOrientationName = "FixedOrientation";
constexpr const char *minTriggerIntervalName = "MinTriggerInterval";

} // namespace

CameraSpec::CameraSpec(const QString &settingsGroup, QObject *parent)
    : QObject(parent)
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraSpec.FactMetaData.json"), this))
{
    _sensorWidth = _newFact(_metaDataMap, settingsGroup, sensorWidthName);
    _sensorHeight = _newFact(_metaDataMap, settingsGroup, sensorHeightName);
    _imageWidth = _newFact(_metaDataMap, settingsGroup, imageWidthName);
    _imageHeight = _newFact(_metaDataMap, settingsGroup, imageHeightName);
    _focalLength = _newFact(_metaDataMap, settingsGroup, focalLengthName);
    _landscape = _newFact(_metaDataMap, settingsGroup, landscapeName);
    _fixedOrientation = _newFact(_metaDataMap, settingsGroup, fixedOrientationName);
    _minTriggerInterval = _newFact(_metaDataMap, settingsGroup, minTriggerIntervalName);
}

CameraSpec::~CameraSpec() = default;

SettingsFact *CameraSpec::_newFact(const QMap<QString, FactMetaData *> &metaData, const QString &settingsGroup,
                                   const char *name)
{
    return new SettingsFact(settingsGroup, metaData.value(QString::fromLatin1(name)), this);
}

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

void CameraSpec::_setDirty()
{
    setDirty(true);
}

void CameraSpec::save(QJsonObject &json) const
{
    json.insert(QString::fromLatin1(sensorWidthName), _sensorWidth->rawValue().toDouble());
    json.insert(QString::fromLatin1(sensorHeightName), _sensorHeight->rawValue().toDouble());
    json.insert(QString::fromLatin1(imageWidthName), _imageWidth->rawValue().toDouble());
    json.insert(QString::fromLatin1(imageHeightName), _imageHeight->rawValue().toDouble());
    json.insert(QString::fromLatin1(focalLengthName), _focalLength->rawValue().toDouble());
    json.insert(QString::fromLatin1(landscapeName), _landscape->rawValue().toBool());
    json.insert(QString::fromLatin1(fixedOrientationName), _fixedOrientation->rawValue().toBool());
    json.insert(QString::fromLatin1(minTriggerIntervalName), _minTriggerInterval->rawValue().toDouble());
}

bool CameraSpec::load(const QJsonObject &json, QString &errorString)
{
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {sensorWidthName, QJsonValue::Double, true},  {sensorHeightName, QJsonValue::Double, true},
        {imageWidthName, QJsonValue::Double, true},   {imageHeightName, QJsonValue::Double, true},
        {focalLengthName, QJsonValue::Double, true},  {landscapeName, QJsonValue::Bool, true},
        {fixedOrientationName, QJsonValue::Bool, true}, {minTriggerIntervalName, QJsonValue::Double, true},
    };
    if (!JsonParsing::validateKeys(json, keys, errorString)) {
        return false;
    }
    const auto value = [&json](const char *key) { return json.value(QString::fromLatin1(key)); };
    _sensorWidth->setRawValue(value(sensorWidthName).toDouble());
    _sensorHeight->setRawValue(value(sensorHeightName).toDouble());
    _imageWidth->setRawValue(value(imageWidthName).toInt());
    _imageHeight->setRawValue(value(imageHeightName).toInt());
    _focalLength->setRawValue(value(focalLengthName).toDouble());
    _landscape->setRawValue(value(landscapeName).toBool());
    _fixedOrientation->setRawValue(value(fixedOrientationName).toBool());
    _minTriggerInterval->setRawValue(value(minTriggerIntervalName).toDouble());
    return true;
}
