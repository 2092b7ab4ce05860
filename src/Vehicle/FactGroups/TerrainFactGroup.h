/*
 * Exposes two terrain block figures to QML and other code as facts owned by the group; the class
 * itself does not update them, so whoever holds the returned pointers sets the values.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Progress of the terrain download; written by the terrain protocol.
class TerrainFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *blocksPending READ blocksPending CONSTANT)
    Q_PROPERTY(Fact *blocksLoaded READ blocksLoaded CONSTANT)

public:
    explicit TerrainFactGroup(QObject *parent = nullptr);

    Fact *blocksPending() { return &_blocksPendingFact; }
    Fact *blocksLoaded() { return &_blocksLoadedFact; }

private:
    Fact _blocksPendingFact{0, QStringLiteral("blocksPending"), FactMetaData::valueTypeDouble};
    Fact _blocksLoadedFact{0, QStringLiteral("blocksLoaded"), FactMetaData::valueTypeDouble};
};
