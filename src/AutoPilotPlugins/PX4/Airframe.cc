/*
 * Holds one airframe choice for QML to read, set at construction and never changed, and registers
 * the type with the QML engine.
 */
#include "Airframe.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(AirframeLog, "AutoPilotPlugins.Airframe")

Airframe::Airframe(const QString &text, int autostartId, QObject *parent)
    : QObject(parent)
    , _text(text)
    , _autostartId(autostartId)
{
}

static void obkRegisterAirframeQmlType()
{
    // QML may name this type, but trying to create one gives the message instead.
    qmlRegisterUncreatableType<Airframe>("OBK", 1, 0, "Airframe", QStringLiteral("Made by the airframe controller"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAirframeQmlType)
