#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QVariantList>

class Fact;

// The airframe page's controller: the airframe groups to choose from, the vehicle's current one
// (from SYS_AUTOSTART), and applying a choice: both parameters written, then a reboot and the links
// closed so the vehicle comes back with its new defaults.
class AirframeComponentController : public FactPanelController
{
    Q_OBJECT
    Q_PROPERTY(bool showCustomConfigPanel READ showCustomConfigPanel WRITE setShowCustomConfigPanel NOTIFY showCustomConfigPanelChanged)
    Q_PROPERTY(QVariantList airframeTypes READ airframeTypes CONSTANT)
    Q_PROPERTY(QString currentAirframeType READ currentAirframeType CONSTANT)
    Q_PROPERTY(QString currentVehicleName READ currentVehicleName CONSTANT)
    Q_PROPERTY(int currentVehicleIndex READ currentVehicleIndex CONSTANT)
    Q_PROPERTY(int autostartId READ autostartId WRITE setAutostartId NOTIFY autostartIdChanged)

public:
    explicit AirframeComponentController(QObject *parent = nullptr);
    ~AirframeComponentController() override;

    // After the second write confirmation, before the reboot.
    static constexpr int kRebootDelayMs = 800;
    // After the reboot command, before the links close.
    static constexpr int kDisconnectDelayMs = 1000;

    bool showCustomConfigPanel() const { return _showCustomConfigPanel; }
    void setShowCustomConfigPanel(bool show);
    QVariantList airframeTypes() const { return _airframeTypes; }
    QString currentAirframeType() const { return _currentAirframeType; }
    QString currentVehicleName() const { return _currentVehicleName; }
    int currentVehicleIndex() const { return _currentVehicleIndex; }
    int autostartId() const { return _autostartId; }
    void setAutostartId(int id);

    Q_INVOKABLE void changeAutostart();

signals:
    void showCustomConfigPanelChanged(bool show);
    void autostartIdChanged(int newAutostartId);

public slots:
    void _waitParamWriteSignal(const QVariant &value);
    void _rebootAfterStackUnwind();

private:
    void _disconnectAfterReboot();
    void _restoreCursor();

    QVariantList _airframeTypes;
    QString _currentAirframeType;
    QString _currentVehicleName;
    int _currentVehicleIndex = 0;
    int _autostartId = 0;
    bool _showCustomConfigPanel = false;
    int _waitParamWriteSignalCount = 0;
    bool _cursorOverridden = false;
};
