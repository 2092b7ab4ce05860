/*
 * Joins a fact with a display label and a role that tells the parser where the setting belongs.
 * The values are fixed at construction.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class Fact;

namespace ActuatorOutputs {

enum class ConfigParameterRole { None = 0, Enable = 1, Primary = 2 };

// A setting of an output group or subgroup.
class ConfigParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Fact *fact READ fact CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)

public:
    ConfigParameter(QObject *parent, Fact *fact, const QString &label, ConfigParameterRole role);

    Fact *fact() const { return _fact; }
    QString label() const { return _label; }
    ConfigParameterRole role() const { return _role; }

private:
    // Not deleted here; null when Actuators::getFact found no parameter of that name.
    Fact *_fact = nullptr;
    QString _label;
    ConfigParameterRole _role = ConfigParameterRole::None;
};

} // namespace ActuatorOutputs
