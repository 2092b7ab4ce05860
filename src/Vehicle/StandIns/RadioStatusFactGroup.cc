#include "RadioStatusFactGroup.h"

RadioStatusFactGroup::RadioStatusFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/StandInFact.json"), parent)
{
}
