#include "MAVLinkProtocol.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(MAVLinkProtocolLog, "Comms.MAVLinkProtocol")

MAVLinkProtocol::MAVLinkProtocol(QObject *parent)
    : QObject(parent)
{
}

MAVLinkProtocol *MAVLinkProtocol::instance()
{
    static QPointer<MAVLinkProtocol> protocol;
    if (!protocol) {
        protocol = new MAVLinkProtocol(QCoreApplication::instance());
    }
    return protocol;
}

void MAVLinkProtocol::init()
{
}

void MAVLinkProtocol::checkForLostLogFiles()
{
}
