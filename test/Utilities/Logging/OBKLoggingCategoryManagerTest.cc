#include "common/OBKTestMain.h"

#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LoggingCategoryFlatModel.h"
#include "Utilities/Logging/LoggingCategoryTreeModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Logging/OBKLoggingCategoryManager.h"

#include <QtCore/QSettings>
#include <QtCore/QSortFilterProxyModel>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Registered by static initialisers, in this order, before the manager exists.
OBK_LOGGING_CATEGORY(ObkCategoryTestCommsLog, "Comms.ObkTestLink")
OBK_LOGGING_CATEGORY(ObkCategoryTestVehicleLog, "Vehicle.ObkTestVehicle")
OBK_LOGGING_CATEGORY(ObkCategoryTestZetaLog, "ObkTestOrder.Zeta")
OBK_LOGGING_CATEGORY(ObkCategoryTestAlphaLog, "ObkTestOrder.Alpha")

class OBKLoggingCategoryManagerTest : public QObject
{
    Q_OBJECT

private:
    // Counts the lines that really come out, and passes them on to QTest.
    static inline QStringList s_lines;
    static inline QtMessageHandler s_qtestHandler = nullptr;
    static void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines.append(QStringLiteral("%1|%2").arg(QString::fromLatin1(context.category), message));
        s_qtestHandler(type, context, message);
    }

    std::unique_ptr<OBKLoggingCategoryManager> _manager;

    OBKLoggingCategoryManager *createManager()
    {
        _manager.reset();
        _manager = std::make_unique<OBKLoggingCategoryManager>();
        return _manager.get();
    }

    static int rowOf(const QAbstractItemModel *model, const QString &text, int role,
                     const QModelIndex &parent = QModelIndex())
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            if (model->index(row, 0, parent).data(role).toString() == text) {
                return row;
            }
        }
        return -1;
    }

private slots:
    void init()
    {
        QSettings().remove(QLatin1String(OBKLoggingCategoryManager::settingsGroup));
        s_lines.clear();
    }

    void cleanup()
    {
        _manager.reset();
        qunsetenv("OBK_LOG_LEVEL");
        QLoggingCategory::setFilterRules(QString());
    }

    void pendingNamesReachManagerInRegistrationOrder()
    {
        const QStringList registered = OBKLoggingCategoryRegistry::registeredNames();
        QVERIFY(registered.indexOf(QStringLiteral("ObkTestOrder.Zeta"))
                < registered.indexOf(QStringLiteral("ObkTestOrder.Alpha")));
        QVERIFY(registered.contains(QStringLiteral("Utilities.LogManager")));
        QVERIFY(registered.contains(QStringLiteral("Utilities.OBKLoggingCategoryManager")));

        OBKLoggingCategoryManager *manager = createManager();
        QStringList listed;
        for (int row = 0; row < manager->flatModel()->rowCount(); ++row) {
            listed.append(manager->flatModel()->index(row).data(LoggingCategoryFlatModel::FullNameRole).toString());
        }
        QStringList expected = registered;
        expected.sort(Qt::CaseSensitive);
        QCOMPARE(listed, expected);

        // A name registered once the manager exists goes straight to the models.
        registerLoggingCategory("ObkTestOrder.Late");
        QVERIFY(rowOf(manager->flatModel(), QStringLiteral("ObkTestOrder.Late"), LoggingCategoryFlatModel::FullNameRole) >= 0);
    }

    // Operators and support notes switch output by these names: each must stay registered as
    // it stands. (Names of Windows-only units and of units this program does not have are left out.)
    void knownNamesAreRegistered()
    {
        static const char *const known[] = {
            "ADSB.ADSBTCPLink", "ADSB.ADSBVehicle", "ADSB.ADSBVehicleManager",
            "AnalyzeView.APMDataFlashLogParser", "AnalyzeView.DataFlashParser", "AnalyzeView.ExifParser",
            "AnalyzeView.GeoTagController", "AnalyzeView.GeoTagImageModel", "AnalyzeView.LogFileParser",
            "AnalyzeView.LogViewerController", "AnalyzeView.LogViewerParamMetaData", "AnalyzeView.MAVLinkChartController",
            "AnalyzeView.MAVLinkConsoleController", "AnalyzeView.MAVLinkInspectorController",
            "AnalyzeView.MAVLinkMessage", "AnalyzeView.MAVLinkMessageField", "AnalyzeView.MAVLinkSystem",
            "AnalyzeView.OBKOnboardLogEntry", "AnalyzeView.OnboardLogController", "AnalyzeView.ULogFullHandler",
            "AnalyzeView.ULogParser",
            "API.FollowMe", "API.GraphicsSetup", "API.OBKApplication", "API.OBKApplication.AppMessage",
            "API.OBKCorePlugin", "API.OBKFlyViewOptions", "API.OBKOptions", "API.ObjectItemModelBase",
            "API.ObjectListModelBase", "API.QmlComponentInfo", "API.QmlObjectListModel", "API.QmlObjectTreeModel",
            "AppUpdate.AppUpdateManager", "AppUpdate.VelopackBackend",
            "AutoPilotPlugins.APM.apmautopilotplugin", "AutoPilotPlugins.APMAirframeComponentController",
            "AutoPilotPlugins.APMSensorsComponentController", "AutoPilotPlugins.APMSensorsComponentController:verbose",
            "AutoPilotPlugins.AutoPilotPlugin", "AutoPilotPlugins.ESP8266ComponentController",
            "AutoPilotPlugins.JoystickComponent", "AutoPilotPlugins.JoystickConfigController",
            "AutoPilotPlugins.JoystickConfigController:verbose", "AutoPilotPlugins.PX4AirframeLoader",
            "AutoPilotPlugins.PowerModulePresetController", "AutoPilotPlugins.RadioComponentController",
            "AutoPilotPlugins.RadioComponentController:verbose", "AutoPilotPlugins.SensorsComponentController",
            "AutoPilotPlugins.SyslinkComponentController", "AutoPilotPlugins.VehicleComponent",
            "Camera.CameraMetaData", "Camera.MavlinkCameraControlInterface",
            "Camera.MavlinkCameraControlInterface:verbose", "Camera.OBKCameraManager", "Camera.OBKCameraParamIO",
            "Camera.OBKCameraParamIO:verbose", "Camera.OBKVideoStreamInfo", "Camera.SimulatedCameraControl",
            "Camera.VehicleCameraControl", "Camera.VehicleCameraControl.Verbose",
            "Comms.Bluetooth.BluetoothBleWorker", "Comms.Bluetooth.BluetoothBleWorker.Verbose",
            "Comms.Bluetooth.BluetoothClassicWorker", "Comms.Bluetooth.BluetoothClassicWorker.Verbose",
            "Comms.Bluetooth.BluetoothConfiguration", "Comms.Bluetooth.BluetoothConfiguration.Verbose",
            "Comms.Bluetooth.BluetoothLink", "Comms.Bluetooth.BluetoothWorker", "Comms.LinkConfiguration",
            "Comms.LinkInterface", "Comms.LinkManager", "Comms.LinkManager:verbose", "Comms.LogReplayLink",
            "Comms.LogReplayLinkController", "Comms.MAVLinkProtocol", "Comms.OBKSerialPortInfo", "Comms.SerialLink",
            "Comms.TCPLink", "Comms.UDPLink", "Comms.UdpIODevice",
            "ComponentInformation.CompInfoActuators", "ComponentInformation.CompInfoGeneral",
            "ComponentInformation.CompInfoParam", "ComponentInformation.ComponentInformationCache",
            "ComponentInformation.ComponentInformationManager", "ComponentInformation.ComponentInformationTranslation",
            "ComponentInformation.RequestMetaDataTypeStateMachine",
            "FactSystem.Fact", "FactSystem.FactGroup", "FactSystem.FactMetaData", "FactSystem.FactPanelController",
            "FactSystem.FactValueSliderListModel", "FactSystem.ParameterManager",
            "FactSystem.ParameterManager:debugCacheFailure", "FactSystem.ParameterManager:verbose1",
            "FactSystem.ParameterManager:verbose2", "FactSystem.SettingsFact",
            "FirmwarePlugin.APMFirmwarePlugin", "FirmwarePlugin.APMFirmwarePluginFactory",
            "FirmwarePlugin.APMParameterMetaData", "FirmwarePlugin.APMParameterMetaData:verbose",
            "FirmwarePlugin.APMStatusTextSpeech", "FirmwarePlugin.ArduSubFirmwarePlugin", "FirmwarePlugin.FirmwarePlugin",
            "FirmwarePlugin.FirmwarePluginFactory", "FirmwarePlugin.FirmwarePluginManager",
            "FirmwarePlugin.PX4FirmwarePlugin", "FirmwarePlugin.PX4ParameterMetaData", "FirmwarePlugin.ParameterMetaData",
            "Gimbal.Gimbal", "Gimbal.GimbalController", "Gimbal.KeyboardGimbalController",
            "GPS.Drivers", "GPS.GPSDriver", "GPS.GPSManager", "GPS.GPSProvider", "GPS.GPSRTKFactGroup", "GPS.GPSRtk",
            "GPS.NTRIPHttpTransport", "GPS.NTRIPManager", "GPS.NTRIPSourceTable", "GPS.NTRIPSourceTableController",
            "GPS.RTCMMavlink", "GPS.RTCMUdpInput", "GPS.SerialGPSTransport", "GPS.UdpForwarder",
            "Joystick.Joystick", "Joystick.Joystick:verbose", "Joystick.JoystickManager", "Joystick.JoystickSDL",
            "Main",
            "MAVLink.ImageProtocolManager", "MAVLink.LibEvents.EventHandler", "MAVLink.LibEvents.EventManager",
            "MAVLink.LibEvents.HealthAndArmingCheckReport", "MAVLink.LibEvents.LibEvents", "MAVLink.LibEvents.Parser",
            "MAVLink.MAVLinkStreamConfig", "MAVLink.OBKMAVLink", "MAVLink.SigningChannel", "MAVLink.SigningController",
            "MAVLink.SigningKeys", "MAVLink.StatusTextHandler", "MAVLink.SysStatusSensorInfo",
            "MissionManager.MissionCommandList",
            "obk.utilities.sdl.joystick",
            "Plan.CameraSection", "Plan.CorridorScanComplexItem", "Plan.FixedWingLandingComplexItem",
            "Plan.FlightPathSegment", "Plan.LandingComplexItem", "Plan.MissionCommandTree", "Plan.MissionCommands",
            "Plan.MissionSettingsItem", "Plan.StructureScanComplexItem", "Plan.SurveyComplexItem",
            "Plan.TransectStyleComplexItem", "Plan.VTOLLandingComplexItem",
            "PlanManager.GeoFenceController", "PlanManager.GeoFenceManager", "PlanManager.MissionController",
            "PlanManager.MissionManager", "PlanManager.PlanManager", "PlanManager.PlanMasterController",
            "PlanManager.RallyPointController", "PlanManager.RallyPointManager",
            "PositionManager.OBKPositionManager", "PositionManager.SimulatedPosition",
            "QMLControls.GuidedActionsController", "QMLControls.MavlinkAction", "QMLControls.MavlinkActionManager",
            "QMLControls.OBKFileDialogController", "QMLControls.OBKMapPolygon", "QMLControls.OBKMapPolyline",
            "QMLControls.ParameterEditorController", "QMLControls.RCChannelMonitorController",
            "QMLControls.RCToParamDialogController", "QMLControls.ScreenToolsController",
            "QMLControls.ServoOutputMonitorController", "QMLControls.TransformPositionController",
            "QtLocationPlugin.MapProvider", "QtLocationPlugin.OBKCachedTileSet", "QtLocationPlugin.OBKMapEngine",
            "QtLocationPlugin.OBKMapEngineManager", "QtLocationPlugin.OBKMapUrlEngine",
            "QtLocationPlugin.OBKTileCacheDatabase", "QtLocationPlugin.OBKTileCacheWorker",
            "QtLocationPlugin.QGeoFileTileCacheOBK", "QtLocationPlugin.QGeoTileFetcherOBK",
            "QtLocationPlugin.QGeoTiledMapReplyOBK",
            "RemoteControl.RemoteControlCalibrationController",
            "RemoteControl.RemoteControlCalibrationController:verbose",
            "Sarvo",
            "Settings.AppSettings", "Settings.RemoteIDSettings", "Settings.VideoSettings",
            "Terrain.TerrainProfile", "Terrain.TerrainQuery", "Terrain.TerrainQuery:verbose",
            "Terrain.TerrainQueryCopernicus", "Terrain.TerrainQueryInterface", "Terrain.TerrainTileCopernicus",
            "Terrain.TerrainTileManager", "Terrain.terraintile",
            "Utilities.APMDataFlashUtility", "Utilities.AudioOutput", "Utilities.ExifUtility", "Utilities.GeoJsonHelper",
            "Utilities.KMLDomDocument", "Utilities.KMLHelper", "Utilities.KMLSchemaValidator", "Utilities.LogManager",
            "Utilities.LogModel", "Utilities.OBKArchiveDeviceBase", "Utilities.OBKArchiveModel",
            "Utilities.OBKArchiveWatcher", "Utilities.OBKCachedFileDownload", "Utilities.OBKCommandLineParser",
            "Utilities.OBKCompression", "Utilities.OBKCompressionJob", "Utilities.OBKDecompressDevice",
            "Utilities.OBKFileDownload", "Utilities.OBKFileHelper", "Utilities.OBKFileWatcher", "Utilities.OBKGeo",
            "Utilities.OBKLoggingCategoryManager", "Utilities.OBKNetworkHelper", "Utilities.OBKSensors",
            "Utilities.OBKStateMachine", "Utilities.OBKlibarchive", "Utilities.PX4ULogUtility", "Utilities.Parsing.Json",
            "Utilities.Parsing.Json.Schema", "Utilities.SHPFileHelper", "Utilities.SettingsManager",
            "Utilities.ShapeFileHelper", "Utilities.SignalHandler", "Utilities.StateMachine.RetryTransition",
            "Utilities.StateMachine.RetryableRequestMessageState",
            "Vehicle.Actuators.ActuatorActions", "Vehicle.Actuators.ActuatorOutputs", "Vehicle.Actuators.ActuatorTesting",
            "Vehicle.Actuators.Actuators", "Vehicle.Actuators.Common", "Vehicle.Actuators.Mixer",
            "Vehicle.Actuators.MotorAssignment", "Vehicle.Actuators.PX4AutoPilotPlugin", "Vehicle.FTPController",
            "Vehicle.FTPManager", "Vehicle.InitialConnectStateMachine", "Vehicle.MAVLinkLogManager",
            "Vehicle.MavCommandQueue", "Vehicle.MessageIntervalManager", "Vehicle.MultiVehicleManager",
            "Vehicle.RemoteIDManager", "Vehicle.RequestMessageCoordinator", "Vehicle.SigningController",
            "Vehicle.StandardModes", "Vehicle.TerrainProtocolHandler", "Vehicle.TerrainQueryCoordinator",
            "Vehicle.Vehicle", "Vehicle.VehicleLinkManager", "Vehicle.VehicleSetup.FirmwareImage",
            "Vehicle.VehicleSetup.FirmwareImage.Verbose", "Vehicle.VehicleSetup.FirmwareUpgradeController",
            "Vehicle.VehicleSetup.PX4FirmwareUpgradeThread", "Vehicle.VehicleSetup.PX4FirmwareUpgradeThread.Verbose",
            "VehicleSetup.FirmwareUpgrade", "VehicleSetup.FirmwareUpgrade:verbose",
            "Video.GStreamer.DecoderRanks", "Video.GStreamer.Environment", "Video.GStreamer.GStreamer",
            "Video.GStreamer.GStreamerAPI", "Video.GStreamer.GStreamerHelpers", "Video.GStreamer.GStreamerLogging",
            "Video.GStreamer.GstSourceFactory", "Video.GStreamer.GstVideoReceiver", "Video.GStreamer.HwBuffers.Config",
            "Video.GStreamer.HwBuffers.Facade", "Video.GStreamer.HwBuffers.Factory",
            "Video.GStreamer.HwBuffers.GstContextBridgeRegistry", "Video.GStreamer.HwBuffers.GstGlBridge",
            "Video.GStreamer.OBKQVideoSinkController", "Video.GStreamer.ObkQVideoSink", "Video.QtMultimediaReceiver",
            "Video.SubtitleWriter", "Video.UVCReceiver", "Video.VideoManager",
            "Viewer3d.CityMapGeometry", "Viewer3d.OsmParser", "Viewer3d.OsmParserThread",
            "Viewer3d.Viewer3DGeoCoordinateType", "Viewer3d.Viewer3DInstancing", "Viewer3d.Viewer3DManager",
            "Viewer3d.Viewer3DMapProvider", "Viewer3d.Viewer3DTerrainGeometry", "Viewer3d.Viewer3DTerrainTexture",
            "Viewer3d.Viewer3DTileQuery", "Viewer3d.Viewer3DTileReply",
        };
        const QStringList registered = OBKLoggingCategoryRegistry::registeredNames();
        QStringList missing;
        for (const char *name : known) {
            if (!registered.contains(QLatin1String(name))) {
                missing.append(QLatin1String(name));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void filterDecidesDebugAndInfo_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QByteArray>("envLevel");
        QTest::addColumn<bool>("debugOn");
        QTest::addColumn<bool>("warningOn");

        QTest::newRow("nothing chosen") << QString() << QStringList() << QByteArray() << false << true;
        QTest::newRow("command line branch") << "Comms" << QStringList() << QByteArray() << true << true;
        QTest::newRow("command line parts are trimmed") << "Vehicle, Comms" << QStringList() << QByteArray() << true << true;
        QTest::newRow("command line other branch") << "Vehicle" << QStringList() << QByteArray() << false << true;
        QTest::newRow("name prefix is no branch") << "Com" << QStringList() << QByteArray() << false << true;
        QTest::newRow("full wins whatever follows") << "full,Vehicle" << QStringList() << QByteArray() << true << true;
        QTest::newRow("saved category") << QString() << QStringList{"Comms.ObkTestLink"} << QByteArray() << true << true;
        QTest::newRow("saved branch") << QString() << QStringList{"Comms."} << QByteArray() << true << true;
        QTest::newRow("saved sibling") << QString() << QStringList{"Comms.ObkTestLinkage"} << QByteArray() << false << true;
        QTest::newRow("OBK_LOG_LEVEL debug leaves debug to the manager")
            << QString() << QStringList() << QByteArray("debug") << false << true;
        QTest::newRow("OBK_LOG_LEVEL off silences warnings only")
            << "Comms" << QStringList() << QByteArray("off") << true << false;
    }

    void filterDecidesDebugAndInfo()
    {
        QFETCH(QString, commandLine);
        QFETCH(QStringList, stored);
        QFETCH(QByteArray, envLevel);
        QFETCH(bool, debugOn);
        QFETCH(bool, warningOn);

        QSettings settings;
        for (const QString &name : stored) {
            settings.setValue(QStringLiteral("LoggingFilters/") + name, true);
        }
        settings.setValue(QStringLiteral("LoggingFilters/Vehicle.ObkTestVehicle"), false);
        settings.sync();

        OBKLoggingCategoryManager *manager = createManager();
        manager->setCommandLineFilters(commandLine);
        if (!envLevel.isEmpty()) {
            qputenv("OBK_LOG_LEVEL", envLevel);
            LogManager::applyEnvironmentLogLevel();
        }

        QCOMPARE(ObkCategoryTestCommsLog().isDebugEnabled(), debugOn);
        QCOMPARE(ObkCategoryTestCommsLog().isInfoEnabled(), debugOn);
        QCOMPARE(ObkCategoryTestCommsLog().isWarningEnabled(), warningOn);
        QCOMPARE(manager->isCategoryEnabled(QStringLiteral("Comms.ObkTestLink")), debugOn);
        // A key saved as false is ignored.
        QCOMPARE(ObkCategoryTestVehicleLog().isDebugEnabled(), commandLine.startsWith(QLatin1String("full"))
                                                                  || commandLine.contains(QLatin1String("Vehicle")));

        s_qtestHandler = qInstallMessageHandler(&captureHandler);
        qCDebug(ObkCategoryTestCommsLog) << "debug line";
        qCInfo(ObkCategoryTestCommsLog) << "info line";
        qCWarning(ObkCategoryTestCommsLog) << "warning line";
        qInstallMessageHandler(s_qtestHandler);
        QCOMPARE(s_lines.contains(QStringLiteral("Comms.ObkTestLink|debug line")), debugOn);
        QCOMPARE(s_lines.contains(QStringLiteral("Comms.ObkTestLink|info line")), debugOn);
        QCOMPARE(s_lines.contains(QStringLiteral("Comms.ObkTestLink|warning line")), warningOn);
    }

    void qtCategoriesFollowTheRules()
    {
        createManager()->setCommandLineFilters(QStringLiteral("full"));
        qputenv("OBK_LOG_LEVEL", "debug");
        LogManager::applyEnvironmentLogLevel();

        const QLoggingCategory qtOwn("qt.obktest.sample");
        QVERIFY(qtOwn.isDebugEnabled());
        // Floods the log: off whatever the rules and the manager say.
        const QLoggingCategory connections("qt.qml.connections");
        QVERIFY(!connections.isDebugEnabled());
        QVERIFY(!connections.isWarningEnabled());
        QVERIFY(connections.isCriticalEnabled());

        qputenv("OBK_LOG_LEVEL", "warning");
        LogManager::applyEnvironmentLogLevel();
        QVERIFY(!qtOwn.isDebugEnabled());
        QVERIFY(qtOwn.isWarningEnabled());
        QVERIFY(ObkCategoryTestCommsLog().isDebugEnabled());

        // Once the manager is gone, the rules alone decide again.
        _manager.reset();
        QVERIFY(!ObkCategoryTestCommsLog().isDebugEnabled());
    }

    void savedFiltersPersist()
    {
        OBKLoggingCategoryManager *manager = createManager();
        manager->setCommandLineFilters(QStringLiteral("Gimbal"));
        QSignalSpy changed(manager, &OBKLoggingCategoryManager::enabledCategoriesChanged);

        manager->setCategoryEnabled(QStringLiteral("Vehicle.Vehicle"), true);
        manager->setCategoryEnabled(QStringLiteral("Comms."), true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(manager->enabledCategories(), (QStringList{"Comms.*", "Vehicle.Vehicle"}));
        QVERIFY(ObkCategoryTestCommsLog().isDebugEnabled());
        QCOMPARE(QSettings().value(QStringLiteral("LoggingFilters/Vehicle.Vehicle")), QVariant(true));

        // A new run reads the choices back.
        manager = createManager();
        manager->setCommandLineFilters(QString());
        QVERIFY(manager->isCategoryEnabled(QStringLiteral("Vehicle.Vehicle")));
        QVERIFY(manager->isCategoryEnabled(QStringLiteral("Comms.Bluetooth.BluetoothBleWorker")));
        QVERIFY(manager->isCategoryEnabled(QStringLiteral("Comms.Bluetooth.")));
        QVERIFY(!manager->isCategoryEnabled(QStringLiteral("Vehicle.VehicleLinkManager")));
        QVERIFY(ObkCategoryTestCommsLog().isDebugEnabled());

        manager->setCategoryEnabled(QStringLiteral("Comms."), false);
        QVERIFY(!QSettings().contains(QStringLiteral("LoggingFilters/Comms.")));
        QVERIFY(!ObkCategoryTestCommsLog().isDebugEnabled());

        manager->setCommandLineFilters(QStringLiteral("Gimbal"));
        manager->disableAllCategories();
        QSettings settings;
        QVERIFY(!settings.childGroups().contains(QStringLiteral("LoggingFilters")));
        QVERIFY(manager->enabledCategories().isEmpty());
        // The command line's choice is not a saved one and stays.
        QVERIFY(manager->isCategoryEnabled(QStringLiteral("Gimbal.Gimbal")));
    }

    void treeSplitsNamesAtTheDots()
    {
        OBKLoggingCategoryManager *manager = createManager();
        LoggingCategoryTreeModel *tree = manager->treeModel();
        QAbstractItemModelTester treeTester(tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester flatTester(manager->flatModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        manager->registerCategory(QStringLiteral("ObkTreeA.B.C"));
        manager->registerCategory(QStringLiteral("ObkTreeA.B"));
        manager->registerCategory(QStringLiteral("ObkTreeX.Y"));
        manager->registerCategory(QStringLiteral("ObkTreeX.Y.Z"));
        manager->registerCategory(QStringLiteral("..."));

        const int aRow = rowOf(tree, QStringLiteral("ObkTreeA"), Qt::DisplayRole);
        QVERIFY(aRow >= 0);
        const QModelIndex a = tree->index(aRow, 0);
        QCOMPARE(a.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("ObkTreeA."));
        // A separate leaf "B" beside the branch "B".
        QCOMPARE(tree->rowCount(a), 2);
        const QModelIndex leafB = tree->index(0, 0, a);
        const QModelIndex branchB = tree->index(1, 0, a);
        QCOMPARE(leafB.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("ObkTreeA.B"));
        QCOMPARE(branchB.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("ObkTreeA.B."));
        QCOMPARE(tree->rowCount(leafB), 0);
        QCOMPARE(tree->index(0, 0, branchB).data(LoggingCategoryTreeModel::FullNameRole).toString(),
                 QStringLiteral("ObkTreeA.B.C"));
        QCOMPARE(tree->parent(tree->index(0, 0, branchB)), branchB);

        // Registered first, the leaf "Y" takes "Z" below it.
        const QModelIndex x = tree->index(rowOf(tree, QStringLiteral("ObkTreeX"), Qt::DisplayRole), 0);
        QCOMPARE(tree->rowCount(x), 1);
        const QModelIndex y = tree->index(0, 0, x);
        QCOMPARE(y.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("ObkTreeX.Y"));
        QCOMPARE(tree->index(0, 0, y).data(LoggingCategoryTreeModel::FullNameRole).toString(),
                 QStringLiteral("ObkTreeX.Y.Z"));

        // Branch entries follow a saved branch; switching one in the tree saves it.
        QSignalSpy dataChanged(tree, &QAbstractItemModel::dataChanged);
        QVERIFY(tree->setData(a, true, LoggingCategoryTreeModel::EnabledRole));
        QVERIFY(branchB.data(LoggingCategoryTreeModel::EnabledRole).toBool());
        QVERIFY(tree->index(0, 0, branchB).data(LoggingCategoryTreeModel::EnabledRole).toBool());
        QVERIFY(!dataChanged.isEmpty());
        QCOMPARE(QSettings().value(QStringLiteral("LoggingFilters/ObkTreeA.")), QVariant(true));
        QCOMPARE(manager->enabledCategories(), QStringList{QStringLiteral("ObkTreeA.*")});
    }

    void flatModelSortsAndFilters()
    {
        OBKLoggingCategoryManager *manager = createManager();
        LoggingCategoryFlatModel *flat = manager->flatModel();
        manager->registerCategory(QStringLiteral("ObkFlat.upper"));
        manager->registerCategory(QStringLiteral("ObkFlat.Upper"));
        manager->registerCategory(QStringLiteral("ObkFlat.apple"));

        const int first = rowOf(flat, QStringLiteral("ObkFlat.Upper"), Qt::DisplayRole);
        QCOMPARE(flat->index(first + 1).data().toString(), QStringLiteral("ObkFlat.apple"));
        QCOMPARE(flat->index(first + 2).data().toString(), QStringLiteral("ObkFlat.upper"));
        QCOMPARE(flat->index(first).data(LoggingCategoryFlatModel::ShortNameRole).toString(), QStringLiteral("Upper"));
        QCOMPARE(flat->roleNames().value(LoggingCategoryFlatModel::EnabledRole), QByteArray("categoryEnabled"));

        // Switching a category in the list saves it.
        QVERIFY(flat->setData(flat->index(first), true, LoggingCategoryFlatModel::EnabledRole));
        QCOMPARE(QSettings().value(QStringLiteral("LoggingFilters/ObkFlat.Upper")), QVariant(true));
        QVERIFY(!flat->setData(flat->index(first), true, Qt::DisplayRole));

        manager->setFilterText(QStringLiteral("link"));
        QSortFilterProxyModel *filtered = manager->filteredFlatModel();
        QVERIFY(filtered->rowCount() >= 1);
        QVERIFY(rowOf(filtered, QStringLiteral("Comms.ObkTestLink"), Qt::DisplayRole) >= 0);
        for (int row = 0; row < filtered->rowCount(); ++row) {
            QVERIFY(filtered->index(row, 0).data().toString().contains(QLatin1String("link"), Qt::CaseInsensitive));
        }
    }

    void qmlSeesTheProgramOwnedSingleton()
    {
        OBKLoggingCategoryManager *manager = createManager();
        manager->setCategoryEnabled(QStringLiteral("Comms."), true);
        {
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData("import QtQml\nimport Orbisk.Logging\nQtObject {\n"
                              "    property var manager: OBKLoggingCategoryManager\n"
                              "    property var enabled: OBKLoggingCategoryManager.enabledCategories\n"
                              "    property int rows: OBKLoggingCategoryManager.flatModel.rowCount()\n}\n",
                              QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("manager").value<QObject *>(), manager);
            QCOMPARE(object->property("enabled").toStringList(), QStringList{QStringLiteral("Comms.*")});
            QCOMPARE(object->property("rows").toInt(), manager->flatModel()->rowCount());
        }
        // The engine is gone, the manager is not.
        QCOMPARE(OBKLoggingCategoryManager::instance(), manager);
        QVERIFY(!manager->enabledCategories().isEmpty());
    }
};

OBK_REGISTER_TEST(OBKLoggingCategoryManagerTest);

#include "OBKLoggingCategoryManagerTest.moc"
