/*
 * Holds what a table row needs: its label, output function number, indices, cells and the rule
 * that binds them. Mixers creates the row, appends its cells and names the selector cell before
 * applyRule first runs.
 */
#pragma once

#include "MixerDefs.h"

#include <QtCore/QObject>

class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

namespace Mixer {

// One row of a geometry group's table: one actuator.
class MixerChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configInstances READ configInstances NOTIFY configInstancesChanged)

public:
    MixerChannel(QObject *parent, const QString &label, int outputFunction, int paramIndex, int actuatorTypeIndex,
                 const RuleDef *rule);

    QString label() const { return _label; }
    QmlObjectListModel *configInstances() const { return _configInstances; }
    int outputFunction() const { return _outputFunction; }
    int paramIndex() const { return _paramIndex; }
    int actuatorTypeIndex() const { return _actuatorTypeIndex; }
    const RuleDef *rule() const { return _rule; }

    void setRuleSelectInstance(int index) { _ruleSelectInstance = index; }
    void setRuleSelectValue(int value) { _ruleSelectValue = value; }

signals:
    void configInstancesChanged();

public slots:
    // noConstraints: only show, hide, enable or disable; write no values.
    void applyRule(bool noConstraints);
    // The form connected to the rawValueChanged signals of the row's facts, so a change there may
    // write values.
    void applyRule() { applyRule(false); }

private:
    QString _label;
    int _outputFunction = 0;
    // Counts from 0 within the group.
    int _paramIndex = 0;
    // Counts from 0 across the geometry's groups of the same actuator type.
    int _actuatorTypeIndex = 0;
    // Not owned: points into the rule list Mixers keeps, and is null when no column of the group
    // selects a rule.
    const RuleDef *_rule = nullptr;
    QmlObjectListModel *_configInstances = nullptr;
    // Position of the selector cell in _configInstances; applyRule does nothing while it is
    // negative.
    int _ruleSelectInstance = -1;
    // The selection applyRule last saw; a different one makes it write defaults.
    int _ruleSelectValue = 0;
    bool _applyingRule = false;
};

} // namespace Mixer
