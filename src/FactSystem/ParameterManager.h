#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class Vehicle;

// Stand-in until the parameter layer is built: where the parameter cache lives, and the
// per-vehicle object in the vehicle's creation order that takes the decoded PARAM_VALUEs.
class ParameterManager : public QObject
{
    Q_OBJECT

public:
    explicit ParameterManager(Vehicle *vehicle, QObject *parent = nullptr);

    // "ParamCache" in a folder named after the settings file, beside it.
    static QString parameterCacheDir();

    bool parametersReady() const { return _parametersReady; }

    void _handleParamValue(int componentId, const QString &parameterName, int parameterCount, int parameterIndex,
                           int mavParamType, const QVariant &parameterValue);

signals:
    void parametersReadyChanged(bool parametersReady);
    void loadProgressChanged(float value);

private:
    Vehicle *_vehicle = nullptr;
    bool _parametersReady = false;
};
