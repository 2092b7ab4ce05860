#pragma once

#include "QmlControls/OBKPalette.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class FactMetaData;
class QQmlApplicationEngine;

// The customisation seam of the program: one process-wide object whose virtual
// operations an edition may override. This is the part start-up and shut-down
// call; the rest of the interface and the edition's subclass build on it.
class OBKCorePlugin : public QObject
{
    Q_OBJECT

public:
    ~OBKCorePlugin() override;

    // Created on first use; destroyed with the application object (a later call
    // then creates a fresh one). Null once the process has begun its exit.
    static OBKCorePlugin *instance();
    // Wires the lower layers up: facts to the settings manager, the palette to
    // the colour-scheme setting, stream-rate settings to the active vehicle, and
    // settings and palette to the plug-in of the moment. Done at start-up of every process that has an application object.
    static void installHooks();

    virtual void init();
    virtual void cleanup();
    virtual QQmlApplicationEngine *createQmlApplicationEngine(QObject *parent);
    virtual void createRootWindow(QQmlApplicationEngine *engine);
    // Gives back one reference to a sink made for a video receiver; null is ignored.
    virtual void releaseVideoSink(void *sink);
    virtual QString stableVersionCheckFileUrl() const;
    virtual QString downloadPageUrl() const;
    // Whether a settings group's page is shown; every group's is.
    virtual bool settingsGroupVisible(const QString &name);
    // Called last for every setting as its fact is created, after the override files.
    virtual void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);
    // Called once per named colour while the palette builds its table; may change
    // any of the four values. The base plug-in changes none.
    virtual void paletteOverride(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo);

protected:
    OBKCorePlugin();
};
