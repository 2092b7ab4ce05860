#pragma once

#include <QtQuick/QQuickImageProvider>

// Minimal stand-in for start-up order: the "coloredsvg" provider registered with the QML engine.
class ColoredSvgImageProvider : public QQuickImageProvider
{
public:
    ColoredSvgImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
