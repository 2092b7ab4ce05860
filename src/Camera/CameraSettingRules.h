#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>

class Fact;
class FactMetaData;
class QDomNode;

// The rules of a camera definition that tie its settings together: exclusions (an option hides
// other settings), option ranges (an option, under an optional condition, limits another
// setting's options) and update triggers (a change asks for other settings again). Values are
// compared as the text form of the facts' raw values.
class CameraSettingRules
{
public:
    struct OptionExclusion
    {
        QString setting;
        QString optionValue;
        QStringList excludedSettings;
    };
    struct OptionRange
    {
        QString setting;
        QString optionValue;
        QString limitedSetting;
        QString condition;
        QStringList optionNames;
        QStringList optionValueTexts;
        QVariantList optionValues;
    };
    // A loaded setting's fact by name, or null.
    using FactLookup = std::function<Fact *(const QString &name)>;
    using MetaDataLookup = std::function<FactMetaData *(const QString &name)>;

    // Readers of the definition, called for each parameter and option in file order.
    void loadSettingUpdates(const QDomNode &parameter, const QString &settingName);
    void loadOptionExclusions(const QDomNode &option, const QString &settingName, const QString &optionValue);
    // False (after a critical message) when a range is malformed.
    bool loadRanges(const QDomNode &option, const QString &settingName, const QString &optionValue);
    void addFullOption(const QString &settingName, const QString &optionName, const QVariant &optionValue);
    // Converts every range's value texts with its target's metadata, once all are loaded.
    void processRanges(const MetaDataLookup &metaData);

    // `settings` without those the current values exclude.
    QStringList activeList(const QStringList &settings, const FactLookup &facts) const;
    // Limits or restores the option sets that a change of `fact` touches; returns the names the
    // change asks to read again.
    QStringList updateRanges(Fact *fact, const FactLookup &facts, const QStringList &loadedSettings) const;
    bool processCondition(const QString &condition, const FactLookup &facts) const;

    const QList<OptionExclusion> &exclusions() const { return _optionExclusions; }
    const QList<OptionRange> &ranges() const { return _rangeRules; }
    QStringList fullOptionNames(const QString &setting) const { return _fullOptionNames.value(setting); }

private:
    bool _processConditionTest(const QString &test, const FactLookup &facts) const;

    QList<OptionExclusion> _optionExclusions;
    QList<OptionRange> _rangeRules;
    QMap<QString, QStringList> _fullOptionNames;
    QMap<QString, QVariantList> _fullOptionValues;
    QMap<QString, QStringList> _updateTriggers;
};
