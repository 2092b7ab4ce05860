/*
 * Pairs a parameter description with the part it plays for a channel and a condition that decides
 * whether it is shown. Visibility is evaluated at the time of reading and is not cached, so a view
 * learns of a change through visibleChanged.
 */
#pragma once

#include "Condition.h"
#include "Parameter.h"

#include <QtCore/QObject>

namespace ActuatorOutputs {

enum class ChannelFunction { Unspecified = 0, OutputFunction = 1, Disarmed = 2, Minimum = 3, Maximum = 4, Failsafe = 5 };

// One per-channel parameter: a column of a subgroup's channel table.
class ChannelConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    ChannelConfig(QObject *parent, const Parameter &parameter, ChannelFunction function, const Condition &visibleCondition);

    QString label() const { return _parameter.label; }
    bool visible() const { return _visibleCondition.evaluate(); }
    bool advanced() const { return _parameter.advanced; }
    const Parameter &parameter() const { return _parameter; }
    ChannelFunction function() const { return _function; }

signals:
    // Emitted by the owner after parameter changes.
    void visibleChanged();

private:
    // An own copy, so the config does not depend on how long the caller's object lives.
    Parameter _parameter;
    ChannelFunction _function = ChannelFunction::Unspecified;
    Condition _visibleCondition;
};

} // namespace ActuatorOutputs
