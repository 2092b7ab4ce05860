#include "ColoredSvgImageProvider.h"

ColoredSvgImageProvider::ColoredSvgImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

QImage ColoredSvgImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(id);
    Q_UNUSED(requestedSize);
    if (size) {
        *size = QSize();
    }
    return QImage();
}
