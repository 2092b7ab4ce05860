#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

// The 32 remote-control channels a pilot sends to a tower's radio, each 0 to 100 (50 at rest).
// Thin for now: the vector and the input's state are set from outside; the mapping from a
// controller's axes and buttons comes with the client's settings.
class SarvoChannelMap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<int> channelVector READ channelVector NOTIFY channelVectorChanged)

public:
    static constexpr int kChannelCount = 32;

    explicit SarvoChannelMap(QObject *parent = nullptr);

    QList<int> channelVector() const { return _vector; }
    // Values outside 0..100 are clamped; a vector of another length is kept as given.
    void setChannelVector(const QList<int> &vector);

    bool hasActiveJoystick() const { return _inputUsable; }
    void setInputUsable(bool usable);
    bool hasAnyMappedChannel() const { return _anyMapped; }
    void setAnyMappedChannel(bool mapped);

signals:
    void channelVectorChanged();
    void channelConfigChanged(int channelNumber);
    void inputSourceChanged();

private:
    QList<int> _vector;
    bool _inputUsable = false;
    bool _anyMapped = false;
};
