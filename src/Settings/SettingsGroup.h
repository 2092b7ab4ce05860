#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class FactMetaData;
class SettingsFact;

// One group of application settings. Subclasses publish one Fact per key and
// create it on first use with _createSettingsFact; the keys' metadata comes
// from the group's JSON resource ":/json/<name>.SettingsGroup.json".
class SettingsGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool userVisible READ userVisible WRITE setUserVisible NOTIFY userVisibleChanged)

public:
    SettingsGroup(const QString &name, const QString &settingsGroup, QObject *parent = nullptr);
    ~SettingsGroup() override;

    virtual bool userVisible() const { return _visible; }
    virtual void setUserVisible(bool visible);

    QString name() const { return _name; }
    QString settingsGroup() const { return _settingsGroup; }

    // Whether a group's page is shown, by its name; installed by the core
    // plug-in. Without one every group is shown.
    static void setVisibilityRule(std::function<bool(const QString &name)> rule);

signals:
    void userVisibleChanged();

protected:
    SettingsFact *_createSettingsFact(const QString &factName);
    // The accessors' form: creates the key's fact into `fact` on first use and
    // returns it. A value read back from the file outside the key's choices or
    // limits is replaced by the default, since readers use such values as indexes.
    SettingsFact *_settingsFact(SettingsFact *&fact, const QString &factName);
    QString _metaDataResourcePath() const;
    static bool _editionGroupVisible(const QString &name);

    bool _visible = true;
    const QString _name;
    const QString _settingsGroup;
    QMap<QString, FactMetaData *> _nameToMetaDataMap;
};
