/*
 * Each group reads the metadata of its keys once, in the constructor, and creates facts from it
 * one at a time as accessors ask for them. A fact's first use also checks the value it came up
 * with, and later uses return the cached pointer unchecked. Group visibility is decided at
 * construction, so the rule must be installed before the groups are built.
 */
#include "SettingsGroup.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtQml/QJSEngine>

#include <algorithm>
#include <cmath>
#include <cstdlib>

OBK_LOGGING_CATEGORY(SettingsGroupLog, "Settings.SettingsGroup")

SettingsGroup::SettingsGroup(const QString &name, const QString &settingsGroup, QObject *parent)
    : QObject(parent)
    , _visible(SettingsGroup::_editionGroupVisible(name))
    , _name(name)
    , _settingsGroup(settingsGroup)
{
    // QML receives the group through properties; it must never delete it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Runs in the body because the resource path is built from _name, which the initialiser list
    // has set by now.
    _nameToMetaDataMap = FactMetaData::createMapFromJsonFile(_metaDataResourcePath(), this);
}

SettingsGroup::~SettingsGroup() = default;

namespace SettingsGroupInternal {
// A function-local static is built on first call, so a rule can be installed before any group
// exists.
std::function<bool(const QString &)> &visibilityRule()
{
    static std::function<bool(const QString &)> rule;
    return rule;
}
} // namespace SettingsGroupInternal

void SettingsGroup::setVisibilityRule(std::function<bool(const QString &name)> rule)
{
    SettingsGroupInternal::visibilityRule() = std::move(rule);
}

bool SettingsGroup::_editionGroupVisible(const QString &name)
{
    const auto &rule = SettingsGroupInternal::visibilityRule();
    return rule ? rule(name) : true;
}

void SettingsGroup::setUserVisible(bool visible)
{
    _visible = visible;
    emit userVisibleChanged();
}

QString SettingsGroup::_metaDataResourcePath() const
{
    return QStringLiteral(":/json/%1.SettingsGroup.json").arg(_name);
}

SettingsFact *SettingsGroup::_createSettingsFact(const QString &factName)
{
    FactMetaData *metaData = _nameToMetaDataMap.value(factName);
    if (!metaData) {
        // A key the resource does not describe is a programming error.
        qCritical() << "Fact name " << factName << "not found in" << _metaDataResourcePath();
        std::exit(-1);
    }
    // An empty label is only reported; the fact is still created.
    if (metaData->label().isEmpty()) {
        qCritical() << "Missing or empty label for" << factName << "in" << _metaDataResourcePath();
    }
    return new SettingsFact(_settingsGroup, metaData, this);
}

// The reference is the accessor's own cache pointer. It is filled before the checks, so they run
// once per fact.
SettingsFact *SettingsGroup::_settingsFact(SettingsFact *&fact, const QString &factName)
{
    if (fact) {
        return fact;
    }
    fact = _createSettingsFact(factName);

    // A hidden setting holds its (possibly forced) default and is left alone.
    const FactMetaData *metaData = fact->metaData();
    // Without a default there is nothing to fall back to, so the value stays as read.
    if (!fact->userVisible() || !metaData->defaultValueAvailable()) {
        return fact;
    }
    const QVariant value = fact->rawValue();
    bool inBounds = true;
    const QVariantList choices = metaData->enumValues();
    if (!choices.isEmpty()) {
        const bool floating = metaData->type() == FactMetaData::valueTypeFloat
                              || metaData->type() == FactMetaData::valueTypeDouble;
        // Floating choices need the tolerance: 0.1 stored as a float reads back about 1.5e-9 away
        // from the double 0.1, which plain equality would reject.
        inBounds = std::any_of(choices.cbegin(), choices.cend(), [&](const QVariant &choice) {
            return choice == value || (floating && std::fabs(choice.toDouble() - value.toDouble()) < 1e-6);
        });
    } else {
        QVariant typedValue;
        QString errorString;
        inBounds = metaData->convertAndValidateRaw(value, false /* convertOnly */, typedValue, errorString);
    }
    if (!inBounds) {
        qCWarning(SettingsGroupLog) << "Stored value out of bounds, using the default:" << _settingsGroup << factName
                                    << value;
        fact->setRawValue(metaData->rawDefaultValue());
    }
    return fact;
}
