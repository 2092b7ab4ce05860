#include "OBKControlsStyle.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtQuickControls2/QQuickStyle>

OBK_LOGGING_CATEGORY(OBKControlsStyleLog, "QmlControls.OBKControlsStyle")

namespace OBKControlsStyle {

void apply()
{
    // Basic: the same look on every platform, and the palette's colours reach every control.
    static const QString style = QStringLiteral("Basic");
    qCDebug(OBKControlsStyleLog) << "controls style" << style;
    QQuickStyle::setStyle(style);
}

} // namespace OBKControlsStyle
