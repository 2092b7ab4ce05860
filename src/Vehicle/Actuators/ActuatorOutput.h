/*
 * Exposes one output group to QML through list models, an optional enable parameter, notes and a
 * visibility flag. The models are created with the object and keep their identity, so callers fill
 * them in place instead of replacing them. The functions over channel facts read the current
 * content of the subgroups model at each call, so they give complete results only once it has been
 * filled.
 */
#pragma once

#include "Condition.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

class Fact;
class QmlObjectListModel;

// The generated meta-object code needs the full types behind the pointer properties, which are
// only forward declared in this header.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Actuators/ActuatorOutputConfigParameter.h")

namespace ActuatorOutputs {

class ActuatorOutputSubgroup;
class ChannelConfigInstance;
class ConfigParameter;

// One output group (a bus or a connector): a tab of the page.
class ActuatorOutput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool groupsVisible READ groupsVisible NOTIFY groupsVisibleChanged)
    Q_PROPERTY(QmlObjectListModel *subgroups READ subgroups NOTIFY subgroupsChanged)
    Q_PROPERTY(ActuatorOutputs::ConfigParameter *enableParam READ enableParam CONSTANT)
    Q_PROPERTY(QmlObjectListModel *configParams READ configParams CONSTANT)
    Q_PROPERTY(QStringList notes READ notes NOTIFY notesChanged)

public:
    using FunctionFactVisitor = std::function<void(ActuatorOutputSubgroup *, ChannelConfigInstance *, Fact *)>;

    ActuatorOutput(QObject *parent, const QString &label, const Condition &groupsVisibleCondition);

    QString label() const { return _label; }
    // Evaluated anew at each read, with no cached value that could go stale;
    // groupsVisibleChanged() tells bindings when to ask again.
    bool groupsVisible() const { return _groupsVisibleCondition.evaluate(); }
    QmlObjectListModel *subgroups() const { return _subgroups; }
    ConfigParameter *enableParam() const { return _enableParam; }
    QmlObjectListModel *configParams() const { return _configParams; }
    QStringList notes() const { return _notes; }

    // Replaces (and deletes) an earlier enable parameter.
    void setEnableParam(ConfigParameter *parameter);
    void clearNotes();
    void addNote(const QString &note);

    // Every existing output-function fact, in the order subgroups, channels, cells.
    void visitOutputFunctionFacts(const FunctionFactVisitor &visitor) const;
    bool hasExistingOutputFunctionParams() const;
    // Appends to `facts` without clearing it, so entries from earlier calls stay and one list can
    // gather several outputs.
    void getAllChannelFunctions(QList<Fact *> &facts) const;

signals:
    void subgroupsChanged();
    void groupsVisibleChanged();
    void notesChanged();

private:
    QString _label;
    Condition _groupsVisibleCondition;
    QmlObjectListModel *_subgroups = nullptr;
    // Null until setEnableParam() is called, so readers must allow for that. The property is
    // CONSTANT, so QML gets no signal when the parameter is set or replaced later.
    ConfigParameter *_enableParam = nullptr;
    QmlObjectListModel *_configParams = nullptr;
    QStringList _notes;
};

} // namespace ActuatorOutputs
