#pragma once

#include "PX4InFlightComponent.h"

// PX4's controller gains, charted per axis; the page follows the vehicle type (none for types
// without tuning pages, which hides the entry).
class PX4TuningComponent : public PX4InFlightComponent
{
    Q_OBJECT

public:
    using PX4InFlightComponent::PX4InFlightComponent;

    QString description() const override;
    QUrl setupSource() const override;
};
