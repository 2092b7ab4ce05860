/*
 * Declares a QML type that keeps the channel count and the clamp choice but not the channel
 * values, which pass through as signals only.
 */
#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QList>

// Feeds the radio channel monitor with the vehicle's RC channel values, clamped or raw.
class RCChannelMonitorController : public FactPanelController
{
    Q_OBJECT

    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(bool clampValues READ clampValues WRITE setClampValues NOTIFY clampValuesChanged)

public:
    explicit RCChannelMonitorController(QObject *parent = nullptr);

    int channelCount() const { return _chanCount; }
    bool clampValues() const { return _clampValues; }
    void setClampValues(bool clamp);

signals:
    void channelCountChanged(int channelCount);
    void channelValueChanged(int channel, int rcValue);
    void clampValuesChanged();

public slots:
    // Connected by its text signature, so a rename or a changed parameter type fails at run time,
    // not when compiling.
    void channelValuesChanged(QList<int> pwmValues);

private:
    void _connectChannels();

    int _chanCount = 0;
    // Clamped from the start, so setClampValues(true) on a new controller does nothing.
    bool _clampValues = true;
};
