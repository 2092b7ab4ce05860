#pragma once

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkRegistry.h"
#include "Comms/OBKSerialPortInfo.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>

class AutoConnectSettings;
class LogReplayLink;
class QIODevice;
class QmlObjectListModel;
class QSerialPort;
class OBKTimer;
class UdpIODevice;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Comms/LogReplayLink.h")

// "Comms.LinkManager:verbose": per-port detail of the auto-connect pass.
OBK_DECLARE_LOGGING_CATEGORY(LinkManagerVerboseLog)

// The application-wide owner of link configurations and live links. It keeps the list of
// configurations that the user sees and edits (saved in the settings file), creates the live
// link of a configuration and wires it to MAVLinkProtocol, drops the link when it disconnects
// or fails to connect, hands out MAVLink channels (LinkRegistry), and publishes all of this
// to the link settings page. The auto-connect pass lives in LinkManagerAutoConnect.cc.
class LinkManager : public LinkRegistry
{
    Q_OBJECT
    Q_PROPERTY(bool isBluetoothAvailable READ isBluetoothAvailable NOTIFY isBluetoothAvailableChanged)
    Q_PROPERTY(QmlObjectListModel *linkConfigurations READ linkConfigurations CONSTANT)
    Q_PROPERTY(QStringList linkTypeStrings READ linkTypeStrings CONSTANT)
    Q_PROPERTY(QStringList serialBaudRates READ serialBaudRates CONSTANT)
    Q_PROPERTY(QStringList serialPortStrings READ serialPortStrings NOTIFY commPortStringsChanged)
    Q_PROPERTY(QStringList serialPorts READ serialPorts NOTIFY commPortsChanged)

public:
    ~LinkManager() override;

    // The link manager of the running program, created on first use and destroyed with the
    // application object.
    static LinkManager *instance();

    // Auto-connect switches and the 1000 ms auto-connect timer.
    void init();

    // While suspended the auto-connect pass does nothing (firmware upgrade, replay, shutdown).
    void suspendConnections(const QString &reason);
    void resumeConnections();
    bool connectionsSuspended() const { return _suspended; }
    QString suspendReason() const { return _suspendReason; }

    // Plays a telemetry log as a link; the link is returned at once and reports the outcome
    // of opening the log later (connected, or an error and disconnected). Null when it could
    // not be started.
    Q_INVOKABLE LogReplayLink *startLogReplay(const QString &logFile);

    // Creates, wires and connects the live link of a configuration. True means the connect
    // request reached the link; the link reports the outcome later (connected, or an error).
    bool createConnectedLink(const SharedLinkConfigurationPtr &config);
    void disconnectAll();

    // Takes the configuration over.
    SharedLinkConfigurationPtr addConfiguration(LinkConfiguration *config);
    void startAutoConnectedLinks();

    void saveLinkConfigurationList();
    void loadLinkConfigurationList();

    bool isBluetoothAvailable() const;
    QmlObjectListModel *linkConfigurations() const { return _configurationModel; }
    QStringList linkTypeStrings() const;
    QStringList serialBaudRates() const;
    QStringList serialPortStrings();
    QStringList serialPorts();

    Q_INVOKABLE LinkConfiguration *createConfiguration(int type, const QString &name);
    Q_INVOKABLE LinkConfiguration *startConfigurationEditing(LinkConfiguration *config);
    Q_INVOKABLE void cancelConfigurationEditing(LinkConfiguration *config);
    Q_INVOKABLE void endConfigurationEditing(LinkConfiguration *config, LinkConfiguration *editedConfig);
    Q_INVOKABLE void endCreateConfiguration(LinkConfiguration *config);
    Q_INVOKABLE void removeConfiguration(LinkConfiguration *config);
    // Connects a configuration of the list; an editing copy is not in the list and connects nothing.
    Q_INVOKABLE void createConnectedLink(const LinkConfiguration *config);
    Q_INVOKABLE void disconnectLink(LinkInterface *link);
    Q_INVOKABLE void disconnectLinkConfiguration(LinkConfiguration *config);
    Q_INVOKABLE void createMavlinkForwardingSupportLink();
    // Called when the application closes: stops all links and waits, with a bound, for the
    // vehicles to go.
    Q_INVOKABLE void shutdown();

    // The vehicle side reports how many vehicles it has, so that shutdown knows when they are gone.
    void setVehicleCount(int count);
    int vehicleCount() const { return _vehicleCount; }
    // Whether an RTK GPS receiver is running already (auto-connect then leaves RTK ports alone);
    // installed by the GPS side, none means no receiver.
    void setRtkGpsRunningCheck(std::function<bool()> check) { _rtkGpsRunning = std::move(check); }

signals:
    void isBluetoothAvailableChanged();
    void connectedLinksChanged();
    void commPortStringsChanged();
    void commPortsChanged();
    void vehicleCountChanged(int count);
    // Auto-connect found an RTK GPS board on a port, or the port it used went away.
    void rtkGpsPortFound(const QString &portLocation, const QString &boardName);
    void rtkGpsPortLost();
    // Auto-connect made a device the NMEA position source; the device stays the link manager's.
    void nmeaSourceDeviceChanged(QIODevice *device);

protected:
    explicit LinkManager(QObject *parent = nullptr);

    // The live link of a configuration's type; null for a type that has no link.
    virtual SharedLinkInterfacePtr _createLink(const SharedLinkConfigurationPtr &config);
    // A new configuration of a link type with a name; null for any other type.
    virtual LinkConfiguration *_createConfigurationOfType(int type, const QString &name);

    // How long shutdown waits for the vehicles to go once their links are closed.
    std::chrono::milliseconds _shutdownVehicleTimeout{5000};

private slots:
    void _linkConnected();
    void _linkDisconnected();
    void _communicationError(const QString &title, const QString &error);
    // The auto-connect pass, every 1000 ms.
    void _updateAutoConnectLinks();

private:
    void _dropLink(LinkInterface *link);
    void _disconnectOrDrop(const SharedLinkInterfacePtr &link);
    void _unwireLink(LinkInterface *link);
    void _removeConfiguration(const LinkConfiguration *config);
    void _rememberUserDisconnect(const LinkConfiguration *config);
    void _createDynamicForwardLink(const char *name, const QString &hostText);
    void _refreshSerialPortLists();
    void _waitForVehiclesToGo();

    OBKTimer *_autoConnectTimer = nullptr;
    QmlObjectListModel *_configurationModel = nullptr;
    AutoConnectSettings *_autoConnectSettings = nullptr;
    bool _suspended = false;
    bool _udpAutoConnectUserDisconnected = false;
    QString _suspendReason;
    QList<SharedLinkConfigurationPtr> _configurations;
    QSet<QString> _userDisconnectedSerialPorts;
    QStringList _serialPortLocations;
    QStringList _serialPortDisplayNames;
    int _vehicleCount = 0;
    std::function<bool()> _rtkGpsRunning;

    // A saved entry of a link type this build cannot make (yet): written back as it was read,
    // before the position-th configuration saved, so that a later build still finds it.
    struct KeptSavedLink
    {
        int position = 0;
        QList<QPair<QString, QVariant>> values;
    };
    QList<KeptSavedLink> _keptSavedLinks;

    // ---- Auto-connect (LinkManagerAutoConnect.cc) ----
private:
    void _addUDPAutoConnectLink();
    void _addForwardingAutoConnectLink();
    // Dynamic configurations of this name whose link is gone, replaced by a new one.
    void _removeStaleDynamicConfigurations(const QString &name);
    void _reconnectAutoConnectLinks();
    void _updateNmeaUdpSource();
    void _addSerialAutoConnectLink();
    void _updateNmeaSerialSource(const OBKSerialPortInfo::PortData &port);
    static void _filterCompositePorts(QList<OBKSerialPortInfo::PortData> &ports);
    bool _allowAutoConnectToBoard(OBKSerialPortInfo::BoardType_t boardType) const;
    bool _serialPortInUse(const QString &portLocation) const;

    QMap<QString, int> _portWaitCounts;
    QString _rtkGpsPortLocation;
    QString _nmeaSerialDeviceName;
    uint32_t _nmeaSerialBaud = 0;
    QSerialPort *_nmeaSerialPort = nullptr;
    UdpIODevice *_nmeaUdpSocket = nullptr;
};
