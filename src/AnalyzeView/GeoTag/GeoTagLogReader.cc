#include "GeoTagLogReader.h"

#include "Utilities/FlightLog/APMDataFlashUtility.h"
#include "Utilities/FlightLog/PX4ULogUtility.h"
#include "Utilities/FlightLog/ULogMessageFormat.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cmath>

// Trigger reading logs with the log viewer's DataFlash reader, which registers the name.
Q_LOGGING_CATEGORY(GeoTagLogReaderLog, "AnalyzeView.DataFlashParser", QtWarningMsg)

namespace {

// Yaw-pitch-roll order, single precision, as the autopilot computes it.
QQuaternion attitudeFromEuler(float roll, float pitch, float yaw)
{
    constexpr float kHalfDegree = 0.5F * 3.1415927F / 180.0F;
    const float cr = std::cos(roll * kHalfDegree);
    const float sr = std::sin(roll * kHalfDegree);
    const float cp = std::cos(pitch * kHalfDegree);
    const float sp = std::sin(pitch * kHalfDegree);
    const float cy = std::cos(yaw * kHalfDegree);
    const float sy = std::sin(yaw * kHalfDegree);
    return QQuaternion(cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy,
                       cr * cp * sy - sr * sp * cy);
}

} // namespace

namespace DataFlashParser {

bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &cameraFeedback, QString &errorMessage)
{
    cameraFeedback.clear();
    if (!data || size < 3 || static_cast<uint8_t>(data[0]) != 0xA3 || static_cast<uint8_t>(data[1]) != 0x95) {
        errorMessage = QStringLiteral("Invalid DataFlash log format");
        return false;
    }
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFormatMessages(data, size, formats)) {
        errorMessage = QStringLiteral("No message formats found in log");
        return false;
    }
    const APMDataFlashUtility::MessageFormat *cam = nullptr;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        if (it.value().name == QLatin1String("CAM")) {
            cam = &it.value();
            break;
        }
    }
    if (!cam || cam->type == 0) {
        errorMessage = QStringLiteral("No CAM (camera) messages found in log");
        return false;
    }
    qCDebug(GeoTagLogReaderLog) << "Found CAM format:" << cam->name << "columns:" << cam->columns;
    const uint8_t camId = cam->type;

    APMDataFlashUtility::iterateMessages(
        data, size, formats,
        [&](uint8_t id, const char *payload, int payloadLength, const APMDataFlashUtility::MessageFormat &format) {
            if (id != camId) {
                return true;
            }
            const QMap<QString, QVariant> values = APMDataFlashUtility::decodeMessage(payload, payloadLength, format);
            GeoTagData tag;
            if (values.contains(QStringLiteral("TimeUS"))) {
                tag.timestamp = static_cast<qint64>(values.value(QStringLiteral("TimeUS")).toULongLong() / 1000000ULL);
            }
            if (values.contains(QStringLiteral("Img"))) {
                tag.imageSequence = static_cast<int32_t>(values.value(QStringLiteral("Img")).toUInt());
            }
            double altitude = 0.0;
            if (values.contains(QStringLiteral("Alt"))) {
                altitude = values.value(QStringLiteral("Alt")).toDouble();
            } else if (values.contains(QStringLiteral("GPSAlt"))) {
                altitude = values.value(QStringLiteral("GPSAlt")).toDouble();
            }
            tag.coordinate = QGeoCoordinate(values.value(QStringLiteral("Lat"), 0.0).toDouble(),
                                            values.value(QStringLiteral("Lng"), 0.0).toDouble(), altitude);
            tag.attitude = attitudeFromEuler(values.value(QStringLiteral("R"), 0.0).toFloat(),
                                             values.value(QStringLiteral("P"), 0.0).toFloat(),
                                             values.value(QStringLiteral("Y"), 0.0).toFloat());
            tag.captureResult = 1;
            if (tag.coordinate.isValid()) {
                cameraFeedback.append(tag);
            }
            return true;
        },
        {});

    if (cameraFeedback.isEmpty()) {
        errorMessage = QStringLiteral("No valid camera capture events found in log");
        return false;
    }
    qCDebug(GeoTagLogReaderLog) << "Parsed" << cameraFeedback.size() << "camera capture events";
    return true;
}

} // namespace DataFlashParser

namespace ULogParser {

bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &cameraFeedback, QString &errorMessage)
{
    cameraFeedback.clear();
    const auto onCapture = [&cameraFeedback](const ULog::TypedDataView &message) {
        GeoTagData tag;
        tag.timestamp = static_cast<qint64>(message.at("timestamp").asUInt64() / 1000000ULL);
        tag.imageSequence = static_cast<int32_t>(message.at("seq").asDouble());
        const double lon = std::fmod(message.at("lon").asDouble() + 180.0, 360.0) - 180.0;
        const float alt = static_cast<float>(message.at("alt").asDouble());
        const double lat = message.at("lat").asDouble();
        if (message.hasField("timestamp_utc")) {
            tag.timestampUTC = static_cast<qint64>(message.at("timestamp_utc").asUInt64() / 1000000ULL);
        }
        if (message.hasField("ground_distance")) {
            tag.groundDistance = static_cast<float>(message.at("ground_distance").asDouble());
        }
        if (message.hasField("q")) {
            const ULog::Value q = message.at("q");
            tag.attitude = QQuaternion(static_cast<float>(q[0].asDouble()), static_cast<float>(q[1].asDouble()),
                                       static_cast<float>(q[2].asDouble()), static_cast<float>(q[3].asDouble()));
        }
        tag.captureResult = message.hasField("result") ? static_cast<int8_t>(message.at("result").asDouble()) : 1;
        tag.coordinate = QGeoCoordinate(lat, lon, alt);
        cameraFeedback.append(tag);
        return true;
    };
    if (!PX4ULogUtility::parseMessages(reinterpret_cast<const uint8_t *>(data), size, "camera_capture", onCapture,
                                       errorMessage)) {
        return false;
    }
    if (cameraFeedback.isEmpty()) {
        errorMessage = QStringLiteral("Could not detect camera_capture packets in ULog");
        return false;
    }
    return true;
}

} // namespace ULogParser
