/*
 * Bundles one group of the geometry for display: columns, rows, an optional count and further
 * settings. Mixers::update creates it, fills the columns before the rows, and adds the group to
 * its list when it is complete.
 */
#pragma once

#include "MixerDefs.h"

#include <QtCore/QObject>

class QmlObjectListModel;

// The classes are only declared in this header; these lines give the moc output their full
// definitions for the pointer properties.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Actuators/MixerConfigParameter.h")

namespace Mixer {

class ConfigParameter;

// One actuator group of the selected geometry: its columns, its rows and its settings.
class MixerConfigGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(QmlObjectListModel *channelConfigs READ channelConfigs NOTIFY channelConfigsChanged)
    Q_PROPERTY(Mixer::ConfigParameter *countParam READ countParam CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configParams READ configParams CONSTANT)

public:
    MixerConfigGroup(QObject *parent, const ActuatorGroupDef &group);

    QString label() const { return _group.groupLabel; }
    QmlObjectListModel *channels() const { return _channels; }
    QmlObjectListModel *channelConfigs() const { return _channelConfigs; }
    // Null when the group has a fixed count.
    ConfigParameter *countParam() const { return _countParam; }
    // The property is CONSTANT and has no change signal, so this has to be called before the group
    // is handed out.
    void setCountParam(ConfigParameter *parameter) { _countParam = parameter; }
    QmlObjectListModel *configParams() const { return _configParams; }
    const ActuatorGroupDef &group() const { return _group; }

signals:
    void channelsChanged();
    void channelConfigsChanged();

private:
    // A copy, so the group does not depend on the list it was built from.
    ActuatorGroupDef _group;
    QmlObjectListModel *_channels = nullptr;
    QmlObjectListModel *_channelConfigs = nullptr;
    ConfigParameter *_countParam = nullptr;
    QmlObjectListModel *_configParams = nullptr;
};

} // namespace Mixer
