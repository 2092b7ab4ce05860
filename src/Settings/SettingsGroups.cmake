# Metadata of the settings groups beyond the units and application groups, and
# the credential store that keeps their secrets out of the settings file.
qt_add_resources(obkcore "obk_settings_groups_json"
    PREFIX "/json"
    FILES
        ADSBVehicleManager.SettingsGroup.json
        APMMavlinkStreamRate.SettingsGroup.json
        AutoConnect.SettingsGroup.json
        BatteryIndicator.SettingsGroup.json
        FirmwareUpgrade.SettingsGroup.json
        FlightMap.SettingsGroup.json
        FlightMode.SettingsGroup.json
        FlyView.SettingsGroup.json
        GimbalController.SettingsGroup.json
        Joystick.SettingsGroup.json
        JoystickManager.SettingsGroup.json
        LogManager.SettingsGroup.json
        LogViewer.SettingsGroup.json
        Maps.SettingsGroup.json
        MavlinkActions.SettingsGroup.json
        NTRIP.SettingsGroup.json
        OfflineMaps.SettingsGroup.json
        PlanView.SettingsGroup.json
        RemoteID.SettingsGroup.json
        RTK.SettingsGroup.json
        Sarvo.SettingsGroup.json
        Video.SettingsGroup.json
        Viewer3D.SettingsGroup.json)

# GLOBAL: the core library that links it is defined in the parent folder.
find_package(Qt6Keychain REQUIRED GLOBAL)
target_link_libraries(obkcore PUBLIC Qt6Keychain::Qt6Keychain)
