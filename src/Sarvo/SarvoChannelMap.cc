#include "SarvoChannelMap.h"

#include <algorithm>

SarvoChannelMap::SarvoChannelMap(QObject *parent)
    : QObject(parent)
    , _vector(kChannelCount, 50)
{
}

void SarvoChannelMap::setChannelVector(const QList<int> &vector)
{
    QList<int> clamped = vector;
    for (int &value : clamped) {
        value = std::clamp(value, 0, 100);
    }
    if (clamped != _vector) {
        _vector = clamped;
        emit channelVectorChanged();
    }
}

void SarvoChannelMap::setInputUsable(bool usable)
{
    if (usable != _inputUsable) {
        _inputUsable = usable;
        emit inputSourceChanged();
    }
}

void SarvoChannelMap::setAnyMappedChannel(bool mapped)
{
    if (mapped != _anyMapped) {
        _anyMapped = mapped;
        emit channelConfigChanged(0);
    }
}
