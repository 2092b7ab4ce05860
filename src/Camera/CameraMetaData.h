#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QString>

class QJsonObject;

// One row of the table of known still cameras (sensor and image geometry), for survey planning
// by camera name.
class CameraMetaData
{
    Q_GADGET
    Q_PROPERTY(QString canonicalName MEMBER canonicalName CONSTANT)
    Q_PROPERTY(QString deprecatedTranslatedName MEMBER deprecatedTranslatedName CONSTANT)
    Q_PROPERTY(QString brand MEMBER brand CONSTANT)
    Q_PROPERTY(QString model MEMBER model CONSTANT)
    Q_PROPERTY(double sensorWidth MEMBER sensorWidth CONSTANT)
    Q_PROPERTY(double sensorHeight MEMBER sensorHeight CONSTANT)
    Q_PROPERTY(double imageWidth MEMBER imageWidth CONSTANT)
    Q_PROPERTY(double imageHeight MEMBER imageHeight CONSTANT)
    Q_PROPERTY(double focalLength MEMBER focalLength CONSTANT)
    Q_PROPERTY(bool landscape MEMBER landscape CONSTANT)
    Q_PROPERTY(bool fixedOrientation MEMBER fixedOrientation CONSTANT)
    Q_PROPERTY(double minTriggerInterval MEMBER minTriggerInterval CONSTANT)

public:
    CameraMetaData(const QString &canonicalName, const QString &brand, const QString &model, double sensorWidth,
                   double sensorHeight, double imageWidth, double imageHeight, double focalLength, bool landscape,
                   bool fixedOrientation, double minTriggerInterval, const QString &deprecatedTranslatedName);
    ~CameraMetaData();

    // The built-in table; the caller owns the rows.
    static QList<CameraMetaData *> parseCameraMetaData();
    // The rows of a table read from `path`: those before the first bad row.
    static QList<CameraMetaData *> parseCameraMetaData(const QString &path);

    const QString canonicalName;
    const QString brand;
    const QString model;
    const double sensorWidth;
    const double sensorHeight;
    const double imageWidth;
    const double imageHeight;
    const double focalLength;
    const bool landscape;
    const bool fixedOrientation;
    const double minTriggerInterval;
    const QString deprecatedTranslatedName;
};

Q_DECLARE_METATYPE(CameraMetaData *)
