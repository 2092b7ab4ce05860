/*
 * Keeps the Remote ID identity settings and the rules that tie them together. The constructor
 * first moves an operator ID stored under the old key, then connects the facts to handlers that
 * maintain two validity flags. An EU operator ID takes its own path: the validator checks the full
 * number, the change handler cuts it to its public part, and this class instead of the fact writes
 * it to the settings file. The region decides which operator ID counts and forces one related
 * setting when it changes.
 */
#include "RemoteIDSettings.h"

#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(RemoteIDSettingsLog, "Settings.RemoteIDSettings")

RemoteIDSettings *RemoteIDSettings::_validatorOwner = nullptr;

namespace RemoteIDSettingsRules {

// Country code, twelve characters and the check character.
constexpr int publicPartLength = 16;

// The position in this string is the character's value in the checksum: '0' is 0, '9' is 9, 'a' is
// 10 and 'z' is 35. Reordering it would change every check character.
const QString &alphabet()
{
    static const QString characters = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    return characters;
}

} // namespace RemoteIDSettingsRules

// The old ID is moved before the region and FAA handlers are connected, and both flags are
// computed at the end from the settled values.
RemoteIDSettings::RemoteIDSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("RemoteID"), QStringLiteral("RemoteID"), parent)
{
    // The validator is static and finds its group through this pointer. With several groups, the
    // one constructed last is used.
    _validatorOwner = this;
    _moveLegacyOperatorID();

    operatorIDEU()->metaData()->setCustomCookedValidator(&RemoteIDSettings::_operatorIDEUValidator);

    // The EU fact is missing here because its getter already connects it to a handler that updates
    // the same flag.
    connect(operatorIDFAA(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateOperatorIDValidForRegion);
    connect(region(), &Fact::rawValueChanged, this, &RemoteIDSettings::_regionChanged);
    connect(basicID(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateBasicIDValid);
    connect(basicIDType(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateBasicIDValid);
    connect(basicIDUaType(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateBasicIDValid);

    _updateOperatorIDValidForRegion();
    _updateBasicIDValid();
}

RemoteIDSettings::~RemoteIDSettings()
{
    // A group constructed later may have taken over the pointer; clearing it then would take away
    // that group's stored ID.
    if (_validatorOwner == this) {
        _validatorOwner = nullptr;
    }
}

void RemoteIDSettings::_moveLegacyOperatorID()
{
    QSettings settings;
    settings.beginGroup(_settingsGroup);
    const QString operatorIDKey = QStringLiteral("operatorID");
    const QString validKey = QStringLiteral("operatorIDValid");
    const QString euValidKey = QStringLiteral("operatorIDEUValid");
    if (settings.contains(operatorIDKey)) {
        const QString operatorID = settings.value(operatorIDKey).toString();
        // The EU key wins over the older key, and with neither present the ID counts as not valid
        // for the EU. A stored EU flag of false therefore sends the ID to the FAA setting even if
        // the older flag is true.
        const bool euValid = settings.value(euValidKey, settings.value(validKey, false)).toBool();
        if (!operatorID.isEmpty()) {
            if (euValid) {
                // Cut before it is set, so the fact never holds the secret characters of a moved
                // ID.
                operatorIDEU()->setRawValue(operatorID.left(RemoteIDSettingsRules::publicPartLength));
            } else {
                operatorIDFAA()->setRawValue(operatorID);
            }
        }
        // Without the removal the old ID would be moved again at the next start and replace what
        // the user entered since.
        settings.remove(operatorIDKey);
    }
    settings.remove(validKey);
    settings.remove(euValidKey);
}

Fact *RemoteIDSettings::operatorIDEU()
{
    // The setup below must run once per fact; repeating it would add another connection and handle
    // each change several times.
    if (_operatorIDEUFact) {
        return _operatorIDEUFact;
    }
    _settingsFact(_operatorIDEUFact, QStringLiteral("operatorIDEU"));
    // The settings fact would write a full ID, secret characters included, to the
    // file before the public part is cut off: this group writes the key itself.
    QObject::disconnect(_operatorIDEUFact, QMetaMethod::fromSignal(&Fact::rawValueChanged), _operatorIDEUFact,
                        QMetaMethod());
    connect(_operatorIDEUFact, &Fact::rawValueChanged, this, &RemoteIDSettings::_operatorIDEUChanged);
    // A full ID left in the file by an older version or by hand is cut now.
    if (_operatorIDEUFact->rawValue().toString().length() > RemoteIDSettingsRules::publicPartLength) {
        // A valid full ID is cut in the fact and in the file. A long value that fails the check
        // stays in the fact, but the file still gets no more than 16 characters.
        _operatorIDEUChanged();
    }
    return _operatorIDEUFact;
}

// Setting the cut value changes the fact and calls this method again. The flag makes that inner
// call skip straight to storing; the outer call then updates the validity and stores the same 16
// characters.
void RemoteIDSettings::_operatorIDEUChanged()
{
    if (!_sanitizingOperatorIDEU) {
        const QString id = _operatorIDEUFact->rawValue().toString();
        // A value of 16 characters or fewer has nothing to cut, and a longer one is cut only after
        // the check, which needs the secret characters.
        if (id.length() > RemoteIDSettingsRules::publicPartLength && _isEUOperatorIDValid(id)) {
            _sanitizingOperatorIDEU = true;
            _operatorIDEUFact->setRawValue(id.left(RemoteIDSettingsRules::publicPartLength));
            _sanitizingOperatorIDEU = false;
        }
        _updateOperatorIDValidForRegion();
    }
    _storeOperatorIDEU();
}

void RemoteIDSettings::_storeOperatorIDEU()
{
    // Only the public part is ever written, even for a longer value set by code.
    QSettings settings;
    settings.beginGroup(_settingsGroup);
    // This replaces the fact's own write, which the getter disconnected. Without it the EU ID
    // would be lost when the program ends.
    settings.setValue(_operatorIDEUFact->name(),
                      _operatorIDEUFact->rawValue().toString().left(RemoteIDSettingsRules::publicPartLength));
}

// An empty result means the input is accepted; otherwise the text is the error to show.
QString RemoteIDSettings::_operatorIDEUValidator(const QVariant &cookedValue)
{
    const QString id = cookedValue.toString();
    // An empty ID may be entered to clear the setting. The stored ID must pass as well: with its
    // 16 characters it would fail the length check when the user confirms the field unchanged.
    if (id.isEmpty() || (_validatorOwner && id == _validatorOwner->operatorIDEU()->rawValue().toString())
        || _isEUOperatorIDValid(id)) {
        return QString();
    }
    return tr("Invalid Operator ID. Enter the full 19 or 20 character ID including the 3 secret characters.");
}

// Runs on a change of region and not at construction, so the stored choices stand at startup. EU
// turns on sending the operator ID, FAA selects the live location.
void RemoteIDSettings::_regionChanged()
{
    if (region()->rawValue().toInt() == static_cast<int>(RegionOperation::EU)) {
        sendOperatorID()->setRawValue(true);
    } else if (region()->rawValue().toInt() == static_cast<int>(RegionOperation::FAA)) {
        locationType()->setRawValue(static_cast<int>(LocationType::LIVE));
    }
    _updateOperatorIDValidForRegion();
}

void RemoteIDSettings::_updateOperatorIDValidForRegion()
{
    const bool eu = region()->rawValue().toInt() == static_cast<int>(RegionOperation::EU);
    // Any region other than EU uses the FAA ID. Only presence is tested, since the checksum of an
    // EU ID cannot be repeated once its secret characters are gone.
    const bool valid = !(eu ? operatorIDEU() : operatorIDFAA())->rawValue().toString().isEmpty();
    if (valid != _operatorIDValidForRegion) {
        // The flag is set before the signal, so a listener that reads it gets the new value.
        _operatorIDValidForRegion = valid;
        emit operatorIDValidForRegionChanged();
    }
}

void RemoteIDSettings::_updateBasicIDValid()
{
    const bool valid = !basicID()->rawValue().toString().isEmpty();
    // Typing more characters into an ID that is already there changes nothing here and emits no
    // signal.
    if (valid != _basicIDValid) {
        _basicIDValid = valid;
        emit basicIDValidChanged();
    }
}

// Positions 0 to 2 hold the country code, 3 to 14 the base, 15 the check character. The three
// secret characters start at 16, or at 17 behind a dash.
bool RemoteIDSettings::_isEUOperatorIDValid(const QString &id)
{
    const QString &alphabet = RemoteIDSettingsRules::alphabet();
    const bool hasDash = id.contains(QLatin1Char('-'));
    if (id.length() == 20 && hasDash) {
        // A second dash elsewhere is not caught here but by the character checks below, as neither
        // accepted set contains one.
        if (id.at(16) != QLatin1Char('-')) {
            qCDebug(RemoteIDSettingsLog) << "OperatorID dash separator not at expected position";
            return false;
        }
    } else if (id.length() != 19 || hasDash) {
        // Also reached by 20 characters without a dash and by 19 with one.
        qCDebug(RemoteIDSettingsLog) << "OperatorID format mismatch: expected 20 chars with dash or 19 chars without";
        return false;
    }

    for (int i = 0; i < 3; ++i) {
        const QChar c = id.at(i);
        // A plain range comparison keeps out uppercase letters beyond ASCII.
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            qCDebug(RemoteIDSettingsLog) << "OperatorID country code must be 3 uppercase ASCII letters";
            return false;
        }
    }

    const QString base = id.mid(3, 12);
    const QChar check = id.at(15);
    const QString secret = id.mid(hasDash ? 17 : 16, 3);
    const QString checked = base + secret;
    // After this loop every lookup in the checksum finds its character; a missing one would enter
    // the sum as -1.
    for (const QChar c : checked + check) {
        if (!alphabet.contains(c)) {
            qCDebug(RemoteIDSettingsLog) << "OperatorID contains characters outside [0-9a-z]";
            return false;
        }
    }

    // Luhn mod 36, the factor 2 on the last character and alternating towards the first.
    int sum = 0;
    int factor = 2;
    for (qsizetype i = checked.length() - 1; i >= 0; --i) {
        // A product can have two digits in base 36, and these are added: 'z' doubled is 70, which
        // gives 1 + 34 = 35.
        const int product = static_cast<int>(alphabet.indexOf(checked.at(i))) * factor;
        sum += product / 36 + product % 36;
        factor = factor == 2 ? 1 : 2;
    }
    // The outer remainder turns 36 into 0 when the sum is a multiple of 36. For twelve zeros and
    // the secret "abc" the sum is 24 + 11 + 20 = 55, the remainder 19 and the result 17, so the
    // check character must be 'h'.
    const int expected = (36 - sum % 36) % 36;
    const bool valid = alphabet.at(expected) == check;
    // Only the outcome is logged, because the ID still contains its secret characters here.
    qCDebug(RemoteIDSettingsLog) << "Operator ID checksum" << (valid ? "valid" : "invalid");
    return valid;
}

// Unlike the EU ID, this one has no check and no cut in this class.
Fact *RemoteIDSettings::operatorIDFAA()
{
    return _settingsFact(_operatorIDFAAFact, QStringLiteral("operatorIDFAA"));
}

Fact *RemoteIDSettings::operatorIDType()
{
    return _settingsFact(_operatorIDTypeFact, QStringLiteral("operatorIDType"));
}

// The region handler sets this to true when the region becomes EU.
Fact *RemoteIDSettings::sendOperatorID()
{
    return _settingsFact(_sendOperatorIDFact, QStringLiteral("sendOperatorID"));
}

Fact *RemoteIDSettings::selfIDFree()
{
    return _settingsFact(_selfIDFreeFact, QStringLiteral("selfIDFree"));
}

Fact *RemoteIDSettings::selfIDEmergency()
{
    return _settingsFact(_selfIDEmergencyFact, QStringLiteral("selfIDEmergency"));
}

Fact *RemoteIDSettings::selfIDExtended()
{
    return _settingsFact(_selfIDExtendedFact, QStringLiteral("selfIDExtended"));
}

Fact *RemoteIDSettings::selfIDType()
{
    return _settingsFact(_selfIDTypeFact, QStringLiteral("selfIDType"));
}

Fact *RemoteIDSettings::sendSelfID()
{
    return _settingsFact(_sendSelfIDFact, QStringLiteral("sendSelfID"));
}

// The basic ID counts as valid as soon as it is not empty.
Fact *RemoteIDSettings::basicID()
{
    return _settingsFact(_basicIDFact, QStringLiteral("basicID"));
}

Fact *RemoteIDSettings::basicIDType()
{
    return _settingsFact(_basicIDTypeFact, QStringLiteral("basicIDType"));
}

Fact *RemoteIDSettings::basicIDUaType()
{
    return _settingsFact(_basicIDUaTypeFact, QStringLiteral("basicIDUaType"));
}

Fact *RemoteIDSettings::sendBasicID()
{
    return _settingsFact(_sendBasicIDFact, QStringLiteral("sendBasicID"));
}

// The raw value is compared with the numbers of RegionOperation, so both must stay in step.
Fact *RemoteIDSettings::region()
{
    return _settingsFact(_regionFact, QStringLiteral("region"));
}

// The region handler sets this to LIVE when the region becomes FAA.
Fact *RemoteIDSettings::locationType()
{
    return _settingsFact(_locationTypeFact, QStringLiteral("locationType"));
}

Fact *RemoteIDSettings::latitudeFixed()
{
    return _settingsFact(_latitudeFixedFact, QStringLiteral("latitudeFixed"));
}

Fact *RemoteIDSettings::longitudeFixed()
{
    return _settingsFact(_longitudeFixedFact, QStringLiteral("longitudeFixed"));
}

Fact *RemoteIDSettings::altitudeFixed()
{
    return _settingsFact(_altitudeFixedFact, QStringLiteral("altitudeFixed"));
}

Fact *RemoteIDSettings::classificationType()
{
    return _settingsFact(_classificationTypeFact, QStringLiteral("classificationType"));
}

Fact *RemoteIDSettings::categoryEU()
{
    return _settingsFact(_categoryEUFact, QStringLiteral("categoryEU"));
}

Fact *RemoteIDSettings::classEU()
{
    return _settingsFact(_classEUFact, QStringLiteral("classEU"));
}
