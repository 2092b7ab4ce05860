#pragma once

#include <QtCore/QObject>

class FactMetaData;

// Stand-in until the core plug-in lands: only the two settings hooks that the
// settings groups call, with the base plug-in's behaviour.
class OBKCorePlugin : public QObject
{
    Q_OBJECT

public:
    static OBKCorePlugin *instance();

    virtual bool settingsGroupVisible(const QString &name);
    virtual void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);

protected:
    explicit OBKCorePlugin(QObject *parent = nullptr);
};
