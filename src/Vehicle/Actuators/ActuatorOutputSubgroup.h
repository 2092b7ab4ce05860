/*
 * Holds the channels of one output subgroup together with the columns, settings and actions that
 * apply to them. The lists are exposed as mutable models: whoever appends to channels or
 * channelConfigs also has to emit the matching signal, as the getters cannot notice a change.
 */
#pragma once

#include "ActuatorAction.h"
#include "Condition.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>

class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Actuators/ActuatorOutputConfigParameter.h")

namespace ActuatorOutputs {

class ConfigParameter;

// An action the channels of a subgroup support, for the listed actuator types (empty: all).
struct SupportedAction
{
    ActuatorActions::ActionType type = ActuatorActions::ActionType::Beep;
    // Evaluated when the actions are rebuilt, so a parameter change can add or remove the action
    // later.
    Condition condition;
    QSet<QString> actuatorTypes;
};

class ActuatorOutputSubgroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(QmlObjectListModel *channelConfigs READ channelConfigs NOTIFY channelConfigsChanged)
    Q_PROPERTY(ActuatorOutputs::ConfigParameter *primaryParam READ primaryParam CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configParams READ configParams CONSTANT)

public:
    ActuatorOutputSubgroup(QObject *parent, const QString &label);

    QString label() const { return _label; }
    QmlObjectListModel *channels() const { return _channels; }
    QmlObjectListModel *channelConfigs() const { return _channelConfigs; }
    // Null until setPrimaryParam has been called; a parameter with this role is kept here and not
    // in configParams.
    ConfigParameter *primaryParam() const { return _primaryParam; }
    QmlObjectListModel *configParams() const { return _configParams; }
    const QList<SupportedAction> &supportedActions() const { return _supportedActions; }

    // Replaces (and deletes) an earlier primary parameter.
    void setPrimaryParam(ConfigParameter *parameter);
    void addSupportedAction(const SupportedAction &action) { _supportedActions.append(action); }

signals:
    void channelsChanged();
    void channelConfigsChanged();

private:
    QString _label;
    // The three models are children of the subgroup and keep the same address for its lifetime.
    QmlObjectListModel *_channels = nullptr;
    QmlObjectListModel *_channelConfigs = nullptr;
    ConfigParameter *_primaryParam = nullptr;
    QmlObjectListModel *_configParams = nullptr;
    QList<SupportedAction> _supportedActions;
};

} // namespace ActuatorOutputs
