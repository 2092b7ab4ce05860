/*
 * Ties one mutex-guarded raw value to a metadata object that converts and describes it, and offers
 * both to C++ callers and QML. Cooked values are not stored but translated from the raw value when
 * asked for. Setters for user changes and the one for owner reports announce themselves through
 * different signals, so a listener can tell where a change came from. valueChanged alone can be
 * held back and sent later as a single signal, which spares views during fast updates.
 */
#pragma once

#include "FactMetaData.h"

#include <QtCore/QObject>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class FactValueSliderListModel;

// One named, typed value with a raw form (as the vehicle or the settings file
// holds it) and a cooked form (as the operator sees it). The raw value is
// guarded by a recursive mutex so that link and joystick threads may read and
// set it; signals are emitted after unlocking, on the calling thread.
class Fact : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/FactValueSliderListModel.h")
    QML_ELEMENT

    Q_PROPERTY(int componentId READ componentId CONSTANT)
    Q_PROPERTY(QStringList bitmaskStrings READ bitmaskStrings NOTIFY bitmaskStringsChanged)
    Q_PROPERTY(QVariantList bitmaskValues READ bitmaskValues NOTIFY bitmaskValuesChanged)
    Q_PROPERTY(QStringList selectedBitmaskStrings READ selectedBitmaskStrings NOTIFY valueChanged)
    Q_PROPERTY(int decimalPlaces READ decimalPlaces CONSTANT)
    Q_PROPERTY(int maxStringLength READ maxStringLength CONSTANT)
    Q_PROPERTY(QVariant defaultValue READ cookedDefaultValue CONSTANT)
    Q_PROPERTY(QString defaultValueString READ cookedDefaultValueString CONSTANT)
    Q_PROPERTY(bool defaultValueAvailable READ defaultValueAvailable CONSTANT)
    Q_PROPERTY(int enumIndex READ enumIndex WRITE setEnumIndex NOTIFY valueChanged)
    Q_PROPERTY(QStringList enumStrings READ enumStrings NOTIFY enumsChanged)
    Q_PROPERTY(QString enumStringValue READ enumStringValue WRITE setEnumStringValue NOTIFY valueChanged)
    Q_PROPERTY(QVariantList enumValues READ enumValues NOTIFY enumsChanged)
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QString group READ group CONSTANT)
    Q_PROPERTY(QString longDescription READ longDescription CONSTANT)
    Q_PROPERTY(QVariant max READ cookedMax CONSTANT)
    Q_PROPERTY(QString maxString READ cookedMaxString CONSTANT)
    Q_PROPERTY(bool maxIsDefaultForType READ maxIsDefaultForType CONSTANT)
    Q_PROPERTY(QVariant min READ cookedMin CONSTANT)
    Q_PROPERTY(QString minString READ cookedMinString CONSTANT)
    Q_PROPERTY(bool minIsDefaultForType READ minIsDefaultForType CONSTANT)
    Q_PROPERTY(QVariant userMin READ cookedUserMin CONSTANT)
    Q_PROPERTY(QString userMinString READ cookedUserMinString CONSTANT)
    Q_PROPERTY(QVariant userMax READ cookedUserMax CONSTANT)
    Q_PROPERTY(QString userMaxString READ cookedUserMaxString CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool vehicleRebootRequired READ vehicleRebootRequired CONSTANT)
    Q_PROPERTY(bool obkRebootRequired READ obkRebootRequired CONSTANT)
    Q_PROPERTY(QString shortDescription READ shortDescription CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString units READ cookedUnits CONSTANT)
    Q_PROPERTY(QVariant value READ cookedValue WRITE setCookedValue NOTIFY valueChanged)
    Q_PROPERTY(QVariant rawValue READ rawValue WRITE setRawValue NOTIFY rawValueChanged)
    Q_PROPERTY(bool valueEqualsDefault READ valueEqualsDefault NOTIFY valueChanged)
    Q_PROPERTY(QString invalidValueString READ invalidValueString CONSTANT)
    Q_PROPERTY(QString valueString READ cookedValueString NOTIFY valueChanged)
    Q_PROPERTY(QString enumOrValueString READ enumOrValueString NOTIFY valueChanged)
    Q_PROPERTY(double increment READ cookedIncrement CONSTANT)
    Q_PROPERTY(bool typeIsString READ typeIsString CONSTANT)
    Q_PROPERTY(bool typeIsBool READ typeIsBool CONSTANT)
    Q_PROPERTY(bool hasControl READ hasControl CONSTANT)
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(bool writeOnly READ writeOnly CONSTANT)
    Q_PROPERTY(bool volatileValue READ volatileValue CONSTANT)

public:
    // Starts as a 32-bit integer fact with raw value 0, component id -1, no name and default
    // metadata of its own.
    explicit Fact(QObject *parent = nullptr);
    Fact(int componentId, const QString &name, FactMetaData::ValueType_t type, QObject *parent = nullptr);
    // Starts on metadata of `type` shared by every fact made so, without a copy of its own: for the
    // many facts whose owners point them at metadata of their own right away. A fact assigned
    // another's contents while on it takes its own copy first.
    struct SharedDefault {};
    Fact(int componentId, const QString &name, FactMetaData::ValueType_t type, SharedDefault, QObject *parent = nullptr);
    // Built from metadata that the settings overrides may adjust first.
    Fact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent = nullptr);
    Fact(const Fact &other, QObject *parent = nullptr);
    ~Fact() override;

    // Copies value, type and signal settings without emitting anything, so views that show this
    // fact are not told of the new contents.
    const Fact &operator=(const Fact &other);

    // Checks text typed by the operator without changing the fact, and returns the metadata's
    // error text.
    Q_INVOKABLE QString validate(const QString &cookedValue, bool convertOnly);
    // Returns the clamped value and leaves the fact untouched; the caller has to set it.
    Q_INVOKABLE QVariant clamp(const QString &cookedValue);
    Q_INVOKABLE QVariant rawToCooked(const QVariant &rawValue);
    // Created on the first call and owned by this fact.
    Q_INVOKABLE FactValueSliderListModel *valueSliderModel();

    int componentId() const { return _componentId; }
    QString name() const { return _name; }
    FactMetaData::ValueType_t type() const { return _type; }
    // May be shared with other facts, so a change made through this pointer can reach them too.
    FactMetaData *metaData() const { return _metaData; }

    QVariant rawValue() const;
    QVariant cookedValue() const;
    QString rawValueString() const;
    QString cookedValueString() const;
    QString valueString() const { return cookedValueString(); }
    QString enumOrValueString() const;
    QString invalidValueString() const;

    QStringList bitmaskStrings() const;
    QVariantList bitmaskValues() const;
    QStringList selectedBitmaskStrings() const;
    int decimalPlaces() const;
    int maxStringLength() const;
    QVariant rawDefaultValue() const;
    QVariant cookedDefaultValue() const;
    QString cookedDefaultValueString() const;
    bool defaultValueAvailable() const;
    // Not const, unlike the other getters: a value missing from the enum list is added to the
    // metadata as an unknown entry. Returns -1 without metadata or with an empty list.
    int enumIndex();
    QStringList enumStrings() const;
    QString enumStringValue();
    QVariantList enumValues() const;
    QString category() const;
    QString group() const;
    QString longDescription() const;
    QVariant rawMax() const;
    QVariant cookedMax() const;
    QString cookedMaxString() const;
    bool maxIsDefaultForType() const;
    QVariant rawMin() const;
    QVariant cookedMin() const;
    QString cookedMinString() const;
    bool minIsDefaultForType() const;
    QVariant cookedUserMin() const;
    QString cookedUserMinString() const;
    QVariant cookedUserMax() const;
    QString cookedUserMaxString() const;
    bool vehicleRebootRequired() const;
    bool obkRebootRequired() const;
    QString shortDescription() const;
    QString label() const;
    QString cookedUnits() const;
    bool valueEqualsDefault() const;
    double rawIncrement() const;
    double cookedIncrement() const;
    bool typeIsString() const { return _type == FactMetaData::valueTypeString; }
    bool typeIsBool() const { return _type == FactMetaData::valueTypeBool; }
    bool hasControl() const;
    bool readOnly() const;
    bool writeOnly() const;
    bool volatileValue() const;
    // Returns -1 when no enum string equals the text or there is no metadata.
    int valueIndex(const QString &value) const;

    // Changes made by the user: emit containerRawValueChanged.
    void setRawValue(const QVariant &value);
    // Stores and signals even if the value is unchanged, for cases where the same value has to be
    // sent again.
    void forceSetRawValue(const QVariant &value);
    void setCookedValue(const QVariant &value);
    // An index outside the enum list is logged and ignored.
    void setEnumIndex(int index);
    void setEnumStringValue(const QString &value);

    // Changes made by the owner (a value reported by the vehicle): emit vehicleUpdated.
    void containerSetRawValue(const QVariant &value);

    void setEnumInfo(const QStringList &strings, const QVariantList &values);
    // Does not take ownership: the metadata must outlive its use by this fact. type() keeps its
    // value even if the new metadata has another type.
    void setMetaData(FactMetaData *metaData, bool setDefaultFromMetaData = false);

    bool sendValueChangedSignals() const { return _sendValueChangedSignals; }
    // Affects valueChanged for value updates only; the raw value signals are sent regardless.
    void setSendValueChangedSignals(bool sendValueChangedSignals);
    bool deferredValueChangedSignal() const { return _deferredValueChangeSignal; }
    // Does nothing unless a change was held back since the last valueChanged from an update.
    void sendDeferredValueChangedSignal();

signals:
    void bitmaskStringsChanged();
    void bitmaskValuesChanged();
    void enumsChanged();
    void sendValueChangedSignalsChanged(bool sendValueChangedSignals);
    // Carries the cooked value, whereas the three signals after it carry the raw one.
    void valueChanged(const QVariant &value);
    void rawValueChanged(const QVariant &value);
    // Follows each owner report, changed or not, and comes after the change signals.
    void vehicleUpdated(const QVariant &value);
    void containerRawValueChanged(const QVariant &value);

protected:
    // Stores a raw value without any signal (settings read at construction).
    void _setRawValueSilently(const QVariant &value);

private slots:
    // Called directly by _setRawValue, so owner reports do not raise a reboot message.
    void _checkForRebootMessaging();

private:
    void _setRawValue(const QVariant &value, bool force);
    void _sendValueChangedOrDefer(const QVariant &cookedValue);
    QString _variantToString(const QVariant &value, int decimalPlaces) const;
    // Dashes in the shape of the type's usual text, shown in place of NaN.
    QString _invalidValueString(int decimalPlaces) const;
    bool _metaDataMissing() const;
    // Returns nullptr for a type outside the known range.
    static FactMetaData *_sharedDefaultMetaData(FactMetaData::ValueType_t type);

    QString _name;
    int _componentId = -1;
    QVariant _rawValue = QVariant(0);
    // Mutable so that const getters can lock it. Recursive so that a translator running under the
    // lock may read this same fact without a deadlock.
    mutable QRecursiveMutex _valueMutex;
    FactMetaData::ValueType_t _type = FactMetaData::valueTypeInt32;
    // Points at a child of this fact, at the shared default for its type or at metadata owned
    // elsewhere, so it must not be deleted here. The mutex is not taken when setMetaData replaces
    // it.
    FactMetaData *_metaData = nullptr;
    bool _sendValueChangedSignals = true;
    // True while a valueChanged is owed; cleared when one is sent for an update or by
    // sendDeferredValueChangedSignal.
    bool _deferredValueChangeSignal = false;
    // Null until valueSliderModel is first called, and again after an assignment.
    FactValueSliderListModel *_valueSliderModel = nullptr;
};
