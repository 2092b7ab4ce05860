#pragma once

#include <QtCore/QMap>
#include <QtGui/QImage>
#include <QtQuick/QQuickImageProvider>

#include <cstdint>

// The "OBKImages" image provider: the latest picture each vehicle sent over the
// MAVLink image-transfer protocol, asked for as "<vehicle id>/<index>" (the index
// only makes each new picture a new URL). Anything it cannot resolve gets a
// "Waiting..." placeholder. Written and read on the GUI thread only: the page
// that shows the pictures loads them synchronously.
class OBKImageProvider : public QQuickImageProvider
{
public:
    OBKImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Stores a vertically flipped copy (top row last) under the low eight bits of
    // the vehicle id, replacing the vehicle's previous picture.
    void setImage(const QImage &image, int id);

private:
    QMap<std::uint8_t, QImage> _images;
    QImage _placeholder;
};
