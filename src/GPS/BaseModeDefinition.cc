#include "BaseModeDefinition.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

static void obkRegisterBaseModeDefinition()
{
    qmlRegisterUncreatableType<BaseModeDefinition>("OBK", 1, 0, "BaseModeDefinition", QStringLiteral("Enum only"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterBaseModeDefinition)
