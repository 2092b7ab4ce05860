/*
 * Describes a slider for testing one output function: its label, value range, default and function
 * number. It holds no current value; that lives in the state list of ActuatorTest. The properties
 * are constant, so a changed setup is shown by creating new objects.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace ActuatorTesting {

// One testable output function: one slider.
class Actuator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(float min READ min CONSTANT)
    Q_PROPERTY(float max READ max CONSTANT)
    // NaN: the actuator has an "off" value below its range.
    Q_PROPERTY(float defaultValue READ defaultValue CONSTANT)
    Q_PROPERTY(int function READ function CONSTANT)
    Q_PROPERTY(bool isMotor READ isMotor CONSTANT)

public:
    Actuator(QObject *parent, const QString &label, float min, float max, float defaultValue, int function, bool isMotor);

    QString label() const { return _label; }
    float min() const { return _min; }
    float max() const { return _max; }
    float defaultValue() const { return _defaultValue; }
    int function() const { return _function; }
    // Decides whether the actuator counts towards the combined motor slider.
    bool isMotor() const { return _isMotor; }

private:
    QString _label;
    float _min = 0.f;
    float _max = 0.f;
    float _defaultValue = 0.f;
    int _function = 0;
    bool _isMotor = false;
};

} // namespace ActuatorTesting
