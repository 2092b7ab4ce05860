#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>

#include <functional>

class Fact;
class ParameterManager;
class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

OBK_DECLARE_LOGGING_CATEGORY(ActuatorOutputsLog)

namespace ActuatorOutputs {

// One channel (a row) of a subgroup: one cell per per-channel parameter.
class ActuatorOutputChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configInstances READ configInstances NOTIFY configInstancesChanged)

public:
    // factAdded is called for every fact the row binds.
    ActuatorOutputChannel(QObject *parent, const QString &label, int paramIndex, QmlObjectListModel *channelConfigs,
                          ParameterManager *parameterManager, const std::function<void(Fact *)> &factAdded);

    QString label() const { return _label; }
    int paramIndex() const { return _paramIndex; }
    QmlObjectListModel *configInstances() const { return _configInstances; }

signals:
    void configInstancesChanged();

private:
    QString _label;
    int _paramIndex = 0;
    QmlObjectListModel *_configInstances = nullptr;
};

} // namespace ActuatorOutputs
