#pragma once

#include "Condition.h"
#include "Parameter.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

// What the metadata says about output functions, actuator types, geometries and their rules; the
// mixer builds its tables from these.
namespace Mixer {

// The role of a per-item parameter of a geometry group.
enum class Function {
    None = 0,
    PositionX = 1,
    PositionY = 2,
    PositionZ = 3,
    SpinDirection = 4,
    AxisX = 5,
    AxisY = 6,
    AxisZ = 7,
    Type = 8,
};

struct FunctionDef
{
    QString label;
    Condition noteCondition;
    QString note;
    bool excludeFromActuatorTesting = false;
    // The actuator type whose function range covers this number; empty when none does.
    QString actuatorType;
};
using FunctionDefs = QMap<int, FunctionDef>;

struct ActuatorTypeDef
{
    int functionMin = 0;
    int functionMax = 0;
    float minValue = 0.f;
    float maxValue = 0.f;
    float defaultValue = 0.f;
    bool reversible = false;
    QList<Parameter> perItemParameters;
    int labelIndexOffset = 0;
};
using ActuatorTypeDefs = QMap<QString, ActuatorTypeDef>;

struct ItemParameterDef
{
    Parameter param;
    Function function = Function::None;
    QString identifier;
    QList<float> values;
};

struct ActuatorGroupDef
{
    QString groupLabel;
    // 0 when the count is a parameter.
    int count = 0;
    QString countParameter;
    QString actuatorType;
    bool required = false;
    QList<Parameter> parameters;
    QList<ItemParameterDef> itemParameters;
    QStringList itemLabelPrefix;
};

struct GeometryDef
{
    QString option;
    QString type;
    QString title;
    QString helpUrl;
    QList<ActuatorGroupDef> actuatorGroups;
};
using GeometryDefs = QList<GeometryDef>;

struct RuleItemDef
{
    bool hasMin = false;
    bool hasMax = false;
    bool hasDefault = false;
    float minValue = 0.f;
    float maxValue = 0.f;
    float defaultValue = 0.f;
    bool hidden = false;
    bool disabled = false;
};

struct RuleDef
{
    QString selectIdentifier;
    QStringList applyIdentifiers;
    QMap<int, QList<RuleItemDef>> items;
};
using RuleDefs = QList<RuleDef>;

} // namespace Mixer
