#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>

// One vehicle parameter as the actuator metadata names it; "${i}" in the name stands for the
// index of the channel or item it is bound to.
struct Parameter
{
    enum class ShowAs {
        Plain = 0,
        // A float shown as a switch: on while positive.
        TrueIfPositive = 1,
        // An integer shown as one switch per item, the item's index being the bit.
        Bitset = 2,
    };

    void parse(const QJsonValue &jsonValue);

    QString label;
    QString name;
    int indexOffset = 0;
    ShowAs showAs = ShowAs::Plain;
    bool advanced = false;
};
