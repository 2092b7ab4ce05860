#include "OBKVideoStreamInfo.h"

#include <cstring>

OBKVideoStreamInfo::OBKVideoStreamInfo(QObject *parent)
    : QObject(parent)
{
}

double OBKVideoStreamInfo::aspectRatio() const
{
    if (_resolution.isNull() || _resolution.height() == 0) {
        return 1.0;
    }
    return double(_resolution.width()) / double(_resolution.height());
}

void OBKVideoStreamInfo::setUriField(const char *field, int size)
{
    const void *nul = std::memchr(field, 0, size_t(size));
    const qsizetype length = nul ? static_cast<const char *>(nul) - field : size;
    _uri = QString::fromUtf8(field, length);
    emit infoChanged();
}

void OBKVideoStreamInfo::set(int type, const QString &uri, int encoding, int flags, double hfov, QSize resolution)
{
    _type = type;
    _uri = uri;
    _encoding = encoding;
    _flags = flags;
    _hfov = hfov;
    _resolution = resolution;
    emit infoChanged();
}
