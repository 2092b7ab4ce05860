/*
 * Presents the chosen actuator geometry to QML as a list of groups with a title and a help link.
 * The definitions enter together through reset() and the tables are refreshed through the update()
 * slot. All three QML properties share groupsChanged, so one emission makes bindings reread the
 * lot.
 */
#pragma once

#include "MixerDefs.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

class Fact;
class ParameterManager;
class QmlObjectListModel;

// The property type is only forward declared here, so moc needs this to see the full class.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

OBK_DECLARE_LOGGING_CATEGORY(ActuatorsMixerLog)

namespace Mixer {

// The geometry tables of the vehicle: the first geometry whose option holds, with one group per
// actuator group, one row per actuator and one column per per-item parameter. Rebuilt from scratch
// on every update.
class Mixers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QString title READ title NOTIFY groupsChanged)
    Q_PROPERTY(QString helpUrl READ helpUrl NOTIFY groupsChanged)

public:
    explicit Mixers(ParameterManager *parameterManager, QObject *parent = nullptr);

    void reset(const ActuatorTypeDefs &actuatorTypes, const GeometryDefs &geometries, const FunctionDefs &functions,
               const RuleDefs &rules);

    QmlObjectListModel *groups() const { return _groups; }
    QString title() const;
    QString helpUrl() const;
    int selectedGeometry() const { return _selectedGeometry; }
    const GeometryDef *selectedGeometryDef() const;
    // Like functions(), this hands out a reference to the member, so a caller that keeps it sees
    // later changes.
    const ActuatorTypeDefs &actuatorTypes() const { return _actuatorTypes; }
    const FunctionDefs &functions() const { return _functions; }

    QString functionLabel(int outputFunction) const;
    QSet<int> usedFunctions(bool requiredOnly) const;

signals:
    void groupsChanged();
    void paramChanged();
    void geometryParamChanged();

public slots:
    void update();

private:
    Fact *_getFact(const QString &name);
    void _subscribe(Fact *fact, bool geometry);
    void _unsubscribeAll();

    ParameterManager *_parameterManager = nullptr;
    ActuatorTypeDefs _actuatorTypes;
    GeometryDefs _geometries;
    FunctionDefs _functions;
    RuleDefs _rules;
    QList<Condition> _options;
    // Starts at -1, which is no list index, so check selectedGeometry() before indexing with it.
    int _selectedGeometry = -1;
    QHash<int, QString> _functionSpecificLabels;
    // As a set, it holds a fact once even if several items name it.
    QSet<Fact *> _paramFacts;
    QSet<Fact *> _geometryFacts;
    QmlObjectListModel *_groups = nullptr;
};

} // namespace Mixer
