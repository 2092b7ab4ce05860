#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// Settings of the application update. Only the automatic check exists so far.
class UpdateSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *updateCheckEnabled READ updateCheckEnabled CONSTANT)

public:
    explicit UpdateSettings(QObject *parent = nullptr);
    ~UpdateSettings() override;

    Fact *updateCheckEnabled() const;

private:
    mutable SettingsFact *_updateCheckEnabledFact = nullptr;
};
