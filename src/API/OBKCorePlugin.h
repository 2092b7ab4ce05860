#pragma once

#include "QmlControls/OBKPalette.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

class ComplexMissionItem;
class FactMetaData;
class FactValueGrid;
class LinkInterface;
class OBKOptions;
class PlanCreator;
class PlanMasterController;
class QFile;
class QGeoPositionInfoSource;
class QJsonObject;
class QmlObjectListModel;
class QQmlApplicationEngine;
class QQuickItem;
class Vehicle;
class VideoReceiver;
typedef struct __mavlink_message mavlink_message_t;

Q_MOC_INCLUDE("API/OBKOptions.h")
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// One page or component offered to QML (an Analyze page, for one).
class QmlComponentInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QUrl icon READ icon CONSTANT)
    Q_PROPERTY(bool requiresVehicle READ requiresVehicle CONSTANT)

public:
    QmlComponentInfo(const QString &title, const QUrl &url, const QUrl &icon, bool requiresVehicle);

    QString title() const { return _title; }
    QUrl url() const { return _url; }
    QUrl icon() const { return _icon; }
    bool requiresVehicle() const { return _requiresVehicle; }

private:
    const QString _title;
    const QUrl _url;
    const QUrl _icon;
    const bool _requiresVehicle;
};
Q_DECLARE_METATYPE(QmlComponentInfo *)

// The customisation seam of the program: one process-wide object whose virtual
// operations an edition may override. The object that runs is always the
// edition's subclass.
class OBKCorePlugin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showAdvancedUI READ showAdvancedUI WRITE setShowAdvancedUI NOTIFY showAdvancedUIChanged)
    Q_PROPERTY(bool showTouchAreas READ showTouchAreas WRITE setShowTouchAreas NOTIFY showTouchAreasChanged)
    Q_PROPERTY(int defaultSettings READ defaultSettings CONSTANT)
    Q_PROPERTY(int initialSetupPromptId READ initialSetupPromptId CONSTANT)
    Q_PROPERTY(OBKOptions *options READ options CONSTANT)
    Q_PROPERTY(QmlObjectListModel *customMapItems READ customMapItems CONSTANT)
    Q_PROPERTY(QString showAdvancedUIMessage READ showAdvancedUIMessage CONSTANT)
    Q_PROPERTY(QVariantList analyzePages READ analyzePages CONSTANT)
    Q_PROPERTY(QVariantList toolBarIndicators READ toolBarIndicators CONSTANT)

public:
    ~OBKCorePlugin() override;

    // Created on first use; destroyed with the application object (a later call
    // then creates a fresh one). Null once the process has begun its exit.
    static OBKCorePlugin *instance();
    // Wires the lower layers up: facts to the settings manager, the palette to
    // the colour-scheme setting, stream-rate settings to the active vehicle, and
    // settings, palette and instrument grids to the plug-in of the moment. Done at
    // start-up of every process that has an application object.
    static void installHooks();

    bool showAdvancedUI() const { return _showAdvancedUI; }
    void setShowAdvancedUI(bool show);
    bool showTouchAreas() const { return _showTouchAreas; }
    void setShowTouchAreas(bool show);
    static int initialSetupPromptId() { return 3; }
    // True when the system names no language: its locale is C or POSIX (a bare server, a
    // container, a test run). The program then speaks its own language, English, where it would
    // follow the system or take the edition's default; the start (OBKApplication::setLanguage)
    // and the language setting's default agree on it.
    static bool systemLocaleNamesNoLanguage();

    // The standard and custom prompt ids less those the settings mark as shown.
    Q_INVOKABLE QVariantList firstRunPromptsToShow();

    virtual void init();
    virtual void cleanup();
    virtual QVariantList analyzePages();
    virtual int defaultSettings();
    virtual OBKOptions *options();
    // Whether a settings group's page is shown; every group's is.
    virtual bool settingsGroupVisible(const QString &name);
    // Called last for every setting as its fact is created, after the override files.
    virtual void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);
    virtual QString showAdvancedUIMessage() const;
    // Null: no position source of the edition's own.
    virtual QGeoPositionInfoSource *createPositionSource(QObject *parent);
    // Called once per named colour while the palette builds its table; may change
    // any of the four values. The base plug-in changes none.
    virtual void adjustPaletteColor(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo);
    // Fills a grid that has just been emptied.
    virtual void createDefaultInstrumentLayout(FactValueGrid *grid);
    virtual QStringList instrumentPresetNames(FactValueGrid *grid);
    // False when the name is no preset of the plug-in.
    virtual bool applyInstrumentPreset(FactValueGrid *grid, const QString &name);
    virtual QQmlApplicationEngine *createQmlApplicationEngine(QObject *parent);
    virtual void createRootWindow(QQmlApplicationEngine *engine);
    virtual VideoReceiver *createVideoReceiver(QObject *parent);
    // A new "obkvideosinkbin" element configured from the video settings, or null;
    // the caller owns one reference and gives it back through releaseVideoSink.
    virtual void *createVideoSink(QQuickItem *widget, VideoReceiver *receiver);
    // Gives back one reference to a sink made by createVideoSink; null is ignored.
    virtual void releaseVideoSink(void *sink);
    // False makes the vehicle skip the rest of its processing of the message.
    virtual bool acceptMavlinkMessage(Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message);
    virtual QmlObjectListModel *customMapItems();
    virtual void prePlanSave(PlanMasterController *planController, QJsonObject &plan);
    virtual void postPlanSave(PlanMasterController *planController, QJsonObject &plan);
    virtual void preMissionSave(PlanMasterController *planController, QJsonObject &mission);
    virtual void postMissionSave(PlanMasterController *planController, QJsonObject &mission);
    virtual void prePlanLoad(PlanMasterController *planController, QJsonObject &plan);
    virtual void postPlanLoad(PlanMasterController *planController, QJsonObject &plan);
    // The pattern kinds offered for `vehicle`: maps of "canonicalName" and "translatedName".
    virtual QVariantList complexMissionItemNames(Vehicle *vehicle);
    // A new pattern for an offered name or a plan file's "complexItemType"; null otherwise.
    virtual ComplexMissionItem *createComplexMissionItem(const QString &itemName, PlanMasterController *planController,
                                                         bool flyView, const QString &kmlOrShpFile);
    // New plan templates, children of `planController`.
    virtual QList<PlanCreator *> planCreators(PlanMasterController *planController);
    virtual QString stableVersionCheckFileUrl() const;
    virtual QString downloadPageUrl() const;
    virtual QString updateFeedUrl() const;
    virtual QList<int> firstRunPromptStandardIds() const;
    virtual QList<int> firstRunPromptCustomIds() const;
    Q_INVOKABLE virtual QString firstRunPromptResource(int id) const;
    virtual QVariantList toolBarIndicators();
    // True when the plug-in set `file` to a camera definition for the model.
    virtual bool findOfflineCameraDefinition(const QString &cameraModel, QFile &file);
    // Extra joystick button actions: name and whether the action may repeat.
    virtual QList<QPair<QString, bool>> joystickActions();

signals:
    void showTouchAreasChanged(bool showTouchAreas);
    void showAdvancedUIChanged(bool showAdvancedUI);

protected:
    OBKCorePlugin();

private:
    bool _showTouchAreas = false;
    bool _showAdvancedUI = true;
    OBKOptions *_options = nullptr;
    QmlObjectListModel *_customMapItems = nullptr;
};
