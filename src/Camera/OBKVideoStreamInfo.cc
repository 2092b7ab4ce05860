/*
 * Wraps the MAVLink description of one camera stream in a QObject that QML can bind to. The struct
 * is filled by the message constructor or by set(), and update() later merges the shorter status
 * message into it. The getters read straight from that struct, so infoChanged, which the
 * properties share, has to follow each write to it.
 */
#include "OBKVideoStreamInfo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include "mavlink_msg_video_stream_status.h"

#include <QtQml/QJSEngine>

#include <cmath>
#include <cstring>

OBK_LOGGING_CATEGORY(OBKVideoStreamInfoLog, "Camera.OBKVideoStreamInfo")

namespace {

// Text fields are NUL-terminated only when shorter than the field.
QString fieldText(const char *field, size_t size)
{
    // A name field holding "cam" has its first NUL at index 3 and gives length 3; the search stops
    // at the field's end, so a completely filled field is never read past.
    const void *nul = std::memchr(field, 0, size);
    const qsizetype length = nul ? static_cast<const char *>(nul) - field : qsizetype(size);
    return QString::fromUtf8(field, length);
}

} // namespace

OBKVideoStreamInfo::OBKVideoStreamInfo(const mavlink_video_stream_information_t &info, QObject *parent)
    : QObject(parent)
    , _info(info)
{
    qCDebug(OBKVideoStreamInfoLog) << this;
    // A QML engine may otherwise take ownership of a parentless object it is handed and
    // garbage-collect it while C++ still points at it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

OBKVideoStreamInfo::OBKVideoStreamInfo(QObject *parent)
    : QObject(parent)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

OBKVideoStreamInfo::~OBKVideoStreamInfo()
{
    qCDebug(OBKVideoStreamInfoLog) << this;
}

QString OBKVideoStreamInfo::uri() const
{
    return fieldText(_info.uri, sizeof(_info.uri));
}

QString OBKVideoStreamInfo::name() const
{
    return fieldText(_info.name, sizeof(_info.name));
}

double OBKVideoStreamInfo::aspectRatio() const
{
    if (_info.resolution_v == 0) {
        return 1.0;
    }
    // Converted before dividing, since integers would truncate: 1920 by 1080 gives about 1.78, not
    // 1.
    return double(_info.resolution_h) / double(_info.resolution_v);
}

bool OBKVideoStreamInfo::update(const mavlink_video_stream_status_t &status)
{
    bool changed = false;
    // The flag is captured by reference, so several differing fields still end in a single
    // infoChanged.
    const auto take = [&changed](auto &field, auto value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    take(_info.hfov, status.hfov);
    take(_info.flags, status.flags);
    take(_info.bitrate, status.bitrate);
    take(_info.rotation, status.rotation);
    // NaN never equals itself, so it always counts as a change.
    if (!(_info.framerate == status.framerate)) {
        _info.framerate = status.framerate;
        changed = true;
    }
    take(_info.resolution_h, status.resolution_h);
    take(_info.resolution_v, status.resolution_v);
    if (changed) {
        emit infoChanged();
    }
    return changed;
}

void OBKVideoStreamInfo::set(int type, const QString &uri, int encoding, int flags, double hfov, QSize resolution)
{
    _info.type = uint8_t(type);
    std::memset(_info.uri, 0, sizeof(_info.uri));
    const QByteArray bytes = uri.toUtf8();
    // A URI longer than the field is cut at its size, and a shorter one stays terminated because
    // the field was zeroed first.
    std::memcpy(_info.uri, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof(_info.uri))));
    _info.encoding = uint8_t(encoding);
    _info.flags = uint16_t(flags);
    _info.hfov = uint16_t(std::lround(hfov));
    _info.resolution_h = uint16_t(resolution.width());
    _info.resolution_v = uint16_t(resolution.height());
    emit infoChanged();
}
