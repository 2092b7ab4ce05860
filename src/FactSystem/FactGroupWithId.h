#pragma once

#include "Fact.h"
#include "FactGroup.h"

// A fact group that stands for one of several like devices (battery 1,
// battery 2 ...); the device id is the fact "id".
class FactGroupWithId : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *id READ id CONSTANT)

public:
    explicit FactGroupWithId(const QString &metaDataFile, QObject *parent = nullptr);
    ~FactGroupWithId() override;

    Fact *id() { return &_idFact; }

protected:
    Fact _idFact;
};
