/*
 * Gathers the airframes of one group for QML, in the order they are added, and registers the type
 * with the QML engine.
 */
#include "AirframeType.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "Airframe.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(AirframeTypeLog, "AutoPilotPlugins.AirframeType")

AirframeType::AirframeType(const QString &name, const QString &imageResource, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _imageResource(imageResource)
{
}

// Stores the pointer without taking ownership; the caller gives the airframe a parent.
void AirframeType::addAirframe(Airframe *airframe)
{
    _airframes.append(QVariant::fromValue(airframe));
}

static void obkRegisterAirframeTypeQmlType()
{
    qmlRegisterUncreatableType<AirframeType>("OBK", 1, 0, "AirframeType", QStringLiteral("Made by the airframe controller"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAirframeTypeQmlType)
