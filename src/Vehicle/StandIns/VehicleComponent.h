#pragma once

#include <QtCore/QObject>

// Thin stand-in for one part of a vehicle's set-up as a setup page shows it, until the
// vehicle set-up is built: its name, its description and whether it may be set up while
// the vehicle is armed or flying.
class VehicleComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool allowSetupWhileArmed READ allowSetupWhileArmed CONSTANT)
    Q_PROPERTY(bool allowSetupWhileFlying READ allowSetupWhileFlying CONSTANT)

public:
    VehicleComponent(const QString &name, const QString &description, bool allowSetupWhileArmed = false,
                     bool allowSetupWhileFlying = false, QObject *parent = nullptr);
    ~VehicleComponent() override;

    QString name() const { return _name; }
    QString description() const { return _description; }
    bool allowSetupWhileArmed() const { return _allowSetupWhileArmed; }
    bool allowSetupWhileFlying() const { return _allowSetupWhileFlying; }

private:
    const QString _name;
    const QString _description;
    const bool _allowSetupWhileArmed;
    const bool _allowSetupWhileFlying;
};
