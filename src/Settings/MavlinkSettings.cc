#include "MavlinkSettings.h"

#include "FactSystem/Fact.h"

MavlinkSettings::MavlinkSettings(QObject *parent)
    : QObject(parent)
    , _gcsMavlinkSystemID(new Fact(QString(), QStringLiteral("gcsMavlinkSystemID"), 255u, this))
{
}
