#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class MissionCmdParamInfo;
class QJsonObject;

// The metadata of one mission command: names, picker category, map behaviour and the
// descriptions of its parameters. Read from one entry of a MavCmdInfo file; an override
// entry merged onto a full one changes only what it names.
class MissionCommandUIInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool friendlyEdit READ friendlyEdit CONSTANT)
    Q_PROPERTY(QString friendlyName READ friendlyName CONSTANT)
    Q_PROPERTY(QString rawName READ rawName CONSTANT)
    Q_PROPERTY(bool isStandaloneCoordinate READ isStandaloneCoordinate CONSTANT)
    Q_PROPERTY(bool specifiesCoordinate READ specifiesCoordinate CONSTANT)
    Q_PROPERTY(bool specifiesAltitudeOnly READ specifiesAltitudeOnly CONSTANT)
    Q_PROPERTY(bool isLandCommand READ isLandCommand CONSTANT)
    Q_PROPERTY(bool isTakeoffCommand READ isTakeoffCommand CONSTANT)
    Q_PROPERTY(bool isLoiterCommand READ isLoiterCommand CONSTANT)
    Q_PROPERTY(int command READ command CONSTANT)

public:
    explicit MissionCommandUIInfo(QObject *parent = nullptr);
    // A parentless copy whose parameter descriptions are its own children.
    MissionCommandUIInfo(const MissionCommandUIInfo &other);

    QString category() const;
    QString description() const;
    bool friendlyEdit() const;
    QString friendlyName() const;
    QString rawName() const;
    bool isStandaloneCoordinate() const;
    bool specifiesCoordinate() const;
    bool specifiesAltitudeOnly() const;
    bool isLandCommand() const;
    bool isTakeoffCommand() const;
    bool isLoiterCommand() const;
    int command() const { return _command; }

    // Reads one entry into this empty object: fullObject for the base file, false for an
    // override. On failure the object is partly filled and must be dropped.
    bool loadJsonInfo(const QJsonObject &jsonObject, bool fullObject, QString &errorString);

    // The description of parameter index (1 to 7), or null. shown is true only when a
    // description exists and the parameter is not removed.
    MissionCmdParamInfo *paramInfo(int index, bool &shown) const;

    // Merges an override entry onto this merged entry. Descriptions of the override are
    // shared, not copied: the override must outlive this entry.
    void applyOverride(const MissionCommandUIInfo *overrideInfo);

private:
    bool _infoBool(const QString &key) const;
    QString _infoString(const QString &key) const;
    // The yes/no answers kept apart from the info map: the flight status and the map ask them of
    // every item of a plan on each step of a dragged waypoint.
    void _readFlags();
    bool _flag(int bit) const { return (_flags >> bit) & 1U; }

    int _command = 0;
    quint8 _flags = 0;
    QMap<QString, QVariant> _infoMap;
    QMap<int, MissionCmdParamInfo *> _paramInfoMap;
    QList<int> _paramRemoveList;
};
