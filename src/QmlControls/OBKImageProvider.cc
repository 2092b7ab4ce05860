/*
 * Keeps one picture per eight-bit vehicle key, filled by setImage and served to Qt Quick by
 * requestImage. A placeholder drawn once in the constructor answers requests that match no
 * picture.
 */
#include "OBKImageProvider.h"

#include <QtGui/QPainter>

OBKImageProvider::OBKImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
    , _placeholder(320, 240, QImage::Format_RGBA8888)
{
    _placeholder.fill(Qt::black);
    QPainter painter(&_placeholder);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(_placeholder.rect(), Qt::AlignCenter, QStringLiteral("Waiting..."));
    // Painting has to end before the image is copied into the map.
    painter.end();

    _images.insert(0, _placeholder.copy());
}

QImage OBKImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(requestedSize)

    const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "5/12" asks for vehicle 5; "5" or "5/x" gets the placeholder.
    if (parts.size() != 2) {
        return _placeholder;
    }
    bool vehicleOk = false;
    bool indexOk = false;
    const uint vehicleId = parts.at(0).toUInt(&vehicleOk);
    (void) parts.at(1).toUInt(&indexOk);
    if (!vehicleOk || !indexOk) {
        return _placeholder;
    }
    // The same mask as in setImage, so both sides agree: id 257 is stored and found under 1.
    const auto it = _images.constFind(std::uint8_t(vehicleId & 0xFF));
    if (it == _images.cend()) {
        return _placeholder;
    }
    if (size) {
        *size = it->size();
    }
    return it->copy();
}

void OBKImageProvider::setImage(const QImage &image, int id)
{
    _images.insert(std::uint8_t(id & 0xFF), image.mirrored(false, true));
}
