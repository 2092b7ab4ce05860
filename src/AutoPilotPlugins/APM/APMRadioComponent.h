#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class Fact;

// ArduPilot's radio page: finished once the four mapped channels hold anything but the
// 1100/1900/1500 defaults. The watch follows the mapping to the channels it names.
class APMRadioComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMRadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/RadioComponentIcon.png"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    void connectSetupTriggers() override;

private slots:
    void _triggerChanged();

private:
    Fact *_param(const QString &name) const;
    void _connectSetupTriggers();

    const QString _name;
    const QStringList _mapParams;
    QList<QPointer<Fact>> _triggerFacts;
};
