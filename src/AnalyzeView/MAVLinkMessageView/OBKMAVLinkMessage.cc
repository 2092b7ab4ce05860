/*
 * Keeps the latest receipt of one kind of MAVLink message and turns its payload into text and
 * numbers for a list of field objects. The constructor lays out that list from the library's
 * message table; update() stores and counts each later receipt and decodes it only while the
 * message is selected or one of its fields is plotted. The field list and the index map beside it
 * are filled together and must keep the same length and order, because _updateFields() pairs them
 * by position. refreshRate() turns the growth of the count into a smoothed rate, so its result
 * depends on how often it is called.
 */
#include "OBKMAVLinkMessage.h"

#include "OBKMAVLinkMessageField.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDateTime>

#include <cmath>
#include <cstring>
#include <map>

OBK_LOGGING_CATEGORY(MAVLinkMessageLog, "AnalyzeView.MAVLinkMessage")

namespace {

constexpr uint32_t kSystemTimeId = 2;
constexpr uint32_t kDebugId = 254;
// MAVLink puts wider fields first on the wire, so the two four-byte fields of DEBUG fill bytes 0
// to 7 and its one-byte index follows at 8.
constexpr int kDebugIndexOffset = 8;

// The field that tells instances of a message apart.
const std::map<uint32_t, const char *> &instanceFields()
{
    // Built on the first call, so it does not depend on the order of static initialisation. The
    // names are compared with the library's field names by strcmp() and must match them exactly.
    static const std::map<uint32_t, const char *> table = {
        {27, "id"}, {105, "id"}, {132, "id"}, {147, "id"}, {295, "id"}, {296, "id"}, {334, "id"}, {369, "id"},
        {370, "id"}, {371, "id"}, {372, "id"}, {441, "id"}, {511, "id"}, {11038, "id"}, {11039, "id"},
        {12920, "id"}, {36, "port"}, {106, "sensor_id"}, {52505, "sensor_id"}, {191, "compass_id"},
        {192, "compass_id"}, {194, "axis"}, {11010, "axis"}, {232, "gps_id"}, {250, "name"}, {251, "name"},
        {252, "name"}, {11060, "name"}, {261, "storage_id"}, {269, "stream_id"}, {270, "stream_id"},
        {277, "stream_id"}, {280, "gimbal_device_id"}, {281, "gimbal_device_id"}, {282, "gimbal_device_id"},
        {287, "gimbal_device_id"}, {288, "gimbal_device_id"}, {290, "index"}, {291, "index"},
        {350, "array_id"}, {513, "beacon_id"}, {10151, "efi_index"}, {11037, "obstacle_id"},
        {60010, "gimbal_id"}, {60011, "gimbal_id"}, {60012, "gimbal_id"}, {60013, "gimbal_id"},
        {60014, "gimbal_id"},
    };
    return table;
}

// Width of one element, used to step through an array field. An unknown type gives 0;
// _updateFields() skips such a field before reading it.
int typeSize(mavlink_message_type_t type)
{
    switch (type) {
    case MAVLINK_TYPE_CHAR:
    case MAVLINK_TYPE_UINT8_T:
    case MAVLINK_TYPE_INT8_T:
        return 1;
    case MAVLINK_TYPE_UINT16_T:
    case MAVLINK_TYPE_INT16_T:
        return 2;
    case MAVLINK_TYPE_UINT32_T:
    case MAVLINK_TYPE_INT32_T:
    case MAVLINK_TYPE_FLOAT:
        return 4;
    case MAVLINK_TYPE_UINT64_T:
    case MAVLINK_TYPE_INT64_T:
    case MAVLINK_TYPE_DOUBLE:
        return 8;
    }
    return 0;
}

QString typeName(mavlink_message_type_t type)
{
    // Indexed directly by the library's type value, so the order here must follow
    // mavlink_message_type_t.
    static const char *const names[] = {"char", "uint8_t", "int8_t", "uint16_t", "int16_t", "uint32_t",
                                        "int32_t", "uint64_t", "int64_t", "float", "double"};
    // Keeps a type value past the last name from reading beyond the array.
    if (int(type) > int(MAVLINK_TYPE_DOUBLE)) {
        qCWarning(MAVLinkMessageLog) << "Unknown MAVLink field type:" << int(type);
        return QStringLiteral("?");
    }
    return QString::fromLatin1(names[type]);
}

// Reads a little-endian value of the payload; the payload buffer is always whole, so only the
// offset from the table needs checking.
template <typename T>
T readPayload(const mavlink_message_t &message, int offset)
{
    T value{};
    // A read that would cross the end of the payload leaves the value at zero. With a limit of 255
    // bytes, a uint32_t may start at offset 251 at the latest, since 251 + 4 = 255.
    if (offset >= 0 && offset + int(sizeof(T)) <= MAVLINK_MAX_PAYLOAD_LEN) {
        // Copied bytewise because the offset need not suit the alignment of T.
        std::memcpy(&value, _MAV_PAYLOAD(&message) + offset, sizeof(T));
    }
    return value;
}

// Text of a char field: its bytes up to the first NUL, all of them when there is none.
QByteArray charBytes(const mavlink_message_t &message, int offset, int length)
{
    // A range that does not fit in the payload gives an empty array, not a shortened text.
    if (offset < 0 || length <= 0 || offset + length > MAVLINK_MAX_PAYLOAD_LEN) {
        return {};
    }
    const char *start = _MAV_PAYLOAD(&message) + offset;
    const void *nul = std::memchr(start, 0, size_t(length));
    // Copies the bytes, so the result does not depend on the message staying alive. A 16-byte
    // field with its first NUL at index 5 gives 5 bytes.
    return QByteArray(start, nul ? int(static_cast<const char *>(nul) - start) : length);
}

} // namespace

// Looks up which field tells instances of this message id apart, finds that field in the library's
// message info and formats its value by type. An empty result means there is no instance to name,
// and the constructor then leaves the name without brackets.
QString OBKMAVLinkMessage::instanceValueOf(const mavlink_message_t &message)
{
    const auto entry = instanceFields().find(message.msgid);
    if (entry == instanceFields().end()) {
        // DEBUG is not in the table: its index is read straight from its fixed offset, without the
        // message info.
        if (message.msgid == kDebugId) {
            return QString::number(readPayload<uint8_t>(message, kDebugIndexOffset));
        }
        return {};
    }
    const mavlink_message_info_t *info = mavlink_get_message_info_by_id(message.msgid);
    if (!info) {
        return {};
    }
    for (unsigned i = 0; i < info->num_fields; ++i) {
        const mavlink_field_info_t &field = info->fields[i];
        if (std::strcmp(field.name, entry->second) != 0) {
            continue;
        }
        const int offset = int(field.wire_offset);
        switch (field.type) {
        case MAVLINK_TYPE_CHAR:
            if (field.array_length > 0) {
                // Latin-1 gives every byte a character of its own, so names that differ in one odd
                // byte stay different. Trimming keeps outer blanks from making a second instance.
                return QString::fromLatin1(charBytes(message, offset, int(field.array_length))).trimmed();
            }
            return QString(QChar(readPayload<char>(message, offset)));
        case MAVLINK_TYPE_UINT8_T: return QString::number(readPayload<uint8_t>(message, offset));
        case MAVLINK_TYPE_INT8_T: return QString::number(readPayload<int8_t>(message, offset));
        case MAVLINK_TYPE_UINT16_T: return QString::number(readPayload<uint16_t>(message, offset));
        case MAVLINK_TYPE_INT16_T: return QString::number(readPayload<int16_t>(message, offset));
        case MAVLINK_TYPE_UINT32_T: return QString::number(readPayload<uint32_t>(message, offset));
        case MAVLINK_TYPE_INT32_T: return QString::number(readPayload<int32_t>(message, offset));
        case MAVLINK_TYPE_UINT64_T: return QString::number(readPayload<uint64_t>(message, offset));
        case MAVLINK_TYPE_INT64_T: return QString::number(readPayload<int64_t>(message, offset));
        default: return {};
        }
    }
    return {};
}

// Makes one object for each plain field and one for each element of a numeric array; a char array
// stays one object because it is shown as text. Fields a (uint8_t), b (float[2]) and c (char[10])
// give the map (0,-1), (1,0), (1,1), (2,-1). An id the library does not know leaves an empty list
// and an empty name.
OBKMAVLinkMessage::OBKMAVLinkMessage(const mavlink_message_t &message, const QString &instanceValue, QObject *parent)
    : QObject(parent)
    , _message(message)
    , _instanceValue(instanceValue)
    , _fields(new QmlObjectListModel(this))
{
    const mavlink_message_info_t *info = mavlink_get_message_info_by_id(message.msgid);
    if (!info) {
        qCWarning(MAVLinkMessageLog) << QStringLiteral("OBKMAVLinkMessage NULL msgInfo msgid(%1)").arg(message.msgid);
        return;
    }
    _name = QString::fromLatin1(info->name);
    // Instances share the library's name, so the value is added to tell them apart, as in
    // "BATTERY_STATUS [1]".
    if (!instanceValue.isEmpty()) {
        _name += QStringLiteral(" [%1]").arg(instanceValue);
    }
    qCDebug(MAVLinkMessageLog) << "New Message:" << _name;
    for (unsigned i = 0; i < info->num_fields; ++i) {
        const mavlink_field_info_t &field = info->fields[i];
        const QString type = typeName(field.type);
        const QString fieldName = QString::fromLatin1(field.name);
        if (field.array_length > 0 && field.type != MAVLINK_TYPE_CHAR) {
            for (unsigned e = 0; e < field.array_length; ++e) {
                _fields->append(new OBKMAVLinkMessageField(QStringLiteral("%1[%2]").arg(fieldName).arg(e), type, this));
                _fieldMap.append({int(i), int(e)});
            }
        } else {
            _fields->append(new OBKMAVLinkMessageField(fieldName, type, this));
            _fieldMap.append({int(i), -1});
        }
    }
}

OBKMAVLinkMessage::~OBKMAVLinkMessage()
{
    // The fields go now, so that a chart plotting one lets it go before the message is half gone.
    QList<QObject *> fields;
    // The pointers are copied out first because the model is emptied before the objects are
    // deleted.
    for (int i = 0; i < _fields->count(); ++i) {
        fields.append(_fields->objectAt(i));
    }
    _fields->clear();
    qDeleteAll(fields);
}

// The payload is stored even while nobody looks at it, so that a later selection can decode the
// newest one. The count starts at 1 for the receipt that built the object.
void OBKMAVLinkMessage::update(const mavlink_message_t &message)
{
    ++_count;
    _message = message;
    if (_selected || _fieldSelected) {
        _updateFields();
    }
    emit countChanged();
}

// Smooths the number of receipts since the last call, giving the new number a weight of 0.8. With
// 10 receipts per call the rate goes 8, 9.6, 9.92 and so on towards 10. No elapsed time enters the
// sum, so the result is in hertz when the calls come once a second.
void OBKMAVLinkMessage::refreshRate()
{
    const double old = _actualRateHz;
    _actualRateHz = 0.8 * double(quint64(_count - _lastCount)) + 0.2 * _actualRateHz;
    _lastCount = _count;
    if (old != _actualRateHz) {
        emit actualRateHzChanged();
    }
}

void OBKMAVLinkMessage::setTargetRateHz(int32_t rate)
{
    if (rate != _targetRateHz) {
        _targetRateHz = rate;
        emit targetRateHzChanged();
    }
}

// Decodes at once, so a message selected after a pause shows its latest payload instead of the
// text left from an earlier selection.
void OBKMAVLinkMessage::setSelected(bool selected)
{
    if (selected != _selected) {
        _selected = selected;
        _updateFields();
        emit selectedChanged();
    }
}

// Worked out afresh from the fields instead of counted, so attach and detach may come in any
// order. A field calls this after it has changed its series.
void OBKMAVLinkMessage::updateFieldSelection()
{
    bool plotted = false;
    for (int i = 0; i < _fields->count() && !plotted; ++i) {
        plotted = static_cast<OBKMAVLinkMessageField *>(_fields->objectAt(i))->series() != nullptr;
    }
    if (plotted != _fieldSelected) {
        _fieldSelected = plotted;
        emit fieldSelectedChanged();
    }
}

// Decodes the stored payload into every field object. The map gives the message field and array
// element for each position; the text is for display, and the number is what the field samples
// while it is plotted.
void OBKMAVLinkMessage::_updateFields()
{
    const mavlink_message_info_t *info = mavlink_get_message_info_by_id(_message.msgid);
    if (!info) {
        qCWarning(MAVLinkMessageLog) << "OBKMAVLinkMessage::update NULL msgInfo msgid" << _message.msgid;
        return;
    }
    // Lists of different length would pair values with the wrong fields, so nothing is decoded.
    if (_fields->count() != _fieldMap.size()) {
        qCWarning(MAVLinkMessageLog) << "OBKMAVLinkMessage::update field mapping count mismatch msgid" << _message.msgid;
        return;
    }
    for (int i = 0; i < _fields->count(); ++i) {
        auto *field = static_cast<OBKMAVLinkMessageField *>(_fields->objectAt(i));
        const auto [index, element] = _fieldMap.at(i);
        const mavlink_field_info_t &info_ = info->fields[index];
        // Element 3 of an int16_t array at wire offset 4 is read at 4 + 3 * 2 = 10.
        const int offset = int(info_.wire_offset) + (element < 0 ? 0 : element * typeSize(info_.type));
        const bool scalar = element < 0;
        QString text;
        double number = 0;
        switch (info_.type) {
        case MAVLINK_TYPE_CHAR:
            // Text has no number to plot; number stays 0 for it.
            field->setSelectable(false);
            text = info_.array_length > 0 ? QString::fromUtf8(charBytes(_message, offset, int(info_.array_length)))
                                          : QString(QChar(readPayload<char>(_message, offset)));
            break;
        case MAVLINK_TYPE_UINT8_T: number = readPayload<uint8_t>(_message, offset); text = QString::number(readPayload<uint8_t>(_message, offset)); break;
        case MAVLINK_TYPE_INT8_T: number = readPayload<int8_t>(_message, offset); text = QString::number(readPayload<int8_t>(_message, offset)); break;
        case MAVLINK_TYPE_UINT16_T: number = readPayload<uint16_t>(_message, offset); text = QString::number(readPayload<uint16_t>(_message, offset)); break;
        case MAVLINK_TYPE_INT16_T: number = readPayload<int16_t>(_message, offset); text = QString::number(readPayload<int16_t>(_message, offset)); break;
        case MAVLINK_TYPE_INT32_T: number = readPayload<int32_t>(_message, offset); text = QString::number(readPayload<int32_t>(_message, offset)); break;
        // A double holds whole numbers exactly only up to 2^53, so the text is made from the
        // integer and not from the plotted number.
        case MAVLINK_TYPE_INT64_T: number = double(readPayload<int64_t>(_message, offset)); text = QString::number(readPayload<int64_t>(_message, offset)); break;
        case MAVLINK_TYPE_UINT32_T: {
            const uint32_t value = readPayload<uint32_t>(_message, offset);
            number = value;
            // SYSTEM_TIME carries milliseconds since boot here; read as time since the epoch in
            // UTC they print as a running clock: 3,661,000 gives 01:01:01.
            text = (_message.msgid == kSystemTimeId && scalar)
                       ? QDateTime::fromMSecsSinceEpoch(value, Qt::UTC).toString(QStringLiteral("HH:mm:ss"))
                       : QString::number(value);
            break;
        }
        case MAVLINK_TYPE_UINT64_T: {
            const uint64_t value = readPayload<uint64_t>(_message, offset);
            number = double(value);
            // The 64-bit time of SYSTEM_TIME is in microseconds: 86,400,000,000 / 1000 =
            // 86,400,000 ms, shown as 1970 01 02 00:00:00.
            text = (_message.msgid == kSystemTimeId && scalar)
                       ? QDateTime::fromMSecsSinceEpoch(qint64(value / 1000), Qt::UTC).toString(QStringLiteral("yyyy MM dd HH:mm:ss"))
                       : QString::number(value);
            break;
        }
        case MAVLINK_TYPE_FLOAT: {
            const float value = readPayload<float>(_message, offset);
            number = value;
            // Ten digits are more than a float can hold, so its rounding shows: 0.1 appears as
            // 0.1000000015.
            text = QString::number(double(value), 'g', 10);
            break;
        }
        case MAVLINK_TYPE_DOUBLE: {
            const double value = readPayload<double>(_message, offset);
            number = value;
            text = QString::number(value, 'g', 15);
            break;
        }
        default:
            qCWarning(MAVLinkMessageLog) << "Unknown MAVLink field type:" << int(info_.type);
            // Goes on with the next field without updateValue(), so a field of unknown type keeps
            // the text it had.
            continue;
        }
        field->updateValue(text, number);
    }
}
