/*
 * Registers the abstract map source with QML as the application object is constructed, so that QML
 * can name the type in properties and signals but not instantiate it.
 */
#include "Viewer3DMapProvider.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(Viewer3DMapProviderLog, "Viewer3d.Viewer3DMapProvider")

Viewer3DMapProvider::Viewer3DMapProvider(QObject *parent)
    : QObject(parent)
{
}

Viewer3DMapProvider::~Viewer3DMapProvider() = default;

static void obkRegisterViewer3DMapProvider()
{
    qmlRegisterUncreatableType<Viewer3DMapProvider>("OBK", 1, 0, "Viewer3DMapProvider", QStringLiteral("Base class"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DMapProvider)
