import QtQuick

import Orbisk

// The RTK base station's GPS indicator, shown while no vehicle is active.
VehicleGPSIndicator {
    objectName: "rtkGpsIndicator"
    vehicle: null
    visible: !(Orbisk.multiVehicleManager && Orbisk.multiVehicleManager.activeVehicle) && _rtkConnected
}
