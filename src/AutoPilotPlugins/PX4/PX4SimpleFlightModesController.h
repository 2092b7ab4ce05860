#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>

// The PX4 flight-mode page's controller: follows the RC channels and works out which of the six
// mode slots the mode switch selects.
class PX4SimpleFlightModesController : public FactPanelController
{
    Q_OBJECT
    Q_PROPERTY(int activeFlightMode READ activeFlightMode NOTIFY activeFlightModeChanged)
    Q_PROPERTY(int channelCount READ channelCount WRITE setChannelCount NOTIFY channelCountChanged)
    Q_PROPERTY(QVariantList rcChannelValues READ rcChannelValues WRITE setRcChannelValues NOTIFY rcChannelValuesChanged)

public:
    explicit PX4SimpleFlightModesController(QObject *parent = nullptr);

    int activeFlightMode() const { return _activeFlightMode; }
    int channelCount() const { return _channelCount; }
    void setChannelCount(int count);
    QVariantList rcChannelValues() const { return _rcChannelValues; }
    void setRcChannelValues(const QVariantList &values);

    // The slot (1 to 6) a mode switch at `pwm` selects; `rev` is 1 or -1.
    static int modeSlot(int pwm, int rev, int min, int max, int trim);

signals:
    void activeFlightModeChanged(int activeFlightMode);
    void channelCountChanged();
    void rcChannelValuesChanged();

public slots:
    void channelValuesChanged(const QList<int> &pwmValues);

private:
    int _activeFlightMode = 0;
    int _channelCount = 0;
    QVariantList _rcChannelValues;
};
