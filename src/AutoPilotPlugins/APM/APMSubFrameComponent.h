#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The submarine's frame page: its motor layout (FRAME_CONFIG) and the frame's default parameters.
class APMSubFrameComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMSubFrameComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SubFrameComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    const QString _name;
};
