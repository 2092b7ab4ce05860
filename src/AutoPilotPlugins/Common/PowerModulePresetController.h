#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

// The controller of the ArduPilot power page; also lists the known power modules' settings.
class PowerModulePresetController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PowerModulePresetController(QObject *parent = nullptr);

    // One map per preset ("name", "voltMult", "ampPerVolt", "ampOffset"), in file order; empty on any error.
    Q_INVOKABLE QVariantList powerModulePresets() const;
    // The same from another file, for the checks of the file's form.
    static QVariantList presetsFromFile(const QString &path);
};
