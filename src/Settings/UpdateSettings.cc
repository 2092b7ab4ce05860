#include "UpdateSettings.h"

#include "FactSystem/Fact.h"

UpdateSettings::UpdateSettings(QObject *parent)
    : QObject(parent)
    , _updateCheckEnabled(new Fact(QStringLiteral("Update"), QStringLiteral("updateCheckEnabled"), true, this))
{
}
