/*
 * Keeps one mission command in either of two stores and converts it to and from the plan file's
 * JSON. Values start in plain fields; the first request for a fact moves them into a block of
 * facts, and from then on the plain fields are stale, so the getters ask which store is in force.
 * The setters share one compare-and-write helper and emit only while the plain fields are in use,
 * because the facts' connections announce for them later. Loading first rewrites older layouts
 * into the newest one, checks the result, and only then goes through the same setters.
 */
#include "MissionItem.h"

#include "MissionManager/PlanFileCheck.h"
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
// Sizes the fact array, the bit mask and the loops, and is the only length load accepts. The
// header sizes _params with a literal 7, so the two must agree.
constexpr int kItemParamCount = 7;

// One bit per parameter, bit 0 for param1: (1 << 7) - 1 = 127 has all seven set.
constexpr unsigned kAllParams = (1u << kItemParamCount) - 1;

} // namespace MissionItemJson

using namespace MissionItemJson;

// The facts start on shared default metadata: editors point them at their command's own.
struct MissionItem::Facts
{
    // Only the last three labels follow the flag, because param5 to param7 hold the position and
    // its axes depend on the frame. The zeros are placeholders that _facts() overwrites where the
    // item has a value to carry over.
    explicit Facts(bool geographicNames)
        : autoContinue(0, QStringLiteral("AutoContinue"), FactMetaData::valueTypeUint32, Fact::SharedDefault())
        , command(0, QString(), FactMetaData::valueTypeUint32, Fact::SharedDefault())
        , frame(0, QString(), FactMetaData::valueTypeUint32, Fact::SharedDefault())
        , params{Fact(0, QStringLiteral("Param1:"), FactMetaData::valueTypeDouble, Fact::SharedDefault()),
                 Fact(0, QStringLiteral("Param2:"), FactMetaData::valueTypeDouble, Fact::SharedDefault()),
                 Fact(0, QStringLiteral("Param3:"), FactMetaData::valueTypeDouble, Fact::SharedDefault()),
                 Fact(0, QStringLiteral("Param4:"), FactMetaData::valueTypeDouble, Fact::SharedDefault()),
                 Fact(0, geographicNames ? QStringLiteral("Latitude:") : QStringLiteral("Lat/X:"),
                      FactMetaData::valueTypeDouble, Fact::SharedDefault()),
                 Fact(0, geographicNames ? QStringLiteral("Longitude:") : QStringLiteral("Lon/Y:"),
                      FactMetaData::valueTypeDouble, Fact::SharedDefault()),
                 Fact(0, geographicNames ? QStringLiteral("Altitude:") : QStringLiteral("Alt/Z:"),
                      FactMetaData::valueTypeDouble, Fact::SharedDefault())}
    {
    }

    Fact autoContinue;
    Fact command;
    Fact frame;
    // Zero-based, unlike the public numbering: params[0] is param1 and params[6] is param7.
    std::array<Fact, kItemParamCount> params;
};

// No parameter counts as written yet, so _writtenParams stays 0 and a fact made now keeps its
// initial value for all seven.
MissionItem::MissionItem(QObject *parent)
    : QObject(parent)
    , _geographicNames(true)
    , _command(MAV_CMD_NAV_WAYPOINT)
    , _frame(MAV_FRAME_GLOBAL_RELATIVE_ALT)
    , _autoContinue(true)
{
}

// All seven bits are set even when an argument is 0, so every parameter's fact is later given a
// double.
MissionItem::MissionItem(int sequenceNumber, int command, int frame, double param1, double param2, double param3,
                         double param4, double param5, double param6, double param7, bool autoContinue,
                         bool isCurrentItem, QObject *parent)
    : QObject(parent)
    , _sequenceNumber(sequenceNumber)
    , _isCurrentItem(isCurrentItem)
    , _writtenParams(kAllParams)
    , _command(command)
    , _frame(frame)
    , _autoContinue(autoContinue)
    , _params{param1, param2, param3, param4, param5, param6, param7}
{
}

// Reads the other item through its getters, because its plain fields are out of date once it has
// facts. The copy starts without facts of its own, so metadata attached to the original's facts
// does not come along, and neither does the parent.
MissionItem::MissionItem(const MissionItem &other, QObject *parent)
    : QObject(parent)
    , _sequenceNumber(other._sequenceNumber)
    , _doJumpId(other._doJumpId)
    , _isCurrentItem(other._isCurrentItem)
    , _writtenParams(kAllParams)
    , _command(other.command())
    , _frame(other.frame())
    , _autoContinue(other.autoContinue())
    , _params{other.param1(), other.param2(), other.param3(), other.param4(), other.param5(), other.param6(),
              other.param7()}
{
}

// Defined here because Facts is complete only in this file, and unique_ptr needs the complete type
// to delete it.
MissionItem::~MissionItem() = default;

MissionItem::Facts &MissionItem::_facts()
{
    // Made once and kept until the item dies, so a Fact pointer handed out earlier still refers to
    // the live value.
    if (_factStore) {
        return *_factStore;
    }
    // Filled before anything is connected and while _factStore is still null, so moving the values
    // over emits none of this item's signals.
    auto facts = std::make_unique<Facts>(_geographicNames);
    facts->command.setRawValue(_command);
    facts->frame.setRawValue(_frame);
    facts->autoContinue.setRawValue(_autoContinue);
    for (int i = 0; i < kItemParamCount; ++i) {
        // Bit i belongs to param i + 1. After setParam5(47.5) on a default item the mask is 1 << 4
        // = 16, and only params[4] is set here.
        if (_writtenParams & (1u << i)) {
            facts->params[i].setRawValue(_params[i]);
        }
    }
    // Changes through the facts are told as the setters tell theirs, first of all, as before the
    // facts were made.
    (void) connect(&facts->command, &Fact::valueChanged, this, [this] { emit fieldChanged(FieldCommand); });
    (void) connect(&facts->frame, &Fact::valueChanged, this, [this] { emit fieldChanged(FieldFrame); });
    (void) connect(&facts->autoContinue, &Fact::valueChanged, this, [this] { emit fieldChanged(FieldAutoContinue); });
    // Each connection captures its own i by value. For i = 4 it emits FieldParam1 + 4 = 3 + 4 = 7,
    // which stands for param5.
    for (int i = 0; i < kItemParamCount; ++i) {
        (void) connect(&facts->params[i], &Fact::valueChanged, this, [this, i] { emit fieldChanged(FieldParam1 + i); });
    }
    // Edits through the facts announce what the item derives from them, as the setters do.
    if (_geographicNames) {
        (void) connect(&facts->params[0], &Fact::rawValueChanged, this, &MissionItem::_param1Changed);
    }
    (void) connect(&facts->params[1], &Fact::rawValueChanged, this, &MissionItem::_param2Changed);
    (void) connect(&facts->params[2], &Fact::rawValueChanged, this, &MissionItem::_param3Changed);
    // Moves the pointer, not the facts, so the connections above keep their senders. From this
    // line on the getters and setters use the facts and leave the plain fields alone.
    _factStore = std::move(facts);
    return *_factStore;
}

Fact *MissionItem::commandFact() { return &_facts().command; }
Fact *MissionItem::frameFact() { return &_facts().frame; }
Fact *MissionItem::autoContinueFact() { return &_facts().autoContinue; }

Fact *MissionItem::paramFact(int param)
{
    // The range is tested first, so a wrong number returns null without making the facts.
    return param >= 1 && param <= kItemParamCount ? &_facts().params[param - 1] : nullptr;
}

// Reading does not make the facts, so walking over a long mission leaves its items small.
int MissionItem::command() const { return _factStore ? _factStore->command.rawValue().toInt() : _command; }
int MissionItem::frame() const { return _factStore ? _factStore->frame.rawValue().toInt() : _frame; }

bool MissionItem::autoContinue() const
{
    return _factStore ? _factStore->autoContinue.rawValue().toBool() : _autoContinue;
}

// The index is zero-based and unchecked; the getters below pass 0 to 6.
double MissionItem::_param(int index) const
{
    return _factStore ? _factStore->params[index].rawValue().toDouble() : _params[index];
}

double MissionItem::param1() const { return _param(0); }
double MissionItem::param2() const { return _param(1); }
double MissionItem::param3() const { return _param(2); }
double MissionItem::param4() const { return _param(3); }
double MissionItem::param5() const { return _param(4); }
double MissionItem::param6() const { return _param(5); }
double MissionItem::param7() const { return _param(6); }

QGeoCoordinate MissionItem::coordinate() const
{
    const double latitude = param5();
    const double longitude = param6();
    if (std::isnan(latitude) || std::isnan(longitude)) {
        return QGeoCoordinate();
    }
    // A NaN altitude is let through: QGeoCoordinate then holds a valid position without a height.
    // A latitude outside -90 to 90 or a longitude outside -180 to 180 gives an invalid coordinate.
    return QGeoCoordinate(latitude, longitude, param7());
}

double MissionItem::specifiedFlightSpeed() const
{
    // Zero, negative and NaN values all fail the comparison: param2 = 12 gives 12, param2 = -1
    // gives NaN.
    if (command() == MAV_CMD_DO_CHANGE_SPEED && param2() > 0) {
        return param2();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MissionItem::specifiedGimbalYaw() const
{
    // The angle counts only in the targeting mode; with another mode in param7 the same param3 is
    // ignored. The mode is kept as a double like every parameter, hence the cast.
    if (command() == MAV_CMD_DO_MOUNT_CONTROL && int(param7()) == MAV_MOUNT_MODE_MAVLINK_TARGETING) {
        return param3();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double MissionItem::specifiedGimbalPitch() const
{
    // The condition is the one used for yaw, but pitch sits in param1. That is why _param1Changed
    // announces pitch and _param3Changed announces yaw.
    if (command() == MAV_CMD_DO_MOUNT_CONTROL && int(param7()) == MAV_MOUNT_MODE_MAVLINK_TARGETING) {
        return param1();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// A value lives in its fact once the facts are made, in its plain field before. A NaN never equals
// itself, so a NaN parameter is always written. False when the value was already there.
template <typename T>
bool MissionItem::_store(Fact *fact, T &plain, T value)
{
    // Compared as T, so a fact still holding the integer 0 reads as 0.0. Setting 0.0 on it is then
    // no change, and the fact stays an integer.
    const T current = fact ? fact->rawValue().value<T>() : plain;
    if (current == value) {
        return false;
    }
    if (fact) {
        fact->setRawValue(value);
    } else {
        plain = value;
    }
    return true;
}

void MissionItem::setCommand(int command)
{
    // _store has to come first in the condition: with facts made the write must still happen, and
    // only the emit is left out.
    if (_store(_factStore ? &_factStore->command : nullptr, _command, command) && !_factStore) {
        emit fieldChanged(FieldCommand);
    }
}

void MissionItem::setFrame(int frame)
{
    if (_store(_factStore ? &_factStore->frame : nullptr, _frame, frame) && !_factStore) {
        emit fieldChanged(FieldFrame);
    }
}

void MissionItem::setAutoContinue(bool autoContinue)
{
    if (_store(_factStore ? &_factStore->autoContinue : nullptr, _autoContinue, autoContinue) && !_factStore) {
        emit fieldChanged(FieldAutoContinue);
    }
}

// Made facts announce through their connections; plain values announce here.
void MissionItem::_setParam(int index, double value)
{
    if (!_store(_factStore ? &_factStore->params[index] : nullptr, _params[index], value) || _factStore) {
        return;
    }
    // Marked before the signal goes out. A listener may ask for a fact in response, and _facts()
    // would leave this value behind if its bit were still clear.
    _writtenParams |= 1u << index;
    emit fieldChanged(FieldParam1 + index);
    switch (index) {
    case 0:
        if (_geographicNames) {
            _param1Changed();
        }
        break;
    case 1:
        _param2Changed();
        break;
    case 2:
        _param3Changed();
        break;
    default:
        break;
    }
}

void MissionItem::setParam(int param, double value)
{
    if (param >= 1 && param <= kItemParamCount) {
        _setParam(param - 1, value);
    }
}

void MissionItem::setParam1(double value) { _setParam(0, value); }
void MissionItem::setParam2(double value) { _setParam(1, value); }
void MissionItem::setParam3(double value) { _setParam(2, value); }
void MissionItem::setParam4(double value) { _setParam(3, value); }
void MissionItem::setParam5(double value) { _setParam(4, value); }
void MissionItem::setParam6(double value) { _setParam(5, value); }
void MissionItem::setParam7(double value) { _setParam(6, value); }

void MissionItem::setSequenceNumber(int sequenceNumber)
{
    if (sequenceNumber != _sequenceNumber) {
        // Stored before the signal, so a listener that reads the item back gets the new number.
        // Setting the same number again stays silent.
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

void MissionItem::_param1Changed()
{
    const double pitch = specifiedGimbalPitch();
    // For a waypoint, param1 is no gimbal angle: specifiedGimbalPitch() returns NaN and nothing is
    // emitted.
    if (!std::isnan(pitch)) {
        emit specifiedGimbalPitchChanged(pitch);
    }
}

void MissionItem::_param2Changed()
{
    const double speed = specifiedFlightSpeed();
    // On a speed command, param2 going from 5 to 12 announces 12, while going to -1 announces
    // nothing.
    if (!std::isnan(speed)) {
        emit specifiedFlightSpeedChanged(speed);
    }
}

void MissionItem::_param3Changed()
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
    // Writes the item's present place in the mission, not the _doJumpId it was loaded with, so the
    // ids in a saved plan follow its current numbering.
    json[kDoJumpIdKey] = _sequenceNumber;

    QJsonArray params;
    // Always seven entries with the position among them, so load needs neither of its conversions
    // for a file written here.
    for (const double value : {param1(), param2(), param3(), param4(), param5(), param6(), param7()}) {
        // JSON has no NaN: null stands for it.
        params.append(std::isnan(value) ? QJsonValue() : QJsonValue(value));
    }
    json[kParamsKey] = params;
}

bool MissionItem::load(const QJsonObject &json, int sequenceNumber, QString &errorString)
{
    // The conversions below add, rename and remove keys, so they work on a copy and the caller's
    // object stays as it was.
    QJsonObject convertedJson = json;

    if (!convertedJson.contains(QLatin1String(kParamsKey))) {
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
        // Gives four values only. The coordinate step has to add three more, 4 + 3 = 7, or the
        // count check refuses the item.
        QJsonArray params;
        for (const char *key : {"param1", "param2", "param3", "param4"}) {
            params.append(convertedJson[key]);
            convertedJson.remove(key);
        }
        convertedJson[kParamsKey] = params;
    }

    // Both older layouts pass through here: latitude, longitude and altitude are appended as
    // param5, param6 and param7. An object with seven params and a coordinate as well ends up with
    // 7 + 3 = 10 and is refused below.
    if (convertedJson.contains(QLatin1String(kCoordinateKey))) {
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
    // validateKeys runs only when the first check says no. Its verdict then decides, and it is the
    // one that receives errorString.
    if (!PlanFileCheck::keysAsExpected(convertedJson, keys)
        && !JsonParsing::validateKeys(convertedJson, keys, errorString)) {
        return false;
    }
    // Read, never indexed: indexing the copy would copy the item's whole object first.

    const QString type = convertedJson.value(QLatin1String(kTypeKey)).toString();
    if (type != QLatin1String(kSimpleItemType)) {
        errorString = tr("Type found: %1 must be: %2").arg(PlanFileCheck::quoted(type), QLatin1String(kSimpleItemType));
        return false;
    }

    const QJsonArray params = convertedJson.value(QLatin1String(kParamsKey)).toArray();
    if (params.count() != kItemParamCount) {
        errorString = tr("%1 key must contains 7 values").arg(QLatin1String(kParamsKey));
        return false;
    }
    for (int i = 0; i < 4; i++) {
        const QJsonValue value = params[i];
        if (value.type() != QJsonValue::Double && value.type() != QJsonValue::Null) {
            // The message counts from 1, so a string at index 2 is reported as param 3.
            errorString = tr("Param %1 incorrect type %2, must be double or null").arg(i + 1).arg(int(value.type()));
            return false;
        }
    }

    // Every check that can fail lies above, so a refused object leaves the item unchanged. The
    // command goes in before the parameters because their setters ask command() what a value
    // means: for MAV_CMD_DO_CHANGE_SPEED a new param2 of 12 is announced as a flight speed of 12.
    setCommand(convertedJson.value(QLatin1String(kCommandKey)).toInt());
    setFrame(convertedJson.value(QLatin1String(kFrameKey)).toInt());
    // Reset first because the key is optional, and an item loaded a second time would otherwise
    // keep its old id.
    _doJumpId = -1;
    if (convertedJson.contains(QLatin1String(kDoJumpIdKey))) {
        _doJumpId = convertedJson.value(QLatin1String(kDoJumpIdKey)).toInt();
    }
    // The vehicle's current-item flag is not part of the plan file, so a loaded item starts
    // without it.
    setIsCurrentItem(false);
    setSequenceNumber(sequenceNumber);
    setAutoContinue(convertedJson.value(QLatin1String(kAutoContinueKey)).toBool());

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
// Qt runs the function while the application object is constructed, so no other code has to call
// it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMissionItemQmlType)
