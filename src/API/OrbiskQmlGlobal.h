#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QJSValue>

class LinkManager;
class MAVLinkSigningKeys;
class MultiVehicleManager;
class OBKMapEngineManager;
class OBKCorePlugin;
class OBKPalette;
class SettingsManager;
class VideoManager;

// The QML global object, the singleton "Orbisk" of the module OBK: QML reaches
// the application-wide services through it (Orbisk.settingsManager ...). This
// holds what the main window and the control library use so far; the other
// services and helpers join it as their areas arrive.
class OrbiskQmlGlobal : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("API/OBKCorePlugin.h")
    Q_MOC_INCLUDE("Comms/LinkManager.h")
    Q_MOC_INCLUDE("MAVLink/Signing/MAVLinkSigningKeys.h")
    Q_MOC_INCLUDE("MapEngine/OBKMapEngineManager.h")
    Q_MOC_INCLUDE("QmlControls/OBKPalette.h")
    Q_MOC_INCLUDE("Settings/SettingsManager.h")
    Q_MOC_INCLUDE("Vehicle/MultiVehicleManager.h")
    Q_MOC_INCLUDE("VideoManager/VideoManager.h")

    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(LinkManager *linkManager READ linkManager CONSTANT)
    Q_PROPERTY(MAVLinkSigningKeys *mavlinkSigningKeys READ mavlinkSigningKeys CONSTANT)
    Q_PROPERTY(MultiVehicleManager *multiVehicleManager READ multiVehicleManager CONSTANT)
    Q_PROPERTY(VideoManager *videoManager READ videoManager CONSTANT)
    Q_PROPERTY(SettingsManager *settingsManager READ settingsManager CONSTANT)
    Q_PROPERTY(OBKMapEngineManager *mapEngineManager READ mapEngineManager CONSTANT)
    Q_PROPERTY(OBKCorePlugin *corePlugin READ corePlugin CONSTANT)
    Q_PROPERTY(OBKPalette *globalPalette READ globalPalette CONSTANT)
    Q_PROPERTY(bool singleFirmwareSupport READ singleFirmwareSupport CONSTANT)
    Q_PROPERTY(bool singleVehicleSupport READ singleVehicleSupport CONSTANT)

public:
    explicit OrbiskQmlGlobal(QObject *parent = nullptr);
    ~OrbiskQmlGlobal() override;

    static void registerQmlType();

    QString appName() const;
    LinkManager *linkManager() const { return _linkManager; }
    MAVLinkSigningKeys *mavlinkSigningKeys() const;
    MultiVehicleManager *multiVehicleManager() const { return _multiVehicleManager; }
    VideoManager *videoManager() const { return _videoManager; }
    SettingsManager *settingsManager() const { return _settingsManager; }
    OBKMapEngineManager *mapEngineManager() const { return _mapEngineManager; }
    OBKCorePlugin *corePlugin() const { return _corePlugin; }
    OBKPalette *globalPalette() const { return _globalPalette; }
    // This build flies both PX4 and ArduPilot, each with several vehicle types.
    bool singleFirmwareSupport() const { return false; }
    bool singleVehicleSupport() const { return false; }

    // Asks the main window for its simple message dialog; `buttons` are the
    // standard dialog-button flags (1024 is Ok).
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                       const QJSValue &acceptFunction, const QJSValue &closeFunction);
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                       const QJSValue &acceptFunction);
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons);
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text);

signals:
    void showMessageDialogRequested(QObject *owner, const QString &title, const QString &text, int buttons,
                                    const QJSValue &acceptFunction, const QJSValue &closeFunction);

private:
    LinkManager *_linkManager = nullptr;
    MultiVehicleManager *_multiVehicleManager = nullptr;
    VideoManager *_videoManager = nullptr;
    SettingsManager *_settingsManager = nullptr;
    OBKMapEngineManager *_mapEngineManager = nullptr;
    OBKCorePlugin *_corePlugin = nullptr;
    OBKPalette *_globalPalette = nullptr;
};
