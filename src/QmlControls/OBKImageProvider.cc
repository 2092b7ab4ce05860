#include "OBKImageProvider.h"

OBKImageProvider::OBKImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

QImage OBKImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(id);
    Q_UNUSED(requestedSize);
    if (size) {
        *size = QSize();
    }
    return QImage();
}
