#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QList>

// Feeds the servo output monitor with the vehicle's servo output values.
class ServoOutputMonitorController : public FactPanelController
{
    Q_OBJECT

    Q_PROPERTY(int servoCount READ servoCount NOTIFY servoCountChanged)

public:
    explicit ServoOutputMonitorController(QObject *parent = nullptr);

    int servoCount() const { return _servoCount; }
    // -1 for an index outside the last list of values.
    Q_INVOKABLE int servoValue(int servoIndex) const;

signals:
    void servoCountChanged(int servoCount);
    void servoValueChanged(int servo, int pwmValue);

public slots:
    void servoValuesChanged(QList<int> pwmValues);

private:
    int _servoCount = 0;
    QList<int> _servoValues = QList<int>(16, -1);
};
