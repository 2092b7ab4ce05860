/*
 * Keeps one setting in step with the settings file. The main constructor lets the metadata be
 * adjusted, loads the stored value or the default, and only then connects _rawValueChanged. From
 * there a change of the raw value is written out at once, and a failure is logged and shown to the
 * operator through a flag that all instances share.
 */
#include "SettingsFact.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(SettingsFactLog, "FactSystem.SettingsFact")

namespace SettingsFactState {
// The operator hears of failed saves once, until a save works again.
bool saveFailureShown = false;
} // namespace SettingsFactState

SettingsFact::SettingsFact(QObject *parent)
    : Fact(parent)
{
}

SettingsFact::SettingsFact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent)
    : Fact(0, metaData->name(), metaData->type(), parent)
    , _settingsGroup(settingsGroup)
{
    QSettings settings;
    if (!_settingsGroup.isEmpty()) {
        settings.beginGroup(_settingsGroup);
    }

    // Has to come before the metadata is attached and the default is read, since it may alter both
    // the metadata and _visible, which choose the start value below.
    FactMetaData::adjustSetting(_settingsGroup, *metaData, _visible);
    setMetaData(metaData);

    if (metaData->defaultValueAvailable()) {
        const QVariant rawDefault = metaData->rawDefaultValue();
        if (!_visible) {
            // A hidden setting always starts from its (possibly forced) default.
            _setRawValueSilently(rawDefault);
        } else {
            // The INI file hands back text: take whatever the conversion made of it.
            QVariant typedValue;
            QString errorString;
            metaData->convertAndValidateRaw(settings.value(name(), rawDefault), true /* convertOnly */, typedValue,
                                            errorString);
            _setRawValueSilently(typedValue);
        }
    }

    // Connected last, so that loading the start value cannot trigger a write to the file.
    connect(this, &Fact::rawValueChanged, this, &SettingsFact::_rawValueChanged);
}

SettingsFact::SettingsFact(const SettingsFact &other, QObject *parent)
    : Fact(other, parent)
    , _settingsGroup(other._settingsGroup)
{
}

SettingsFact::~SettingsFact() = default;

const SettingsFact &SettingsFact::operator=(const SettingsFact &other)
{
    Fact::operator=(other);
    _settingsGroup = other._settingsGroup;
    _visible = other._visible;
    return *this;
}

void SettingsFact::_rawValueChanged(const QVariant &value)
{
    QSettings settings;
    if (!_settingsGroup.isEmpty()) {
        settings.beginGroup(_settingsGroup);
    }
    settings.setValue(name(), value);
    // Forces the write now, so that the status read next tells about this save. Without it
    // QSettings would write later and a failure would go unseen here.
    settings.sync();
    if (settings.status() != QSettings::AccessError) {
        SettingsFactState::saveFailureShown = false;
        return;
    }
    qCWarning(SettingsFactLog) << "Could not save setting" << settings.group() << name() << "to" << settings.fileName();
    // Three failed saves in a row give three log warnings but one message; a working save in
    // between rearms the message.
    if (!SettingsFactState::saveFailureShown) {
        SettingsFactState::saveFailureShown = true;
        showAppMessage(tr("Settings could not be saved to %1. Changes made now will be lost when the program closes.")
                           .arg(settings.fileName()),
                       tr("Settings not saved"));
    }
}
