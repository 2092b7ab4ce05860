/*
 * Declares the merged integrity Facts of two receivers, along with the pointers, connections and
 * timer that keep them current. A report from either receiver restarts the wait, so one active
 * receiver is enough to keep the group from going stale.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class VehicleGPSFactGroup;

// The worst integrity state of both receivers; stale (255) when no receiver has reported for a while.
class VehicleGPSAggregateFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *spoofingState READ spoofingState CONSTANT)
    Q_PROPERTY(Fact *jammingState READ jammingState CONSTANT)
    Q_PROPERTY(Fact *authenticationState READ authenticationState CONSTANT)
    Q_PROPERTY(Fact *isStale READ isStale CONSTANT)

public:
    explicit VehicleGPSAggregateFactGroup(QObject *parent = nullptr);

    Fact *spoofingState() { return &_spoofingStateFact; }
    Fact *jammingState() { return &_jammingStateFact; }
    Fact *authenticationState() { return &_authenticationStateFact; }
    Fact *isStale() { return &_isStaleFact; }

    // Either may be null; a later call rebinds.
    void bindToGps(VehicleGPSFactGroup *gps1, VehicleGPSFactGroup *gps2);

    // Five seconds without a report from either receiver.
    static constexpr int kStaleTimeoutMsecs = 5000;

private slots:
    void _updateAggregates();
    void _onIntegrityUpdated();
    void _onStaleTimeout();

private:
    // QPointer turns null when its receiver is destroyed, and a null receiver simply counts as
    // having no state.
    QPointer<VehicleGPSFactGroup> _gps1;
    QPointer<VehicleGPSFactGroup> _gps2;
    // Kept so that a rebind can undo exactly the connections made by the last one.
    QList<QMetaObject::Connection> _connections;
    OBKTimer _staleTimer;

    Fact _spoofingStateFact{0, QStringLiteral("spoofingState"), FactMetaData::valueTypeUint8};
    Fact _jammingStateFact{0, QStringLiteral("jammingState"), FactMetaData::valueTypeUint8};
    Fact _authenticationStateFact{0, QStringLiteral("authenticationState"), FactMetaData::valueTypeUint8};
    Fact _isStaleFact{0, QStringLiteral("isStale"), FactMetaData::valueTypeBool};
};
