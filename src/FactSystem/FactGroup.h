#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class Fact;
class FactMetaData;
class Vehicle;
typedef struct __mavlink_message mavlink_message_t;

// A named set of facts filled together, typically from one kind of MAVLink
// message. With a positive update rate the facts' valueChanged signals are
// batched and flushed once per period, however fast the messages arrive.
class FactGroup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(QStringList factNames READ factNames NOTIFY factNamesChanged)
    Q_PROPERTY(QStringList factGroupNames READ factGroupNames NOTIFY factGroupNamesChanged)
    Q_PROPERTY(bool telemetryAvailable READ telemetryAvailable NOTIFY telemetryAvailableChanged)

public:
    FactGroup(int updateRateMsecs, const QString &metaDataFile, QObject *parent = nullptr);
    ~FactGroup() override;

    Q_INVOKABLE bool factExists(const QString &name) const;
    Q_INVOKABLE Fact *getFact(const QString &name) const;
    Q_INVOKABLE FactGroup *getFactGroup(const QString &name) const;
    // true: every change signals at once; false: back to batching.
    Q_INVOKABLE void setLiveUpdates(bool liveUpdates);

    QStringList factNames() const { return _factNames; }
    QStringList factGroupNames() const { return _nameToFactGroupMap.keys(); }
    bool telemetryAvailable() const { return _telemetryAvailable; }

    virtual void handleMessage(Vehicle *vehicle, const mavlink_message_t &message);

signals:
    void factNamesChanged();
    void factGroupNamesChanged();
    void telemetryAvailableChanged(bool telemetryAvailable);

protected slots:
    virtual void _updateAllValues();

protected:
    void _addFact(Fact *fact, const QString &name);
    void _addFactGroup(FactGroup *factGroup, const QString &name);
    void _setTelemetryAvailable();
    // Names are looked up as given, without lower-casing their first letter.
    void _setExactNames(bool exact) { _exactNames = exact; }

    int _updateRateMSecs = 0;
    QMap<QString, Fact *> _nameToFactMap;
    QMap<QString, FactGroup *> _nameToFactGroupMap;
    QMap<QString, FactMetaData *> _nameToFactMetaDataMap;
    QStringList _factNames;
    QTimer _updateTimer;
    bool _telemetryAvailable = false;

private:
    QString _foldName(const QString &name) const;
    bool _exactNames = false;
    // "group.fact": true when the name has a point; factGroup is then the named
    // subgroup, or null after a warning.
    bool _splitDottedName(const QString &name, FactGroup *&factGroup, QString &factName) const;

    // Adds the groups it creates to the vehicle, itself a fact group.
    friend class FactGroupListModel;
};
