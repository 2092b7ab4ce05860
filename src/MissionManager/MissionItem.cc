#include "MissionItem.h"

#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(MissionItemLog, "Plan.MissionItem")

// Named rather than anonymous: the unity build shares one translation unit between files.
namespace MissionItemJson {

constexpr const char *kTypeKey = "type";
constexpr const char *kFrameKey = "frame";
constexpr const char *kCommandKey = "command";
constexpr const char *kAutoContinueKey = "autoContinue";
constexpr const char *kDoJumpIdKey = "doJumpId";
constexpr const char *kParamsKey = "params";
constexpr const char *kCoordinateKey = "coordinate";
constexpr const char *kSimpleItemType = "SimpleItem";
constexpr int kItemParamCount = 7;

double readDouble(const Fact &fact)
{
    return fact.rawValue().toDouble();
}

} // namespace MissionItemJson

using namespace MissionItemJson;

MissionItem::MissionItem(QObject *parent)
    : QObject(parent)
    , _autoContinueFact(0, QStringLiteral("AutoContinue"), FactMetaData::valueTypeUint32)
    , _commandFact(0, QString(), FactMetaData::valueTypeUint32)
    , _frameFact(0, QString(), FactMetaData::valueTypeUint32)
    , _param1Fact(0, QStringLiteral("Param1:"), FactMetaData::valueTypeDouble)
    , _param2Fact(0, QStringLiteral("Param2:"), FactMetaData::valueTypeDouble)
    , _param3Fact(0, QStringLiteral("Param3:"), FactMetaData::valueTypeDouble)
    , _param4Fact(0, QStringLiteral("Param4:"), FactMetaData::valueTypeDouble)
    , _param5Fact(0, QStringLiteral("Latitude:"), FactMetaData::valueTypeDouble)
    , _param6Fact(0, QStringLiteral("Longitude:"), FactMetaData::valueTypeDouble)
    , _param7Fact(0, QStringLiteral("Altitude:"), FactMetaData::valueTypeDouble)
{
    _resetCommandAndFrame();
    (void) connect(&_param1Fact, &Fact::rawValueChanged, this, &MissionItem::_param1Changed);
    (void) connect(&_param2Fact, &Fact::rawValueChanged, this, &MissionItem::_param2Changed);
    (void) connect(&_param3Fact, &Fact::rawValueChanged, this, &MissionItem::_param3Changed);
    setAutoContinue(true);
}

MissionItem::MissionItem(int sequenceNumber, int command, int frame, double param1, double param2, double param3,
                         double param4, double param5, double param6, double param7, bool autoContinue,
                         bool isCurrentItem, QObject *parent)
    : QObject(parent)
    , _sequenceNumber(sequenceNumber)
    , _isCurrentItem(isCurrentItem)
    , _autoContinueFact(0, QStringLiteral("AutoContinue"), FactMetaData::valueTypeUint32)
    , _commandFact(0, QString(), FactMetaData::valueTypeUint32)
    , _frameFact(0, QString(), FactMetaData::valueTypeUint32)
    , _param1Fact(0, QStringLiteral("Param1:"), FactMetaData::valueTypeDouble)
    , _param2Fact(0, QStringLiteral("Param2:"), FactMetaData::valueTypeDouble)
    , _param3Fact(0, QStringLiteral("Param3:"), FactMetaData::valueTypeDouble)
    , _param4Fact(0, QStringLiteral("Param4:"), FactMetaData::valueTypeDouble)
    , _param5Fact(0, QStringLiteral("Lat/X:"), FactMetaData::valueTypeDouble)
    , _param6Fact(0, QStringLiteral("Lon/Y:"), FactMetaData::valueTypeDouble)
    , _param7Fact(0, QStringLiteral("Alt/Z:"), FactMetaData::valueTypeDouble)
{
    _resetCommandAndFrame();
    (void) connect(&_param2Fact, &Fact::rawValueChanged, this, &MissionItem::_param2Changed);
    (void) connect(&_param3Fact, &Fact::rawValueChanged, this, &MissionItem::_param3Changed);
    setCommand(command);
    setFrame(frame);
    setAutoContinue(autoContinue);
    _param1Fact.setRawValue(param1);
    _param2Fact.setRawValue(param2);
    _param3Fact.setRawValue(param3);
    _param4Fact.setRawValue(param4);
    _param5Fact.setRawValue(param5);
    _param6Fact.setRawValue(param6);
    _param7Fact.setRawValue(param7);
}

MissionItem::MissionItem(const MissionItem &other, QObject *parent)
    : QObject(parent)
    , _autoContinueFact(0, QStringLiteral("AutoContinue"), FactMetaData::valueTypeUint32)
    , _commandFact(0, QString(), FactMetaData::valueTypeUint32)
    , _frameFact(0, QString(), FactMetaData::valueTypeUint32)
    , _param1Fact(0, QStringLiteral("Param1:"), FactMetaData::valueTypeDouble)
    , _param2Fact(0, QStringLiteral("Param2:"), FactMetaData::valueTypeDouble)
    , _param3Fact(0, QStringLiteral("Param3:"), FactMetaData::valueTypeDouble)
    , _param4Fact(0, QStringLiteral("Param4:"), FactMetaData::valueTypeDouble)
    , _param5Fact(0, QStringLiteral("Lat/X:"), FactMetaData::valueTypeDouble)
    , _param6Fact(0, QStringLiteral("Lon/Y:"), FactMetaData::valueTypeDouble)
    , _param7Fact(0, QStringLiteral("Alt/Z:"), FactMetaData::valueTypeDouble)
{
    _resetCommandAndFrame();
    (void) connect(&_param2Fact, &Fact::rawValueChanged, this, &MissionItem::_param2Changed);
    (void) connect(&_param3Fact, &Fact::rawValueChanged, this, &MissionItem::_param3Changed);
    _doJumpId = other._doJumpId;
    setCommand(other.command());
    setFrame(other.frame());
    setSequenceNumber(other.sequenceNumber());
    setAutoContinue(other.autoContinue());
    setIsCurrentItem(other.isCurrentItem());
    _param1Fact.setRawValue(other._param1Fact.rawValue());
    _param2Fact.setRawValue(other._param2Fact.rawValue());
    _param3Fact.setRawValue(other._param3Fact.rawValue());
    _param4Fact.setRawValue(other._param4Fact.rawValue());
    _param5Fact.setRawValue(other._param5Fact.rawValue());
    _param6Fact.setRawValue(other._param6Fact.rawValue());
    _param7Fact.setRawValue(other._param7Fact.rawValue());
}

MissionItem::~MissionItem() = default;

void MissionItem::_resetCommandAndFrame()
{
    _commandFact.setRawValue(MAV_CMD_NAV_WAYPOINT);
    _frameFact.setRawValue(MAV_FRAME_GLOBAL_RELATIVE_ALT);
}

int MissionItem::command() const { return _commandFact.rawValue().toInt(); }
int MissionItem::frame() const { return _frameFact.rawValue().toInt(); }
bool MissionItem::autoContinue() const { return _autoContinueFact.rawValue().toBool(); }
double MissionItem::param1() const { return readDouble(_param1Fact); }
double MissionItem::param2() const { return readDouble(_param2Fact); }
double MissionItem::param3() const { return readDouble(_param3Fact); }
double MissionItem::param4() const { return readDouble(_param4Fact); }
double MissionItem::param5() const { return readDouble(_param5Fact); }
double MissionItem::param6() const { return readDouble(_param6Fact); }
double MissionItem::param7() const { return readDouble(_param7Fact); }

QGeoCoordinate MissionItem::coordinate() const
{
    const double latitude = param5();
    const double longitude = param6();
    if (std::isnan(latitude) || std::isnan(longitude)) {
        return QGeoCoordinate();
    }
    return QGeoCoordinate(latitude, longitude, param7());
}

double MissionItem::specifiedFlightSpeed() const
{
    if (command() == MAV_CMD_DO_CHANGE_SPEED && param2() > 0) {
        return param2();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MissionItem::specifiedGimbalYaw() const
{
    if (command() == MAV_CMD_DO_MOUNT_CONTROL && int(param7()) == MAV_MOUNT_MODE_MAVLINK_TARGETING) {
        return param3();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MissionItem::specifiedGimbalPitch() const
{
    if (command() == MAV_CMD_DO_MOUNT_CONTROL && int(param7()) == MAV_MOUNT_MODE_MAVLINK_TARGETING) {
        return param1();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void MissionItem::setCommand(int command)
{
    if (command != this->command()) {
        _commandFact.setRawValue(command);
    }
}

void MissionItem::setFrame(int frame)
{
    if (frame != this->frame()) {
        _frameFact.setRawValue(frame);
    }
}

void MissionItem::setAutoContinue(bool autoContinue)
{
    if (autoContinue != this->autoContinue()) {
        _autoContinueFact.setRawValue(autoContinue);
    }
}

// NaN never equals itself, so a NaN is always written.
void MissionItem::_setParam(Fact &fact, double value)
{
    const double current = readDouble(fact);
    if (std::isnan(value) || std::isnan(current) || current != value) {
        fact.setRawValue(value);
    }
}

Fact *MissionItem::paramFact(int param)
{
    Fact *const facts[] = {&_param1Fact, &_param2Fact, &_param3Fact, &_param4Fact,
                           &_param5Fact, &_param6Fact, &_param7Fact};
    return param >= 1 && param <= 7 ? facts[param - 1] : nullptr;
}

void MissionItem::setParam(int param, double value)
{
    if (Fact *fact = paramFact(param)) {
        _setParam(*fact, value);
    }
}

void MissionItem::setParam1(double value) { _setParam(_param1Fact, value); }
void MissionItem::setParam2(double value) { _setParam(_param2Fact, value); }
void MissionItem::setParam3(double value) { _setParam(_param3Fact, value); }
void MissionItem::setParam4(double value) { _setParam(_param4Fact, value); }
void MissionItem::setParam5(double value) { _setParam(_param5Fact, value); }
void MissionItem::setParam6(double value) { _setParam(_param6Fact, value); }
void MissionItem::setParam7(double value) { _setParam(_param7Fact, value); }

void MissionItem::setSequenceNumber(int sequenceNumber)
{
    if (sequenceNumber != _sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(_sequenceNumber);
    }
}

void MissionItem::setIsCurrentItem(bool isCurrentItem)
{
    if (isCurrentItem != _isCurrentItem) {
        _isCurrentItem = isCurrentItem;
        emit isCurrentItemChanged(_isCurrentItem);
    }
}

void MissionItem::_param1Changed(const QVariant &)
{
    const double pitch = specifiedGimbalPitch();
    if (!std::isnan(pitch)) {
        emit specifiedGimbalPitchChanged(pitch);
    }
}

void MissionItem::_param2Changed(const QVariant &)
{
    const double speed = specifiedFlightSpeed();
    if (!std::isnan(speed)) {
        emit specifiedFlightSpeedChanged(speed);
    }
}

void MissionItem::_param3Changed(const QVariant &)
{
    const double yaw = specifiedGimbalYaw();
    if (!std::isnan(yaw)) {
        emit specifiedGimbalYawChanged(yaw);
    }
}

void MissionItem::save(QJsonObject &json) const
{
    json[kTypeKey] = kSimpleItemType;
    json[kFrameKey] = frame();
    json[kCommandKey] = command();
    json[kAutoContinueKey] = autoContinue();
    json[kDoJumpIdKey] = _sequenceNumber;

    QJsonArray params;
    for (const double value : {param1(), param2(), param3(), param4(), param5(), param6(), param7()}) {
        // JSON has no NaN: null stands for it.
        params.append(std::isnan(value) ? QJsonValue() : QJsonValue(value));
    }
    json[kParamsKey] = params;
}

bool MissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    QJsonObject convertedJson = json;

    if (!convertedJson.contains(kParamsKey)) {
        // The oldest layout kept param1 to param4 as keys of their own.
        static const QList<JsonParsing::KeyValidateInfo> legacyKeys = {
            {kTypeKey, QJsonValue::String, true},
            {"param1", QJsonValue::Double, true},
            {"param2", QJsonValue::Double, true},
            {"param3", QJsonValue::Double, true},
            {"param4", QJsonValue::Double, true},
        };
        if (!JsonParsing::validateKeys(convertedJson, legacyKeys, errorString)) {
            return false;
        }
        if (convertedJson[kTypeKey].toString() == QStringLiteral("missionItem")) {
            convertedJson[kTypeKey] = kSimpleItemType;
        }
        QJsonArray params;
        for (const char *key : {"param1", "param2", "param3", "param4"}) {
            params.append(convertedJson[key]);
            convertedJson.remove(key);
        }
        convertedJson[kParamsKey] = params;
    }

    if (convertedJson.contains(kCoordinateKey)) {
        static const QList<JsonParsing::KeyValidateInfo> coordinateKey = {{kCoordinateKey, QJsonValue::Array, true}};
        if (!JsonParsing::validateKeys(convertedJson, coordinateKey, errorString)) {
            return false;
        }
        QGeoCoordinate coordinate;
        if (!GeoJsonHelper::loadGeoCoordinate(convertedJson[kCoordinateKey], true /* altitudeRequired */, coordinate,
                                              errorString)) {
            return false;
        }
        QJsonArray params = convertedJson[kParamsKey].toArray();
        for (const double value : {coordinate.latitude(), coordinate.longitude(), coordinate.altitude()}) {
            params.append(std::isnan(value) ? QJsonValue() : QJsonValue(value));
        }
        convertedJson[kParamsKey] = params;
        convertedJson.remove(kCoordinateKey);
    }

    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {kTypeKey, QJsonValue::String, true},
        {kFrameKey, QJsonValue::Double, true},
        {kCommandKey, QJsonValue::Double, true},
        {kParamsKey, QJsonValue::Array, true},
        {kAutoContinueKey, QJsonValue::Bool, true},
        {kDoJumpIdKey, QJsonValue::Double, false},
    };
    if (!JsonParsing::validateKeys(convertedJson, keys, errorString)) {
        return false;
    }

    const QString type = convertedJson[kTypeKey].toString();
    if (type != QLatin1String(kSimpleItemType)) {
        errorString = tr("Type found: %1 must be: %2").arg(type, QLatin1String(kSimpleItemType));
        return false;
    }

    const QJsonArray params = convertedJson[kParamsKey].toArray();
    if (params.count() != kItemParamCount) {
        errorString = tr("%1 key must contains 7 values").arg(QLatin1String(kParamsKey));
        return false;
    }
    for (int i = 0; i < 4; i++) {
        const QJsonValue value = params[i];
        if (value.type() != QJsonValue::Double && value.type() != QJsonValue::Null) {
            errorString = tr("Param %1 incorrect type %2, must be double or null").arg(i + 1).arg(int(value.type()));
            return false;
        }
    }

    setCommand(convertedJson[kCommandKey].toInt());
    setFrame(convertedJson[kFrameKey].toInt());
    _doJumpId = -1;
    if (convertedJson.contains(kDoJumpIdKey)) {
        _doJumpId = convertedJson[kDoJumpIdKey].toInt();
    }
    setIsCurrentItem(false);
    setSequenceNumber(sequenceNumber);
    setAutoContinue(convertedJson[kAutoContinueKey].toBool());

    setParam1(JsonParsing::doubleOrNaN(params[0]));
    setParam2(JsonParsing::doubleOrNaN(params[1]));
    setParam3(JsonParsing::doubleOrNaN(params[2]));
    setParam4(JsonParsing::doubleOrNaN(params[3]));
    setParam5(JsonParsing::doubleOrNaN(params[4]));
    setParam6(JsonParsing::doubleOrNaN(params[5]));
    setParam7(JsonParsing::doubleOrNaN(params[6]));

    return true;
}

// QML reads the signals of the items it is given but never makes one.
static void obkRegisterMissionItemQmlType()
{
    qmlRegisterUncreatableType<MissionItem>("OBK", 1, 0, "MissionItem", QStringLiteral("Made by plans and their managers"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMissionItemQmlType)
