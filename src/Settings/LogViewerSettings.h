/*
 * Declares the log viewer's settings group, which offers QML a single constant property whose fact
 * carries the changing choice of time shown on the x axis.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The flight log viewer's charts.
class LogViewerSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *xAxisShowLocalTime READ xAxisShowLocalTime CONSTANT)

public:
    explicit LogViewerSettings(QObject *parent = nullptr);
    ~LogViewerSettings() override;

    Fact *xAxisShowLocalTime();

private:
    SettingsFact *_xAxisShowLocalTimeFact = nullptr;
};
