/*
 * Keeps one camera setting in step with the camera over MAVLink's extended parameter messages,
 * converting between the Fact's value and its little-endian wire bytes. A read goes out through
 * paramRequest() and ends in handleParamValue(); a write starts when the Fact emits
 * containerRawValueChanged and ends in handleParamAck(). Each direction has its own single-shot
 * timer and retry counter, and a write left unanswered through its retries turns into a read. A
 * flag marks a refresh in progress, so that changes seen meanwhile are not passed on as edits. The
 * camera control is told once the first read has finished, whether or not a value came.
 */
#include "OBKCameraParamIO.h"

#include "Camera/MavlinkCameraControlInterface.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "MAVLinkLib.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QtEndian>

#include <cstring>

OBK_LOGGING_CATEGORY(OBKCameraParamIOLog, "Camera.OBKCameraParamIO")
OBK_LOGGING_CATEGORY(OBKCameraParamIOVerboseLog, "Camera.OBKCameraParamIO:verbose")

namespace {

// Size of the param_value field in the PARAM_EXT messages. Numbers use only its first bytes, while
// a string may fill it completely and then has no terminator.
constexpr int kValueBytes = 128;

// Copies the bytes out instead of casting the pointer, because a field inside a message buffer
// need not be aligned for T. Bytes 2C 01 read as quint16 give 0x012C, which is 300, on hosts of
// either byte order.
template <typename T>
T readLE(const char *value)
{
    T result;
    std::memcpy(&result, value, sizeof(T));
    return qFromLittleEndian(result);
}

// Inverse of readLE(): the array is exactly sizeof(T) bytes long, so a quint16 of 300 becomes 2C
// 01.
template <typename T>
QByteArray writeLE(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

// The control is also the QObject parent and so deletes this object. The fact and the vehicle are
// only pointed to and must outlive it.
OBKCameraParamIO::OBKCameraParamIO(MavlinkCameraControlInterface *control, Fact *fact, Vehicle *vehicle)
    : QObject(control)
    , _cameraControl(control)
    , _settingFact(fact)
    , _vehicle(vehicle)
    , _requestTimer(new OBKTimer(this))
    , _writeTimer(new OBKTimer(this))
{
    qCDebug(OBKCameraParamIOLog) << this << fact->name();
    _writeTimer->setSingleShot(true);
    _writeTimer->setInterval(kWriteTimeoutMsecs);
    _requestTimer->setSingleShot(true);
    _requestTimer->setInterval(kRequestTimeoutMsecs);
    // A write-only setting has nothing to read back, so it counts as transferred from the start
    // and its request timeout stays unconnected.
    if (fact->writeOnly()) {
        _transferDone = true;
    } else {
        (void)connect(_requestTimer, &OBKTimer::timeout, this, &OBKCameraParamIO::_paramRequestTimeout);
    }
    (void)connect(_writeTimer, &OBKTimer::timeout, this, &OBKCameraParamIO::_paramWriteTimeout);
    (void)connect(fact, &Fact::rawValueChanged, this, &OBKCameraParamIO::_factChanged);
    (void)connect(fact, &Fact::containerRawValueChanged, this, &OBKCameraParamIO::_containerRawValueChanged);

    // The wire type is worked out once here and reused for each write, while encodeValue() goes by
    // the fact's type at the time of sending; the two must agree.
    bool known = true;
    _wireType = wireType(fact->type(), &known);
    if (!known) {
        qCWarning(OBKCameraParamIOLog) << "Unsupported fact type" << FactMetaData::typeToString(fact->type()) << "for"
                                       << fact->name();
    }
}

OBKCameraParamIO::~OBKCameraParamIO() = default;

// Maps a fact type to its MAV_PARAM_EXT_TYPE code. Types without a code are reported through the
// optional known flag and travel as INT32, which matches the default branch of encodeValue();
// change both together.
int OBKCameraParamIO::wireType(int factType, bool *known)
{
    if (known) {
        *known = true;
    }
    switch (factType) {
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeBool:
        return MAV_PARAM_EXT_TYPE_UINT8;
    case FactMetaData::valueTypeInt8:
        return MAV_PARAM_EXT_TYPE_INT8;
    case FactMetaData::valueTypeUint16:
        return MAV_PARAM_EXT_TYPE_UINT16;
    case FactMetaData::valueTypeInt16:
        return MAV_PARAM_EXT_TYPE_INT16;
    case FactMetaData::valueTypeUint32:
        return MAV_PARAM_EXT_TYPE_UINT32;
    case FactMetaData::valueTypeInt32:
        return MAV_PARAM_EXT_TYPE_INT32;
    case FactMetaData::valueTypeUint64:
        return MAV_PARAM_EXT_TYPE_UINT64;
    case FactMetaData::valueTypeInt64:
        return MAV_PARAM_EXT_TYPE_INT64;
    case FactMetaData::valueTypeFloat:
        return MAV_PARAM_EXT_TYPE_REAL32;
    case FactMetaData::valueTypeDouble:
        return MAV_PARAM_EXT_TYPE_REAL64;
    case FactMetaData::valueTypeString:
    case FactMetaData::valueTypeCustom:
        return MAV_PARAM_EXT_TYPE_CUSTOM;
    default:
        if (known) {
            *known = false;
        }
        return MAV_PARAM_EXT_TYPE_INT32;
    }
}

// A param_id of 16 characters fills its field without a terminator, so the length has to be
// bounded here.
QString OBKCameraParamIO::paramName(const char *paramId)
{
    return QString::fromUtf8(paramId, qstrnlen(paramId, 16));
}

// Decodes by the type the message states, not by the fact's own type. Integers of 8 and 16 bits
// are widened to int, so the byte FF gives 255 as UINT8 and -1 as INT8. An unknown type is logged
// and yields 0.
QVariant OBKCameraParamIO::valueFromMessage(const char *value, uint8_t type)
{
    switch (type) {
    case MAV_PARAM_EXT_TYPE_UINT8:
        return QVariant(int(uint8_t(value[0])));
    case MAV_PARAM_EXT_TYPE_INT8:
        return QVariant(int(int8_t(value[0])));
    case MAV_PARAM_EXT_TYPE_UINT16:
        return QVariant(int(readLE<quint16>(value)));
    case MAV_PARAM_EXT_TYPE_INT16:
        return QVariant(int(readLE<qint16>(value)));
    case MAV_PARAM_EXT_TYPE_UINT32:
        return QVariant(uint(readLE<quint32>(value)));
    case MAV_PARAM_EXT_TYPE_INT32:
        return QVariant(int(readLE<qint32>(value)));
    case MAV_PARAM_EXT_TYPE_UINT64:
        return QVariant(qulonglong(readLE<quint64>(value)));
    case MAV_PARAM_EXT_TYPE_INT64:
        return QVariant(qlonglong(readLE<qint64>(value)));
    // Floating-point values are read as an integer of the same width first, so that byte order is
    // settled before the bits are taken as a float. Bytes 00 00 80 3F become 0x3F800000, which is
    // 1.0.
    case MAV_PARAM_EXT_TYPE_REAL32: {
        const quint32 bits = readLE<quint32>(value);
        float result;
        std::memcpy(&result, &bits, sizeof(result));
        return QVariant(result);
    }
    case MAV_PARAM_EXT_TYPE_REAL64: {
        const quint64 bits = readLE<quint64>(value);
        double result;
        std::memcpy(&result, &bits, sizeof(result));
        return QVariant(result);
    }
    case MAV_PARAM_EXT_TYPE_CUSTOM:
        return QVariant(QString::fromUtf8(value, qstrnlen(value, kValueBytes)));
    default:
        qCCritical(OBKCameraParamIOLog) << "Invalid param_type used for camera setting:" << type;
        return QVariant(0);
    }
}

// Counterpart of valueFromMessage(), but selected by fact type. The result is only as long as the
// value needs: an Int16 of -2 gives the two bytes FE FF. The optional ok flag reports whether the
// variant could be converted to a number; for strings it stays true.
QByteArray OBKCameraParamIO::encodeValue(const QVariant &value, int factType, bool *ok)
{
    bool converted = true;
    QByteArray bytes;
    switch (factType) {
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeBool:
        bytes = writeLE<quint8>(quint8(value.toUInt(&converted)));
        break;
    case FactMetaData::valueTypeInt8:
        bytes = writeLE<qint8>(qint8(value.toInt(&converted)));
        break;
    case FactMetaData::valueTypeUint16:
        bytes = writeLE<quint16>(quint16(value.toUInt(&converted)));
        break;
    case FactMetaData::valueTypeInt16:
        bytes = writeLE<qint16>(qint16(value.toInt(&converted)));
        break;
    case FactMetaData::valueTypeUint32:
        bytes = writeLE<quint32>(quint32(value.toUInt(&converted)));
        break;
    case FactMetaData::valueTypeUint64:
        bytes = writeLE<quint64>(quint64(value.toULongLong(&converted)));
        break;
    case FactMetaData::valueTypeInt64:
        bytes = writeLE<qint64>(qint64(value.toLongLong(&converted)));
        break;
    case FactMetaData::valueTypeFloat: {
        const float number = value.toFloat(&converted);
        quint32 bits;
        std::memcpy(&bits, &number, sizeof(bits));
        bytes = writeLE<quint32>(bits);
        break;
    }
    case FactMetaData::valueTypeDouble: {
        const double number = value.toDouble(&converted);
        quint64 bits;
        std::memcpy(&bits, &number, sizeof(bits));
        bytes = writeLE<quint64>(bits);
        break;
    }
    case FactMetaData::valueTypeString:
    case FactMetaData::valueTypeCustom:
        // A byte array is taken as it is, since going through a string could alter bytes that are
        // not valid text.
        bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        bytes.truncate(kValueBytes);
        break;
    default:
        // Int32, and the types without a wire code, which go as Int32.
        bytes = writeLE<qint32>(qint32(value.toInt(&converted)));
        break;
    }
    if (ok) {
        *ok = converted;
    }
    return bytes;
}

// Reports the end of the first transfer to the control. The flag makes later reads, retries and
// refreshes silent, so one setting is not counted as done twice.
void OBKCameraParamIO::_setDone()
{
    if (!_transferDone) {
        _transferDone = true;
        _cameraControl->_paramDone();
    }
}

// With reset, this begins a new refresh: the retries start over and _factChanged() is muted until
// a value arrives or the retries run out. The timeout handler passes false to keep its count.
void OBKCameraParamIO::paramRequest(bool reset)
{
    if (_settingFact->writeOnly()) {
        _setDone();
        return;
    }
    if (reset) {
        _requestRetryCount = 0;
        _refreshPending = true;
    }
    qCDebug(OBKCameraParamIOLog) << "Request parameter:" << _settingFact->name();
    if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
        mavlink_param_ext_request_read_t request{};
        request.target_system = uint8_t(_vehicle->id());
        request.target_component = uint8_t(_cameraControl->compID());
        // An index of -1 tells the camera to look the parameter up by param_id.
        request.param_index = -1;
        // The struct was zeroed above, so a shorter name ends up terminated, while one of 16 bytes
        // fills the field.
        const QByteArray name = _settingFact->name().toUtf8().left(sizeof(request.param_id));
        std::memcpy(request.param_id, name.constData(), size_t(name.size()));
        mavlink_message_t message;
        (void)mavlink_msg_param_ext_request_read_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                             uint8_t(MAVLinkProtocol::componentId()),
                                                             link->mavlinkChannel(), &message, &request);
        (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    }
    // Started even when there was no link to send on, so a missing link is handled by the same
    // retries as a lost message.
    _requestTimer->start();
}

// Waits for a value without asking for it. If none arrives in time, the timeout handler sends the
// first actual request, which already counts as a retry.
void OBKCameraParamIO::awaitValue()
{
    _requestRetryCount = 0;
    _requestTimer->start();
}

// Sends up to kMaxRetries further requests. The timeout after the last one gives up but still
// calls _setDone(), so a silent camera cannot hold up the control.
void OBKCameraParamIO::_paramRequestTimeout()
{
    if (++_requestRetryCount <= kMaxRetries) {
        qCDebug(OBKCameraParamIOLog) << "Param request retry:" << _settingFact->name();
        paramRequest(false);
        return;
    }
    qCWarning(OBKCameraParamIOLog) << "No response for param request:" << _settingFact->name();
    // An abandoned refresh must not keep the rules from following later edits.
    _refreshPending = false;
    _setDone();
}

void OBKCameraParamIO::handleParamValue(const mavlink_param_ext_value_t &value)
{
    _requestTimer->stop();
    QVariant newValue = valueFromMessage(value.param_value, value.param_type);
    // The control may turn the value down, in which case the fact keeps its own; the transfer
    // still counts as finished below.
    if (_cameraControl->acceptIncomingParameter(_settingFact, newValue)) {
        _settingFact->containerSetRawValue(newValue);
        _cameraControl->cameraParameterChanged(_settingFact);
    }
    // A refresh signals the value even if it did not change, so that listeners update anyway. The
    // flag is cleared only after both signals, because _factChanged() would otherwise take the
    // first for an edit.
    if (_refreshPending) {
        emit _settingFact->rawValueChanged(_settingFact->rawValue());
        emit _settingFact->valueChanged(_settingFact->rawValue());
        _refreshPending = false;
    }
    _setDone();
    qCDebug(OBKCameraParamIOLog) << QStringLiteral("handleParamValue() %1 %2")
                                        .arg(_settingFact->name(), _settingFact->rawValueString());
}

// Starts a write of the fact's new value with a full set of retries. Read-only settings are never
// sent.
void OBKCameraParamIO::_containerRawValueChanged(const QVariant &)
{
    if (_settingFact->readOnly()) {
        return;
    }
    qCDebug(OBKCameraParamIOLog) << "Update Fact from camera" << _settingFact->name();
    _writeRetryCount = 0;
    _sendParameter();
}

void OBKCameraParamIO::_sendParameter()
{
    const QVariant value = _settingFact->rawValue();
    bool known = true;
    (void)wireType(_settingFact->type(), &known);
    if (!known) {
        qCCritical(OBKCameraParamIOLog) << "Unsupported fact type" << FactMetaData::typeToString(_settingFact->type())
                                        << "for" << _settingFact->name();
    }
    bool ok = true;
    const QByteArray encoded = encodeValue(value, _settingFact->type(), &ok);
    if (!ok) {
        qCCritical(OBKCameraParamIOLog) << "Invalid value for" << _settingFact->name() << ":" << value;
    }
    if (const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink()) {
        mavlink_param_ext_set_t set{};
        set.target_system = uint8_t(_vehicle->id());
        set.target_component = uint8_t(_cameraControl->compID());
        const QByteArray name = _settingFact->name().toUtf8().left(sizeof(set.param_id));
        std::memcpy(set.param_id, name.constData(), size_t(name.size()));
        // Only the encoded bytes are copied; the rest of the zeroed field stays zero, which also
        // terminates a string shorter than the field.
        std::memcpy(set.param_value, encoded.constData(), size_t(qMin<qsizetype>(encoded.size(), kValueBytes)));
        set.param_type = uint8_t(_wireType);
        mavlink_message_t message;
        (void)mavlink_msg_param_ext_set_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                    uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                    &message, &set);
        (void)_vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    }
    // Runs until an acknowledgement stops it. As with requests, it starts even without a link, so
    // the write is tried again later.
    _writeTimer->start();
}

// Each resend encodes the fact's value afresh, so a retry carries what the fact holds now and not
// what was first sent.
void OBKCameraParamIO::_paramWriteTimeout()
{
    if (++_writeRetryCount <= kMaxRetries) {
        qCDebug(OBKCameraParamIOLog) << "Param set retry:" << _settingFact->name() << _writeRetryCount;
        _sendParameter();
        return;
    }
    qCWarning(OBKCameraParamIOLog) << "No response for param set:" << _settingFact->name();
    // The camera may have taken the value or not: ask what it holds now.
    paramRequest(true);
}

// Any acknowledgement stops the write timer; the branches that still expect something from the
// camera start it again.
void OBKCameraParamIO::handleParamAck(const mavlink_param_ext_ack_t &ack)
{
    _writeTimer->stop();
    switch (ack.param_result) {
    case PARAM_ACK_ACCEPTED: {
        const QVariant value = valueFromMessage(ack.param_value, ack.param_type);
        // The camera may report a different value than the one requested, and the fact then
        // follows the camera. Equal values are skipped to avoid a needless update.
        if (_settingFact->rawValue() != value) {
            _settingFact->containerSetRawValue(value);
        }
        return;
    }
    case PARAM_ACK_FAILED:
        // Nothing is resent right here. The timer is started again, and its timeout does the
        // resending, which leaves the camera a pause between attempts. Failures and timeouts share
        // one counter.
        if (++_writeRetryCount >= kMaxRetries) {
            return;
        }
        qCWarning(OBKCameraParamIOLog) << "Param set failed:" << _settingFact->name() << _writeRetryCount;
        _writeTimer->start();
        return;
    case PARAM_ACK_IN_PROGRESS:
        qCDebug(OBKCameraParamIOLog) << "Param set in progress:" << _settingFact->name();
        // The camera is still working on the write, so the wait is extended without using up a
        // retry.
        _writeTimer->start();
        return;
    case PARAM_ACK_VALUE_UNSUPPORTED:
        qCWarning(OBKCameraParamIOLog) << "Param set unsuported:" << _settingFact->name();
        [[fallthrough]];
    // Taken for an unsupported value and for any unknown result code. The acknowledgement's value
    // replaces the fact's only if it differs and the control agrees, which undoes an edit the
    // camera refused.
    default: {
        QVariant value = valueFromMessage(ack.param_value, ack.param_type);
        if (_settingFact->rawValue() != value && _cameraControl->acceptAcknowledgedParameter(_settingFact, value)) {
            _settingFact->containerSetRawValue(value);
        }
        return;
    }
    }
}

// Passes a changed value on to the control, except during a refresh, when handleParamValue()
// notifies the control itself.
void OBKCameraParamIO::_factChanged(const QVariant &value)
{
    if (_refreshPending) {
        return;
    }
    qCDebug(OBKCameraParamIOLog) << "UI Fact" << _settingFact->name() << "changed to" << value;
    _cameraControl->cameraParameterChanged(_settingFact);
}
