/*
 * Holds one compared parameter as plain fields that C++ fills in and QML reads, with load as the
 * one property that has a change signal.
 */
#pragma once

#include "FactSystem/FactMetaData.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

// One row of a parameter file's differences against the vehicle.
class ParameterEditorDiff : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int componentId MEMBER componentId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString fileValue MEMBER fileValue CONSTANT)
    Q_PROPERTY(QString vehicleValue MEMBER vehicleValue CONSTANT)
    Q_PROPERTY(bool noVehicleValue MEMBER noVehicleValue CONSTANT)
    Q_PROPERTY(bool cannotSend MEMBER cannotSend CONSTANT)
    Q_PROPERTY(QString units MEMBER units CONSTANT)
    Q_PROPERTY(bool load READ load WRITE setLoad NOTIFY loadChanged)
    // Rows outside the parameter's range start unselected and are marked for the operator.
    Q_PROPERTY(bool outOfRange MEMBER outOfRange CONSTANT)

public:
    using QObject::QObject;

    bool load() const { return _load; }
    void setLoad(bool load);

    // Exposed as CONSTANT, so the fields must be filled before QML reads the row; later writes
    // would go unnoticed.
    int componentId = -1;
    QString name;
    QString fileValue;
    QString vehicleValue;
    bool noVehicleValue = false;
    bool cannotSend = false;
    QString units;
    bool outOfRange = false;
    // This and fileValueVar are no properties: they serve C++ code, and QML cannot read them.
    FactMetaData::ValueType_t valueType = FactMetaData::valueTypeFloat;
    QVariant fileValueVar;

signals:
    void loadChanged(bool load);

private:
    // Selected by default; a row that must start unselected needs a call to setLoad(false).
    bool _load = true;
};
