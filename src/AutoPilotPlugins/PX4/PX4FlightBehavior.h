#pragma once

#include "PX4InFlightComponent.h"

// PX4's responsiveness and velocity limits; multi-rotors only (other types hide the entry).
class PX4FlightBehavior : public PX4InFlightComponent
{
    Q_OBJECT

public:
    using PX4InFlightComponent::PX4InFlightComponent;

    QString description() const override;
    QUrl setupSource() const override;
};
