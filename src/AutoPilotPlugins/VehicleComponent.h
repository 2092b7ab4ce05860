#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

class QQmlContext;
class QQuickItem;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(VehicleComponentLog)

// One setup page of a vehicle: what the sidebar and the summary show of it, whether its setup is
// finished, and, from its VehicleConfig file, its sections and search keywords (repeated hardware
// instances such as batteries expanded).
class VehicleComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool requiresSetup READ requiresSetup CONSTANT)
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)
    Q_PROPERTY(QString iconResource READ iconResource CONSTANT)
    Q_PROPERTY(QUrl setupSource READ setupSource NOTIFY setupSourceChanged)
    Q_PROPERTY(QUrl summaryQmlSource READ summaryQmlSource CONSTANT)
    Q_PROPERTY(bool allowSetupWhileArmed READ allowSetupWhileArmed CONSTANT)
    Q_PROPERTY(bool allowSetupWhileFlying READ allowSetupWhileFlying CONSTANT)
    Q_PROPERTY(AutoPilotPlugin::KnownVehicleComponent KnownVehicleComponent READ KnownVehicleComponent CONSTANT)
    Q_PROPERTY(QStringList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantMap sectionKeywords READ sectionKeywords NOTIFY sectionsChanged)
    Q_PROPERTY(QString vehicleConfigJson READ vehicleConfigJson CONSTANT)
    Q_PROPERTY(bool showFirstSectionOnRootClick READ showFirstSectionOnRootClick CONSTANT)

public:
    VehicleComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent kind,
                     QObject *parent = nullptr);
    ~VehicleComponent() override;

    virtual QString name() const = 0;
    virtual QString description() const { return QString(); }
    virtual QString iconResource() const = 0;
    // By default a page is optional: nothing to set up, so always complete.
    virtual bool requiresSetup() const { return false; }
    virtual bool setupComplete() const { return true; }
    // An empty URL hides the page from the sidebar.
    virtual QUrl setupSource() const = 0;
    // An empty URL hides the summary tile.
    virtual QUrl summaryQmlSource() const = 0;
    virtual QString vehicleConfigJson() const { return QString(); }
    virtual QStringList sections() const;
    virtual bool showFirstSectionOnRootClick() const { return false; }
    Q_INVOKABLE virtual bool sectionSetupComplete(const QString &section) const;
    virtual bool allowSetupWhileArmed() const { return false; }
    virtual bool allowSetupWhileFlying() const { return false; }
    // The summary tiles load summaryQmlSource themselves; nothing calls this.
    virtual void addSummaryQmlComponent(QQmlContext *context, QQuickItem *parent);
    // Parameters of the default component whose changes may change setupComplete.
    virtual QStringList setupCompleteTriggerParams() const { return {}; }
    // Called once by the plug-in right after it made the page.
    virtual void connectSetupTriggers();

    AutoPilotPlugin::KnownVehicleComponent KnownVehicleComponent() const { return _known; }
    QVariantMap sectionKeywords() const;
    Vehicle *vehicle() const { return _vehicle; }
    AutoPilotPlugin *autopilotPlugin() const { return _autopilot; }

signals:
    void setupCompleteChanged();
    void setupSourceChanged();
    void sectionsChanged();

public slots:
    void _triggerUpdated(const QVariant &value);

protected:
    Vehicle *_vehicle = nullptr;
    AutoPilotPlugin *_autopilot = nullptr;

private:
    // The sections one repeat block made, with the parameters that switch each on.
    struct SectionEnableRule
    {
        QStringList sectionNames;
        QStringList enableParams;
        int disabledValue = 0;
        QString disabledHeading;
    };

    void _ensureSectionsCached() const;
    bool _hasParameter(const QString &name) const;
    // A section marked "onlyFor" a kind of vehicle (multiRotor, fixedWing, roverFirmware) applies here.
    bool _sectionForThisVehicle(const QString &onlyFor) const;

    const AutoPilotPlugin::KnownVehicleComponent _known;
    mutable QStringList _cachedSections;
    mutable QList<SectionEnableRule> _repeatRules;
    mutable QMap<QString, QStringList> _sectionKeywords;
    mutable bool _sectionsCached = false;
};
