#pragma once

#include <QtCore/QObject>

#include <memory>

class LinkInterface;
class Vehicle;

using SharedLinkInterfacePtr = std::shared_ptr<LinkInterface>;
using WeakLinkInterfacePtr = std::weak_ptr<LinkInterface>;

// Stand-in until the vehicle's link manager lands: the first link the vehicle is heard on is
// its primary link for as long as that link lives.
class VehicleLinkManager : public QObject
{
    Q_OBJECT

public:
    // `link` is the first link the vehicle is heard on; null for the offline-editing vehicle.
    VehicleLinkManager(Vehicle *vehicle, LinkInterface *link);

    // Empty when the primary link is gone.
    SharedLinkInterfacePtr primaryLink() const { return _primaryLink.lock(); }

private:
    WeakLinkInterfacePtr _primaryLink;
};
