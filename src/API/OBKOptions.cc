#include "OBKOptions.h"

#include "API/OBKCorePlugin.h"
#include "API/OBKFlyViewOptions.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(OBKOptionsLog, "API.OBKOptions")

OBKOptions::OBKOptions(OBKCorePlugin *plugin)
    : QObject(plugin)
    , _flyView(new OBKFlyViewOptions(this))
{
    // Unparented, the fly view options would otherwise pass to QML's ownership
    // the first time a binding reads them.
    QQmlEngine::setObjectOwnership(_flyView, QQmlEngine::CppOwnership);
}

OBKOptions::~OBKOptions()
{
    delete _flyView;
}

QUrl OBKOptions::preFlightChecklistUrl() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/FlyView/PreFlightCheckList.qml"));
}
