#pragma once

#include <QtCore/QObject>

class Fact;

// Minimal stand-in for start-up order: the ground station's MAVLink system id,
// kept at the top level of the settings file.
class MavlinkSettings : public QObject
{
    Q_OBJECT

public:
    explicit MavlinkSettings(QObject *parent);

    Fact *gcsMavlinkSystemID() const { return _gcsMavlinkSystemID; }

private:
    Fact *_gcsMavlinkSystemID = nullptr;
};
