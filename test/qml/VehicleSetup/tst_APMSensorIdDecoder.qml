import QtQuick
import QtTest

import Orbisk.VehicleSetup

// ArduPilot device ids: bus type in bits 0-2, bus in 3-7, address in 8-15, device type above.
TestCase {
    name: "APMSensorIdDecoder"

    APMSensorIdDecoder { id: decoder }

    function id(busType, bus, address, deviceType) {
        return busType | (bus << 3) | (address << 8) | (deviceType << 16)
    }

    function test_decode_data() {
        return [
            { tag: "no device", param: "COMPASS_DEV_ID", id: 0, text: "" },
            { tag: "compass on I2C", param: "COMPASS_DEV_ID", id: id(1, 0, 0x1e, 0x0A), text: "IST8310 (I2C0)" },
            // A compass behind a CAN node or an external AHRS is named by its bus, whatever its type.
            { tag: "compass on UAVCAN", param: "COMPASS_DEV_ID2", id: id(3, 2, 125, 0x11), text: "UAVCAN (UAVCAN2)" },
            { tag: "compass on EAHRS", param: "COMPASS_DEV_ID3", id: id(6, 0, 0, 0x01), text: "EAHRS (EAHRS0)" },
            { tag: "IMU", param: "INS_ACC_ID", id: id(2, 1, 0, 0x34), text: "INS_ICM42688 (SPI1)" },
            { tag: "IMU not in the table", param: "INS_ACC2_ID", id: id(2, 1, 0, 0x7F), text: "? (SPI1)" },
            { tag: "barometer", param: "BARO1_DEVID", id: 65540, text: "SITL (SITL0)" },
            { tag: "ground barometer", param: "GND_BARO2_DEVID", id: id(1, 3, 0x76, 0x0B), text: "MS5611 (I2C3)" },
            { tag: "airspeed", param: "ARSPD_DEVID", id: id(1, 1, 0x28, 0x0A), text: "ASP5033 (I2C1)" },
            { tag: "unknown parameter", param: "RNGFND1_ID", id: id(5, 0, 0, 0x01), text: "? (MSP0)" }
        ]
    }

    function test_decode(data) {
        compare(decoder.decode(data.param, data.id), data.text)
    }
}
