/*
 * Declares the update group as three facts that QML reads as constant properties, each kept in a
 * member that is null until its getter first runs.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The application update check.
class UpdateSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *updateCheckEnabled READ updateCheckEnabled CONSTANT)
    Q_PROPERTY(Fact *updateChannel READ updateChannel CONSTANT)
    Q_PROPERTY(Fact *allowSilentCritical READ allowSilentCritical CONSTANT)

public:
    explicit UpdateSettings(QObject *parent = nullptr);
    ~UpdateSettings() override;

    // Explicit values keep the numbers fixed if the names are reordered; Q_ENUM makes them usable
    // from QML.
    enum UpdateChannel {
        Stable = 0,
        Dev = 1,
    };
    Q_ENUM(UpdateChannel)

    Fact *updateCheckEnabled();
    Fact *updateChannel();
    Fact *allowSilentCritical();

private:
    SettingsFact *_updateCheckEnabledFact = nullptr;
    SettingsFact *_updateChannelFact = nullptr;
    SettingsFact *_allowSilentCriticalFact = nullptr;
};
