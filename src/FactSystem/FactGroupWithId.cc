/*
 * Registers the device id as a fact in a group that signals once a second.
 */
#include "FactGroupWithId.h"

FactGroupWithId::FactGroupWithId(const QString &metaDataFile, QObject *parent)
    : FactGroup(1000, metaDataFile, parent)
    , _idFact(0, QStringLiteral("id"), FactMetaData::valueTypeUint32)
{
    _addFact(&_idFact, QStringLiteral("id"));
}

FactGroupWithId::~FactGroupWithId() = default;
