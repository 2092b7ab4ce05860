#pragma once

#include "FactSystem/Fact.h"

// A float parameter as a switch: on while positive. Switching keeps the magnitude and flips the sign.
class FactFloatAsBool : public Fact
{
    Q_OBJECT

public:
    FactFloatAsBool(QObject *parent, Fact *floatFact);

public slots:
    void onFloatFactChanged();
    void onThisFactChanged();

private:
    Fact *_floatFact = nullptr;
    bool _ignoreChange = false;
};
