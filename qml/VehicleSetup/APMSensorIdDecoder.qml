import QtQml

// Turns an ArduPilot sensor device id into "<chip> (<bus><number>)". The chip table follows the
// parameter's prefix; an id of 0 has no text.
QtObject {
    readonly property var _busTypes: ["-", "I2C", "SPI", "UAVCAN", "SITL", "MSP", "EAHRS"]
    readonly property var _compasses: ({
        0x01: "HMC5883_OLD", 0x02: "LSM303D", 0x04: "AK8963", 0x05: "BMM150", 0x06: "LSM9DS1", 0x07: "HMC5883",
        0x08: "LIS3MDL", 0x09: "AK09916", 0x0A: "IST8310", 0x0B: "ICM20948", 0x0C: "MMC3416", 0x0D: "QMC5883L",
        0x0E: "MAG3110", 0x0F: "SITL", 0x10: "IST8308", 0x11: "RM3100", 0x12: "RM3100_2", 0x13: "MMC5983",
        0x14: "AK09918", 0x15: "AK09915", 0x16: "QMC5883P", 0x17: "BMM350", 0x18: "IIS2MDC"
    })
    readonly property var _imus: ({
        0x09: "BMI160", 0x10: "L3G4200D", 0x11: "ACC_LSM303D", 0x12: "ACC_BMA180", 0x13: "ACC_MPU6000",
        0x16: "ACC_MPU9250", 0x17: "ACC_IIS328DQ", 0x18: "ACC_LSM9DS1", 0x21: "GYR_MPU6000", 0x22: "GYR_L3GD20",
        0x24: "GYR_MPU9250", 0x25: "GYR_I3G4250D", 0x26: "GYR_LSM9DS1", 0x27: "INS_ICM20789", 0x28: "INS_ICM20689",
        0x29: "INS_BMI055", 0x2A: "SITL", 0x2B: "INS_BMI088", 0x2C: "INS_ICM20948", 0x2D: "INS_ICM20648",
        0x2E: "INS_ICM20649", 0x2F: "INS_ICM20602", 0x30: "INS_ICM20601", 0x31: "INS_ADIS1647X", 0x32: "SERIAL",
        0x33: "INS_ICM40609", 0x34: "INS_ICM42688", 0x35: "INS_ICM42605", 0x36: "INS_ICM40605", 0x37: "INS_IIM42652",
        0x38: "BMI270", 0x39: "INS_BMI085", 0x3A: "INS_ICM42670", 0x3B: "INS_ICM45686", 0x3C: "INS_SCHA63T",
        0x3D: "INS_IIM42653"
    })
    readonly property var _baros: ({
        0x01: "SITL", 0x02: "BMP085", 0x03: "BMP280", 0x04: "BMP388", 0x05: "DPS280", 0x06: "DPS310", 0x07: "FBM320",
        0x08: "ICM20789", 0x09: "KELLERLD", 0x0A: "LPS2XH", 0x0B: "MS5611", 0x0C: "SPL06", 0x0D: "UAVCAN", 0x0E: "MSP",
        0x0F: "ICP101XX", 0x10: "ICP201XX", 0x11: "MS5607", 0x12: "MS5837_30BA", 0x13: "MS5637", 0x14: "BMP390",
        0x15: "BMP581", 0x16: "SPA06", 0x17: "AUAV", 0x18: "MS5837_02BA"
    })
    readonly property var _airspeeds: ({
        0x01: "SITL", 0x02: "MS4525", 0x03: "MS5525", 0x04: "DLVR", 0x05: "MSP", 0x06: "SDP3X", 0x07: "UAVCAN",
        0x08: "ANALOG", 0x09: "NMEA", 0x0A: "ASP5033"
    })

    function decode(paramName, deviceId) {
        const id = Number(deviceId)
        if (!id || id < 0 || !isFinite(id)) {
            return ""
        }
        const busType = _busTypes[id & 7] !== undefined ? _busTypes[id & 7] : "?"
        const bus = (id >> 3) & 31
        const deviceType = Math.floor(id / 65536)
        let table = null
        if (paramName.startsWith("COMPASS")) {
            if (busType === "UAVCAN" || busType === "EAHRS") {
                return busType + " (" + busType + bus + ")"
            }
            table = _compasses
        } else if (paramName.startsWith("INS")) {
            table = _imus
        } else if (paramName.startsWith("BARO") || paramName.startsWith("GND_BARO")) {
            table = _baros
        } else if (paramName.startsWith("ARSP")) {
            table = _airspeeds
        }
        const name = table && table[deviceType] !== undefined ? table[deviceType] : "?"
        return name + " (" + busType + bus + ")"
    }
}
