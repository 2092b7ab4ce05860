/*
 * Keeps the limits, default and increment of a value in raw units, and offers cooked counterparts
 * that have no fields of their own and so must be derived on request. The setters fill the object
 * first. The const conversion, validation and clamping calls then work from that data and hand
 * results back through reference parameters. Two hooks shared by the whole process, one for
 * adjusting settings and one for choosing units, let another layer influence the data without this
 * header depending on it.
 */
#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Forward declarations are enough because the JSON types appear here only as reference parameters;
// a source file that calls those methods with real objects has to include the Qt headers itself.
class QJsonArray;
class QJsonObject;

// Describes one Fact: value type, texts, units with the raw/cooked translators,
// range, default, increment, decimal places, enumerations and bitmasks. Built on
// the main thread and read-only afterwards, so its const operations may run on
// any thread.
class FactMetaData : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    // The numbers are implicit, running from 0 for valueTypeUint8 to 13 for valueTypeCustom.
    // Inserting an entry in the middle renumbers those after it, which matters wherever a type is
    // held as an int.
    enum ValueType_t {
        valueTypeUint8,
        valueTypeInt8,
        valueTypeUint16,
        valueTypeInt16,
        valueTypeUint32,
        valueTypeInt32,
        valueTypeUint64,
        valueTypeInt64,
        valueTypeFloat,
        valueTypeDouble,
        valueTypeString,
        valueTypeBool,
        valueTypeElapsedTimeInSeconds,
        valueTypeCustom,
    };
    Q_ENUM(ValueType_t)

    // The kind of a units-settings translation: which units setting selects a row.
    enum UnitKind {
        HorizontalDistance,
        VerticalDistance,
        Area,
        Speed,
        Temperature,
        Weight,
    };

    // Where a typed value lies against a range.
    enum RangePosition { InRange, BelowRange, AboveRange, Unordered };

    // A plain function pointer cannot carry captured state, so a translator has to work from
    // `from` and global data alone.
    typedef QVariant (*Translator)(const QVariant &from);
    typedef QString (*CustomCookedValidator)(const QVariant &cookedValue);

    // One row of a conversion table. The strings are unowned pointers, so they must outlive the
    // row, as string literals do. The two translators share a type, so swapping them in an
    // initializer still compiles but reverses the conversion.
    struct UnitsSettingsTranslation {
        const char *rawUnits;
        const char *cookedUnits;
        int unitKind;
        int unitChoice;
        Translator rawTranslator;
        Translator cookedTranslator;
    };

    explicit FactMetaData(QObject *parent = nullptr);
    explicit FactMetaData(ValueType_t type, QObject *parent = nullptr);
    FactMetaData(ValueType_t type, const QString &name, QObject *parent = nullptr);
    // QObject cannot be copied, so the copy gets a fresh QObject base and takes its parent from
    // the argument, not from `other`. Fields are copied by hand-written code; a new field has to
    // be considered here and in operator=.
    FactMetaData(const FactMetaData &other, QObject *parent = nullptr);
    ~FactMetaData() override;

    // Assignment leaves the target's own QObject identity and parent alone, since the base class
    // has no assignment.
    const FactMetaData &operator=(const FactMetaData &other);

    // Getters
    ValueType_t type() const { return _type; }
    QString name() const { return _name; }
    QString label() const { return _label; }
    QString shortDescription() const { return _shortDescription; }
    QString longDescription() const { return _longDescription; }
    QString category() const { return _category; }
    QString group() const { return _group; }
    QString rawUnits() const { return _rawUnits; }
    QString cookedUnits() const { return _cookedUnits; }
    int maxStringLength() const { return _maxStringLength; }
    bool defaultValueAvailable() const { return _defaultValueAvailable; }
    QStringList enumStrings() const { return _enumStrings; }
    QVariantList enumValues() const { return _enumValues; }
    QStringList bitmaskStrings() const { return _bitmaskStrings; }
    QVariantList bitmaskValues() const { return _bitmaskValues; }
    QVariant rawMin() const { return _rawMin; }
    QVariant rawMax() const { return _rawMax; }
    QVariant rawUserMin() const { return _rawUserMin; }
    QVariant rawUserMax() const { return _rawUserMax; }
    double rawIncrement() const { return _rawIncrement; }
    Translator rawTranslator() const { return _rawTranslator; }
    Translator cookedTranslator() const { return _cookedTranslator; }
    bool vehicleRebootRequired() const { return _vehicleRebootRequired; }
    bool obkRebootRequired() const { return _obkRebootRequired; }
    bool hasControl() const { return _hasControl; }
    bool readOnly() const { return _readOnly; }
    bool writeOnly() const { return _writeOnly; }
    bool volatileValue() const { return _volatileValue; }
    CustomCookedValidator customCookedValidator() const { return _customCookedValidator; }
    QVariant rawDefaultValue() const;
    int decimalPlaces() const;

    // Derived values
    QVariant cookedDefaultValue() const;
    QVariant cookedMin() const;
    QVariant cookedMax() const;
    QVariant cookedUserMin() const;
    QVariant cookedUserMax() const;
    double cookedIncrement() const;
    bool minIsDefaultForType() const;
    bool maxIsDefaultForType() const;

    // Plain setters
    void setName(const QString &name) { _name = name; }
    void setLabel(const QString &label) { _label = label; }
    void setShortDescription(const QString &text) { _shortDescription = text; }
    void setLongDescription(const QString &text) { _longDescription = text; }
    void setCategory(const QString &category) { _category = category; }
    void setGroup(const QString &group) { _group = group; }
    void setDecimalPlaces(int decimalPlaces) { _decimalPlaces = decimalPlaces; }
    void setRawIncrement(double increment) { _rawIncrement = increment; }
    void setVehicleRebootRequired(bool required) { _vehicleRebootRequired = required; }
    void setObkRebootRequired(bool required) { _obkRebootRequired = required; }
    void setHasControl(bool hasControl) { _hasControl = hasControl; }
    // Independent of setWriteOnly: setting one flag does not clear the other, so both can be true
    // at once.
    void setReadOnly(bool readOnly) { _readOnly = readOnly; }
    void setWriteOnly(bool writeOnly) { _writeOnly = writeOnly; }
    void setVolatileValue(bool volatileValue) { _volatileValue = volatileValue; }
    void setCustomCookedValidator(CustomCookedValidator validator) { _customCookedValidator = validator; }

    // Setters with rules
    void setRawUnits(const QString &rawUnits);
    void setMaxStringLength(int maxLength);
    void setRawDefaultValue(const QVariant &rawDefaultValue);
    void setRawMin(const QVariant &rawMin);
    void setRawMax(const QVariant &rawMax);
    void setRawUserMin(const QVariant &rawUserMin);
    void setRawUserMax(const QVariant &rawUserMax);
    void setEnumInfo(const QStringList &strings, const QVariantList &values);
    void setBitmaskInfo(const QStringList &strings, const QVariantList &values);
    void addEnumInfo(const QString &name, const QVariant &value);
    void removeEnumInfo(const QVariant &value);

    // Conversion and validation. typedValue and errorString are out-parameters.
    bool convertAndValidateRaw(const QVariant &rawValue, bool convertOnly, QVariant &typedValue, QString &errorString) const;
    // Raw and cooked input are both plain QVariants, so the compiler cannot catch a mix-up with
    // convertAndValidateRaw. With feet as cooked units over raw metres, 100 passed here means
    // about 30.5 m, not 100 m.
    bool convertAndValidateCooked(const QVariant &cookedValue, bool convertOnly, QVariant &typedValue,
                                  QString &errorString) const;
    bool clampValue(const QVariant &cookedValue, QVariant &typedValue) const;

    // Looks at one side only; a full range test also needs isInRawMaxLimit.
    bool isInRawMinLimit(const QVariant &value) const;
    bool isInRawMaxLimit(const QVariant &value) const;

    static QVariant minForType(ValueType_t type);
    static QVariant maxForType(ValueType_t type);
    static quint64 typeToSize(ValueType_t type);
    static QString typeToString(ValueType_t type);
    // The enum has no entry for an invalid type, so the returned value alone cannot signal
    // failure; check unknownType before using it.
    static ValueType_t stringToType(const QString &typeString, bool &unknownType);

    // Units
    static const UnitsSettingsTranslation *_findUnitsConversion(const QString &units, UnitKind kind);
    static QVariant metersToVerticalDistanceUnits(const QVariant &meters);
    static QString horizontalDistanceUnitsString();
    static QString verticalDistanceUnitsString();

    // JSON metadata files
    static QMap<QString, FactMetaData *> createMapFromJsonFile(const QString &jsonFilename, QObject *metaDataParent);
    static QMap<QString, FactMetaData *> createMapFromJsonArray(const QJsonArray &jsonArray,
                                                                const QMap<QString, QString> &defineMap,
                                                                QObject *metaDataParent);
    static FactMetaData *createFromJsonObject(const QJsonObject &json, const QMap<QString, QString> &defineMap,
                                              QObject *metaDataParent);
    static QStringList splitTranslatedList(const QString &translatedList);

    // Hooks the settings layer installs at start-up. The adjuster sees every
    // setting's meta data as its fact is made (override files, editions); the
    // unit choice names the user's unit for a UnitKind, or -1 for raw units.
    using SettingAdjuster = std::function<void(const QString &settingsGroup, FactMetaData &metaData, bool &visible)>;
    using UnitChoice = std::function<int(UnitKind kind)>;
    // There is one adjuster per process. Install it before the first setting is made, because
    // facts built earlier have already gone past it.
    static void setSettingAdjuster(SettingAdjuster adjuster);
    static void setUnitChoice(UnitChoice choice);
    // Runs the installed adjuster; `visible` starts true.
    static void adjustSetting(const QString &settingsGroup, FactMetaData &metaData, bool &visible);

    // Chooses cookedUnits and the translator pair from rawUnits, type, choices and
    // the current units settings.
    void _setBuiltInTranslator();

private:
    enum LimitSide { MinLimit, MaxLimit };
    static bool _isInLimit(ValueType_t type, const QVariant &value, const QVariant &limit, LimitSide side);
    bool _convertValue(const QVariant &value, QVariant &typedValue) const;
    bool _checkRange(const QVariant &typedValue, const QVariant &min, const QVariant &max, QString &errorString) const;
    // Tells which side was missed, where _checkRange gives only a bool. Unordered is neither below
    // nor above, so callers need a separate branch for it; a NaN, for instance, compares false
    // against every bound.
    RangePosition _rangePosition(const QVariant &typedValue, const QVariant &min, const QVariant &max, QString *minText,
                                 QString *maxText) const;
    static int _unitChoice(int unitKind);

    ValueType_t _type = valueTypeInt32;
    int _decimalPlaces = -1;
    int _maxStringLength = 0;
    QVariant _rawDefaultValue = QVariant(0);
    // Needed because _rawDefaultValue starts as a valid 0, which looks the same as a real default
    // of 0.
    bool _defaultValueAvailable = false;
    QStringList _bitmaskStrings;
    QVariantList _bitmaskValues;
    QStringList _enumStrings;
    QVariantList _enumValues;
    QString _category;
    QString _group;
    QString _longDescription;
    // A default-constructed QVariant is invalid, so until a constructor or setter fills them,
    // these limits differ from a limit of 0.
    QVariant _rawMax;
    QVariant _rawMin;
    QVariant _rawUserMin;
    QVariant _rawUserMax;
    QString _name;
    QString _label;
    QString _shortDescription;
    QString _rawUnits;
    QString _cookedUnits;
    // Neither translator has an initializer here, so each constructor has to set both before use.
    // The stored pair is a snapshot: a later change of units setting does not reach it until
    // _setBuiltInTranslator runs again.
    Translator _rawTranslator;
    Translator _cookedTranslator;
    bool _vehicleRebootRequired = false;
    bool _obkRebootRequired = false;
    // Also without an initializer, unlike the flags around it; a new constructor must give it a
    // value before rawIncrement() is read.
    double _rawIncrement;
    bool _hasControl = true;
    bool _readOnly = false;
    bool _writeOnly = false;
    bool _volatileValue = false;
    CustomCookedValidator _customCookedValidator = nullptr;
};
