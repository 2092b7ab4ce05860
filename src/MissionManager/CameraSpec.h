#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>

#include <initializer_list>
#include <utility>

class Fact;
class FactMetaData;
class QJsonObject;
class SettingsFact;

Q_MOC_INCLUDE("FactSystem/Fact.h")

// The sensor, image and lens of a camera. Each value persists under the owner's settings group, so
// a new pattern starts from the camera used last.
class CameraSpec : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Fact *sensorWidth READ sensorWidth CONSTANT)
    Q_PROPERTY(Fact *sensorHeight READ sensorHeight CONSTANT)
    Q_PROPERTY(Fact *imageWidth READ imageWidth CONSTANT)
    Q_PROPERTY(Fact *imageHeight READ imageHeight CONSTANT)
    Q_PROPERTY(Fact *focalLength READ focalLength CONSTANT)
    Q_PROPERTY(Fact *landscape READ landscape CONSTANT)
    Q_PROPERTY(Fact *fixedOrientation READ fixedOrientation CONSTANT)
    Q_PROPERTY(Fact *minTriggerInterval READ minTriggerInterval CONSTANT)

public:
    explicit CameraSpec(const QString &settingsGroup, QObject *parent = nullptr);
    ~CameraSpec() override;

    Fact *sensorWidth() const;
    Fact *sensorHeight() const;
    Fact *imageWidth() const;
    Fact *imageHeight() const;
    Fact *focalLength() const;
    Fact *landscape() const;
    Fact *fixedOrientation() const;
    Fact *minTriggerInterval() const;

    bool dirty() const { return _dirty; }
    virtual void setDirty(bool dirty);

    void save(QJsonObject &json) const;
    bool load(const QJsonObject &json, QString &errorString);

signals:
    void dirtyChanged(bool dirty);

protected slots:
    void _setDirty();

protected:
    // Makes each named fact of `metaData` in the settings group and stores it where its entry points.
    void _newFacts(const QMap<QString, FactMetaData *> &metaData, const QString &settingsGroup,
                   std::initializer_list<std::pair<SettingsFact **, const char *>> facts);

private:
    bool _dirty = false;
    QMap<QString, FactMetaData *> _metaDataMap;
    SettingsFact *_sensorWidth = nullptr;
    SettingsFact *_sensorHeight = nullptr;
    SettingsFact *_imageWidth = nullptr;
    SettingsFact *_imageHeight = nullptr;
    SettingsFact *_focalLength = nullptr;
    SettingsFact *_landscape = nullptr;
    SettingsFact *_fixedOrientation = nullptr;
    SettingsFact *_minTriggerInterval = nullptr;
};
