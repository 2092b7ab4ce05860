#include "TerrainFactGroup.h"

TerrainFactGroup::TerrainFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
