/*
 * Declares the Remote ID settings group: constant Fact properties for the options and two
 * read-only flags that tell whether the needed IDs are present. The flags are cached members,
 * updated by private handlers whenever a fact they depend on changes, and they notify QML through
 * their own signals. The EU operator ID needs extra members, because its value is checked,
 * shortened and stored by this class.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class QVariant;
class SettingsFact;

// The identity the ground station hands to the vehicle for Remote ID broadcasts:
// region, basic ID, operator IDs, self-ID texts, operator location and EU
// classification. An EU operator registration number is checked (EN 4709-002, Luhn
// mod 36) and only its 16-character public part is kept; its three secret
// characters never reach the settings file.
class RemoteIDSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *operatorIDEU READ operatorIDEU CONSTANT)
    Q_PROPERTY(Fact *operatorIDFAA READ operatorIDFAA CONSTANT)
    Q_PROPERTY(Fact *operatorIDType READ operatorIDType CONSTANT)
    Q_PROPERTY(Fact *sendOperatorID READ sendOperatorID CONSTANT)
    Q_PROPERTY(Fact *selfIDFree READ selfIDFree CONSTANT)
    Q_PROPERTY(Fact *selfIDEmergency READ selfIDEmergency CONSTANT)
    Q_PROPERTY(Fact *selfIDExtended READ selfIDExtended CONSTANT)
    Q_PROPERTY(Fact *selfIDType READ selfIDType CONSTANT)
    Q_PROPERTY(Fact *sendSelfID READ sendSelfID CONSTANT)
    Q_PROPERTY(Fact *basicID READ basicID CONSTANT)
    Q_PROPERTY(Fact *basicIDType READ basicIDType CONSTANT)
    Q_PROPERTY(Fact *basicIDUaType READ basicIDUaType CONSTANT)
    Q_PROPERTY(Fact *sendBasicID READ sendBasicID CONSTANT)
    Q_PROPERTY(Fact *region READ region CONSTANT)
    Q_PROPERTY(Fact *locationType READ locationType CONSTANT)
    Q_PROPERTY(Fact *latitudeFixed READ latitudeFixed CONSTANT)
    Q_PROPERTY(Fact *longitudeFixed READ longitudeFixed CONSTANT)
    Q_PROPERTY(Fact *altitudeFixed READ altitudeFixed CONSTANT)
    Q_PROPERTY(Fact *classificationType READ classificationType CONSTANT)
    Q_PROPERTY(Fact *categoryEU READ categoryEU CONSTANT)
    Q_PROPERTY(Fact *classEU READ classEU CONSTANT)
    Q_PROPERTY(bool operatorIDValidForRegion READ operatorIDValidForRegion NOTIFY operatorIDValidForRegionChanged)
    Q_PROPERTY(bool basicIDValid READ basicIDValid NOTIFY basicIDValidChanged)

public:
    explicit RemoteIDSettings(QObject *parent = nullptr);
    ~RemoteIDSettings() override;

    // The numbers are compared with the raw value of the region fact, which is a saved setting.
    // Renumbering would give existing settings another meaning.
    enum class RegionOperation {
        FAA = 0,
        EU = 1,
    };
    Q_ENUM(RegionOperation)

    enum class LocationType {
        // The handler for the region writes these numbers into the location fact, so they must
        // match the values that setting accepts.
        TAKEOFF = 0,
        LIVE = 1,
        FIXED = 2,
    };
    Q_ENUM(LocationType)

    enum class ClassificationType {
        UNDEFINED = 0,
        EU = 1,
    };
    Q_ENUM(ClassificationType)

    bool operatorIDValidForRegion() const { return _operatorIDValidForRegion; }
    // Reads the cached flag and does no check of its own, which keeps it cheap for QML bindings.
    bool basicIDValid() const { return _basicIDValid; }

    // The first call does more than fetch the fact: it takes over the writing of the setting and
    // shortens a full ID found in the file. Code that uses the private field must have called this
    // before.
    Fact *operatorIDEU();
    Fact *operatorIDFAA();
    Fact *operatorIDType();
    Fact *sendOperatorID();
    Fact *selfIDFree();
    Fact *selfIDEmergency();
    Fact *selfIDExtended();
    Fact *selfIDType();
    Fact *sendSelfID();
    Fact *basicID();
    Fact *basicIDType();
    Fact *basicIDUaType();
    Fact *sendBasicID();
    Fact *region();
    Fact *locationType();
    Fact *latitudeFixed();
    Fact *longitudeFixed();
    Fact *altitudeFixed();
    Fact *classificationType();
    Fact *categoryEU();
    Fact *classEU();

    // Checks a full EU operator registration number: country code, twelve
    // characters, check character, three secret characters, with or without the dash.
    static bool _isEUOperatorIDValid(const QString &id);

signals:
    // Emitted when the flag flips, not on every edit of an ID. A change of region can flip it as
    // well, since the other operator ID then counts.
    void operatorIDValidForRegionChanged();
    void basicIDValidChanged();

private:
    // Called once by the constructor; it removes the old keys, so a later start finds nothing to
    // move.
    void _moveLegacyOperatorID();
    void _operatorIDEUChanged();
    // Reads the EU fact through its field, which therefore must be set already.
    void _storeOperatorIDEU();
    void _regionChanged();
    void _updateOperatorIDValidForRegion();
    void _updateBasicIDValid();
    // Static, so it has no group at hand and reaches the stored ID through the pointer below.
    static QString _operatorIDEUValidator(const QVariant &cookedValue);

    // The group whose stored operator ID the validator accepts again.
    static RemoteIDSettings *_validatorOwner;

    // False matches the state without any ID, so the first update emits a signal only if an ID is
    // present.
    bool _operatorIDValidForRegion = false;
    bool _basicIDValid = false;
    // True only while the shortened ID is being set, which keeps the change handler from cutting
    // and checking a second time.
    bool _sanitizingOperatorIDEU = false;
    // Stays null until operatorIDEU() has run; the getter uses this to tell the first call from
    // later ones.
    SettingsFact *_operatorIDEUFact = nullptr;
    SettingsFact *_operatorIDFAAFact = nullptr;
    SettingsFact *_operatorIDTypeFact = nullptr;
    SettingsFact *_sendOperatorIDFact = nullptr;
    SettingsFact *_selfIDFreeFact = nullptr;
    SettingsFact *_selfIDEmergencyFact = nullptr;
    SettingsFact *_selfIDExtendedFact = nullptr;
    SettingsFact *_selfIDTypeFact = nullptr;
    SettingsFact *_sendSelfIDFact = nullptr;
    SettingsFact *_basicIDFact = nullptr;
    SettingsFact *_basicIDTypeFact = nullptr;
    SettingsFact *_basicIDUaTypeFact = nullptr;
    SettingsFact *_sendBasicIDFact = nullptr;
    SettingsFact *_regionFact = nullptr;
    SettingsFact *_locationTypeFact = nullptr;
    SettingsFact *_latitudeFixedFact = nullptr;
    SettingsFact *_longitudeFixedFact = nullptr;
    SettingsFact *_altitudeFixedFact = nullptr;
    SettingsFact *_classificationTypeFact = nullptr;
    SettingsFact *_categoryEUFact = nullptr;
    SettingsFact *_classEUFact = nullptr;
};
