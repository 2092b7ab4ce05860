/*
 * Registers the two terrain facts with the base class under their own names.
 */
#include "TerrainFactGroup.h"

TerrainFactGroup::TerrainFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/TerrainFactGroup.json"), parent)
{
    for (Fact *fact : {&_blocksPendingFact, &_blocksLoadedFact}) {
        _addFact(fact, fact->name());
    }
}
