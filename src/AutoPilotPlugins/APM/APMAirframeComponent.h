/*
 * Declares the setup component for choosing a frame; one flag fixed at construction governs
 * whether it asks for setup at all.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

#include <QtCore/QPointer>

class Fact;

// ArduPilot's frame page: needs setup while FRAME_CLASS exists (helicopters aside) and is 0.
class APMAirframeComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMAirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/AirframeComponentIcon.png"); }
    bool requiresSetup() const override { return _requiresFrameSetup; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList setupCompleteTriggerParams() const override;

private:
    const QString _name;
    // The fact is not owned here. QPointer turns null when it is destroyed, which setupComplete()
    // tests for.
    QPointer<Fact> _frameClassFact;
    // Stays false without a vehicle or without the parameter, and then the component counts as
    // complete.
    bool _requiresFrameSetup = false;
};
