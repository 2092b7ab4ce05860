#pragma once

#include <QtQuick/QQuickImageProvider>

// Minimal stand-in for start-up order: the "OBKImages" provider registered with the QML engine.
class OBKImageProvider : public QQuickImageProvider
{
public:
    OBKImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
