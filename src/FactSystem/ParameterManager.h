#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class Fact;

// Stand-in until the parameter protocol lands: where the parameter cache lives, whether a
// vehicle's parameters are ready, and the parameters it has been handed, per component.
class ParameterManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool parametersReady READ parametersReady NOTIFY parametersReadyChanged)

public:
    explicit ParameterManager(QObject *parent = nullptr);

    // "ParamCache" in a folder named after the settings file, beside it.
    static QString parameterCacheDir();

    bool parametersReady() const { return _parametersReady; }
    bool parameterExists(int componentId, const QString &name) const;
    // Null when the parameter does not exist.
    Fact *getParameter(int componentId, const QString &name) const;

    // What the parameter protocol will do: announce readiness and hand over parameters.
    void setParametersReady(bool parametersReady);
    void addParameter(Fact *fact);

    // Until the parameter protocol lands, both loads end at once, from the event loop, with the
    // parameters reported ready.
    void refreshAllParameters();
    void tryHashCheckCacheLoad();
    bool parameterDownloadSkipped() const { return _parameterDownloadSkipped; }
    void setParameterDownloadSkipped(bool skipped);

    // A PARAM_VALUE of the vehicle, decoded by the vehicle; taken by the parameter protocol.
    void _handleParamValue(int componentId, const QString &parameterName, int parameterCount, int parameterIndex,
                           int mavParamType, const QVariant &parameterValue);

signals:
    void parametersReadyChanged(bool parametersReady);
    void loadProgressChanged(float value);
    void parameterDownloadSkippedChanged(bool skipped);
    void cacheCheckOnlyFailed();

private:
    QMap<int, QMap<QString, Fact *>> _componentFacts;
    bool _parametersReady = false;
    bool _parameterDownloadSkipped = false;
};
