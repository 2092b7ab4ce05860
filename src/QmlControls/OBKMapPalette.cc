#include "OBKMapPalette.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBKMapPalette::OBKMapPalette(QObject *parent)
    : QObject(parent)
{
}

OBKMapPalette::~OBKMapPalette() = default;

void OBKMapPalette::setLightColors(bool lightColors)
{
    if (_lightColors != lightColors) {
        _lightColors = lightColors;
        emit paletteChanged();
    }
}

QColor OBKMapPalette::text() const
{
    return _lightColors ? QColor(Qt::white) : QColor(Qt::black);
}

QColor OBKMapPalette::textOutline() const
{
    // Translucent, so the imagery still shows through the outline.
    return _lightColors ? QColor(0, 0, 0, 0xC0) : QColor(255, 255, 255, 0xC0);
}

void OBKMapPalette::registerQmlType()
{
    qmlRegisterType<OBKMapPalette>("OBK", 1, 0, "OBKMapPalette");
}

// Registered when the application object is created, like the other QML types.
static void obkMapPaletteRegisterQmlType()
{
    OBKMapPalette::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(obkMapPaletteRegisterQmlType)
