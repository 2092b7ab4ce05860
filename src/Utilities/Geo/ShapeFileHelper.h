#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class QGeoCoordinate;

// Sends map files to the KML or the shapefile reader by their suffix and gives
// the file dialogs their name filters. QML singleton "ShapeFileHelper" of the
// module "Orbisk.Geo".
class ShapeFileHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList fileDialogKMLFilters READ fileDialogKMLFilters CONSTANT)
    Q_PROPERTY(QStringList fileDialogKMLOrSHPFilters READ fileDialogKMLOrSHPFilters CONSTANT)

public:
    enum ShapeType {
        Error = 0,
        KML = 1,
        SHP = 2,
    };
    Q_ENUM(ShapeType)

    explicit ShapeFileHelper(QObject *parent = nullptr);

    QStringList fileDialogKMLFilters() const;
    QStringList fileDialogKMLOrSHPFilters() const;

    static ShapeType shapeFileType(const QString &file, QString &errorString);
    static bool loadPolygonFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polygons, QString &errorString,
                                    double filterMeters);
    static bool loadPolylineFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polylines, QString &errorString,
                                     double filterMeters);
};
