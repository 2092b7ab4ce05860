#pragma once

#include "FactSystem/Fact.h"

// One bit of an integer parameter as a switch, kept in step both ways.
class FactBitset : public Fact
{
    Q_OBJECT

public:
    FactBitset(QObject *parent, Fact *integerFact, int offset);

public slots:
    void onIntegerFactChanged();
    void onThisFactChanged();

private:
    Fact *_integerFact = nullptr;
    // Only the low five bits count: bit 32 is bit 0.
    int _offset = 0;
    bool _ignoreChange = false;
};
