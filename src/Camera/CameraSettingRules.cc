/*
 * Holds the dependencies between camera settings: which options hide other settings, which limit
 * another setting's choices, and which settings need a refresh after a change. The load methods
 * and addFullOption() fill the tables from the XML definition, then processRanges() converts the
 * range texts to typed values once the metadata can be looked up. After that, activeList() and
 * updateRanges() evaluate the tables against current values. Settings are found through lookup
 * functions passed in by the caller, and a null result counts as an unknown setting.
 */
#include "CameraSettingRules.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtXml/QDomElement>
#include <QtXml/QDomNamedNodeMap>
#include <QtXml/QDomNodeList>

OBK_LOGGING_CATEGORY(CameraSettingRulesLog, "Camera.VehicleCameraControl.Verbose")

namespace {

// The texts of every `child` element inside the first `list` element below `node`.
QStringList listTexts(const QDomNode &node, const QString &list, const QString &child)
{
    QStringList texts;
    // elementsByTagName() searches all levels below the node, not just its direct children.
    const QDomNodeList lists = node.toElement().elementsByTagName(list);
    if (lists.isEmpty()) {
        return texts;
    }
    const QDomNodeList items = lists.item(0).toElement().elementsByTagName(child);
    for (int i = 0; i < items.size(); ++i) {
        const QString text = items.item(i).toElement().text();
        if (!text.isEmpty()) {
            texts.append(text);
        }
    }
    return texts;
}

QStringList fact_enumStrings(Fact *fact)
{
    return fact->enumStrings();
}

} // namespace

// Stores the names under the changing setting; updateRanges() hands them back when that setting
// changes. Loading the same setting again with a non-empty list replaces the earlier one.
void CameraSettingRules::loadSettingUpdates(const QDomNode &parameter, const QString &settingName)
{
    const QStringList updates = listTexts(parameter, QStringLiteral("updates"), QStringLiteral("update"));
    if (!updates.isEmpty()) {
        qCDebug(CameraSettingRulesLog) << "Parameter" << settingName << "requires updates for:" << updates;
        _updateTriggers.insert(settingName, updates);
    }
}

// Records that the listed settings are hidden while settingName has optionValue. An option without
// exclusions leaves no entry.
void CameraSettingRules::loadOptionExclusions(const QDomNode &option, const QString &settingName,
                                              const QString &optionValue)
{
    const QStringList excluded = listTexts(option, QStringLiteral("exclusions"), QStringLiteral("exclude"));
    if (!excluded.isEmpty()) {
        qCDebug(CameraSettingRulesLog) << "New exclusions:" << settingName << optionValue << excluded;
        _optionExclusions.append(OptionExclusion{settingName, optionValue, excluded});
    }
}

// Collects the limits that one option puts on other settings. A missing attribute returns false at
// once, but rules added before that point stay in the table. An option without ranges is valid and
// returns true.
bool CameraSettingRules::loadRanges(const QDomNode &option, const QString &settingName, const QString &optionValue)
{
    const QDomNodeList rangeLists = option.toElement().elementsByTagName(QStringLiteral("parameterranges"));
    if (rangeLists.isEmpty()) {
        return true;
    }
    const QDomNodeList ranges = rangeLists.item(0).toElement().elementsByTagName(QStringLiteral("parameterrange"));
    for (int i = 0; i < ranges.size(); ++i) {
        const QDomElement range = ranges.item(i).toElement();
        if (!range.hasAttribute(QStringLiteral("parameter"))) {
            qCritical() << QStringLiteral("Malformed option range for parameter %1").arg(settingName);
            return false;
        }
        const QString target = range.attribute(QStringLiteral("parameter"));
        const QString condition = range.attribute(QStringLiteral("condition"));
        // Names and values are parallel lists: entry j of both comes from the same roption, so
        // they must grow together.
        QStringList names;
        QStringList values;
        const QDomNodeList roptions = range.elementsByTagName(QStringLiteral("roption"));
        for (int j = 0; j < roptions.size(); ++j) {
            const QDomElement roption = roptions.item(j).toElement();
            if (!roption.hasAttribute(QStringLiteral("name"))) {
                qCritical() << QStringLiteral("Malformed roption for parameter %1").arg(settingName);
                return false;
            }
            if (!roption.hasAttribute(QStringLiteral("value"))) {
                qCritical() << QStringLiteral("Malformed rvalue for parameter %1").arg(settingName);
                return false;
            }
            names.append(roption.attribute(QStringLiteral("name")));
            values.append(roption.attribute(QStringLiteral("value")));
        }
        if (!names.isEmpty()) {
            // The last member, the typed values, starts empty and is filled by processRanges().
            _rangeRules.append(OptionRange{settingName, optionValue, target, condition, names, values, {}});
            qCDebug(CameraSettingRulesLog) << "New range limit:" << settingName << optionValue << target << condition
                                           << names << values;
        }
    }
    return true;
}

// Builds the unrestricted option list of a setting, which updateRanges() puts back when no limit
// holds. Names and values share their index, so both are appended in the same call.
void CameraSettingRules::addFullOption(const QString &settingName, const QString &optionName,
                                       const QVariant &optionValue)
{
    _fullOptionNames[settingName].append(optionName);
    _fullOptionValues[settingName].append(optionValue);
}

// Converts each rule's texts to the type of the setting it limits, not of the setting that
// controls it. It must run after the rules are loaded and before updateRanges() uses the values.
// Values are appended, so it is meant for one pass over the rules.
void CameraSettingRules::processRanges(const MetaDataLookup &metaData)
{
    for (OptionRange &range : _rangeRules) {
        FactMetaData *target = metaData(range.limitedSetting);
        if (!target) {
            continue;
        }
        for (const QString &text : std::as_const(range.optionValueTexts)) {
            QVariant value;
            QString error;
            if (target->convertAndValidateRaw(text, false, value, error)) {
                range.optionValues.append(value);
            } else {
                qWarning() << "Invalid roption value, name:" << range.limitedSetting
                           << " type:" << FactMetaData::typeToString(target->type()) << " value:" << text
                           << " error:" << error;
            }
        }
    }
}

// Keeps the order of the input and drops each setting that a currently selected option excludes.
// If MODE=1 excludes ISO and MODE reads "1", the list MODE, ISO, WB becomes MODE, WB.
QStringList CameraSettingRules::activeList(const QStringList &settings, const FactLookup &facts) const
{
    QStringList excluded;
    for (const OptionExclusion &exclusion : _optionExclusions) {
        Fact *fact = facts(exclusion.setting);
        if (fact && fact->rawValueString() == exclusion.optionValue) {
            excluded.append(exclusion.excludedSettings);
        }
    }
    QStringList active;
    for (const QString &setting : settings) {
        if (!excluded.contains(setting)) {
            active.append(setting);
        }
    }
    if (!excluded.isEmpty()) {
        qCDebug(CameraSettingRulesLog) << "Excluding" << excluded;
    }
    return active;
}

// Works in two passes over the rules touched by the changed setting, then applies the outcome. If
// MODE=1 limits ISO to "Auto", a change of MODE to 1 finds the rule in the first pass and narrows
// ISO. A change to 2 finds no rule that holds, so the second pass restores ISO's full list.
QStringList CameraSettingRules::updateRanges(Fact *fact, const FactLookup &facts,
                                             const QStringList &loadedSettings) const
{
    const QString name = fact->name();
    const auto applies = [&name](const OptionRange &range) {
        // A rule is also touched when the setting appears only in its condition, since that change
        // can switch the limit on or off.
        return range.setting == name || range.condition.contains(name);
    };

    QStringList handled;
    QList<QPair<Fact *, const OptionRange *>> limits;
    for (const OptionRange &range : _rangeRules) {
        if (handled.contains(range.limitedSetting) || !applies(range)) {
            continue;
        }
        Fact *controlling = facts(range.setting);
        Fact *target = facts(range.limitedSetting);
        if (!controlling || !target || controlling->rawValueString() != range.optionValue ||
            !processCondition(range.condition, facts)) {
            continue;
        }
        if (fact_enumStrings(target) != range.optionNames) {
            limits.append({target, &range});
        }
        // The first rule that holds decides for its target. The target is marked even if its
        // options already match, because otherwise the second pass would restore the full list.
        handled.append(range.limitedSetting);
    }

    QList<QPair<Fact *, QString>> restores;
    QStringList reset;
    for (const OptionRange &range : _rangeRules) {
        if (handled.contains(range.limitedSetting) || !applies(range)) {
            continue;
        }
        // Only settings named in loadedSettings are restored, and each of them is considered once.
        if (!loadedSettings.contains(range.limitedSetting) || reset.contains(range.limitedSetting)) {
            continue;
        }
        Fact *target = facts(range.limitedSetting);
        if (target && fact_enumStrings(target) != _fullOptionNames.value(range.limitedSetting)) {
            restores.append({target, range.limitedSetting});
        }
        reset.append(range.limitedSetting);
    }

    // Changes are applied only now, so both passes compared against the option lists as they were
    // on entry. enumsChanged() goes out at most once per target, and only where the list differed.
    QStringList signalled;
    for (const auto &[target, range] : limits) {
        target->setEnumInfo(range->optionNames, range->optionValues);
        if (!signalled.contains(target->name())) {
            emit target->enumsChanged();
            signalled.append(target->name());
        }
        qCDebug(CameraSettingRulesLog) << "Limited set of options for:" << target->name() << range->optionNames;
    }
    for (const auto &[target, targetName] : restores) {
        target->setEnumInfo(_fullOptionNames.value(targetName), _fullOptionValues.value(targetName));
        if (!signalled.contains(targetName)) {
            emit target->enumsChanged();
            signalled.append(targetName);
        }
        qCDebug(CameraSettingRulesLog) << "Restore full set of options for:" << targetName
                                       << _fullOptionNames.value(targetName);
    }
    // Returns the settings to refresh for this change, or an empty list if none were declared.
    // Carrying out the refresh is up to the caller.
    return _updateTriggers.value(name);
}

// Evaluates tests joined by AND or OR strictly from left to right, without precedence. "A=1 OR B=2
// AND C=3" means (A=1 OR B=2) AND C=3: with A at 1 and C at 4 the first test is true, B is
// skipped, and C makes the result false. Spaces separate the pieces, so a single test must not
// contain one. An empty condition holds.
bool CameraSettingRules::processCondition(const QString &condition, const FactLookup &facts) const
{
    qCDebug(CameraSettingRulesLog) << "_processCondition(" << condition << ")";
    if (condition.isEmpty()) {
        return true;
    }
    const QStringList pieces = condition.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool result = _processConditionTest(pieces.first(), facts);
    for (int i = 1; i + 1 < pieces.size(); i += 2) {
        const bool isAnd = pieces.at(i).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0;
        if (isAnd) {
            if (result) {
                result = _processConditionTest(pieces.at(i + 1), facts);
            }
        } else if (!result) {
            result = _processConditionTest(pieces.at(i + 1), facts);
        }
    }
    return result;
}

bool CameraSettingRules::_processConditionTest(const QString &test, const FactLookup &facts) const
{
    qCDebug(CameraSettingRulesLog) << "_processConditionTest(" << test << ")";
    enum Operator { Equal, NotEqual, Greater, Smaller };
    // The order matters because the first match wins: "MODE!=1" also contains "=", so "!=" has to
    // be tried first.
    static const QList<QPair<QString, Operator>> operators = {
        {QStringLiteral("!="), NotEqual}, {QStringLiteral("="), Equal},
        {QStringLiteral(">"), Greater},   {QStringLiteral("<"), Smaller}};
    const QPair<QString, Operator> *found = nullptr;
    for (const auto &candidate : operators) {
        if (test.contains(candidate.first)) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        qWarning() << "Invalid condition" << test;
        return false;
    }
    const QStringList parts = test.split(found->first, Qt::SkipEmptyParts);
    // Both a name and a value are required. "MODE=" leaves one part and "A=1=2" leaves three, and
    // either is logged and counts as false.
    if (parts.size() != 2) {
        qWarning() << "Invalid condition" << test;
        return false;
    }
    Fact *fact = facts(parts.at(0));
    if (!fact) {
        qWarning() << "Invalid condition parameter:" << parts.at(0) << "in" << test;
        return false;
    }
    // The comparison uses the setting's text form, so for equality "1" and "1.0" are different
    // values.
    const QString value = fact->rawValueString();
    switch (found->second) {
    case Equal:
        return value == parts.at(1);
    case NotEqual:
        return value != parts.at(1);
    case Greater:
        return value > parts.at(1);
    case Smaller:
        return value < parts.at(1);
    }
    return false;
}
