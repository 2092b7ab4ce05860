/*
 * Chooses a reader for a map file from the end of its name and passes the reader's result and
 * error text straight back. The polygon and polyline loaders both go through the same suffix test,
 * so they accept the same files. The dialog filters are built from the same two suffixes.
 */
#include "ShapeFileHelper.h"

#include "KMLHelper.h"
#include "SHPFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(ShapeFileHelperLog, "Utilities.ShapeFileHelper")

namespace ShapeFileHelperText {
// Stored with the dot for suffix tests and filters; the error message strips it again.
const QLatin1String kmlSuffix(".kml");
const QLatin1String shpSuffix(".shp");
} // namespace ShapeFileHelperText

// The singleton is registered as soon as the application object exists, so
// every QML engine of the run can import "Orbisk.Geo".
static void shapeFileHelperRegisterQmlTypes()
{
    // The callback makes a new object for the engine that asks, and that engine owns it. The class
    // keeps no state of its own, so several instances do not matter.
    qmlRegisterSingletonType<ShapeFileHelper>("Orbisk.Geo", 1, 0, "ShapeFileHelper",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * { return new ShapeFileHelper(); });
}
Q_COREAPP_STARTUP_FUNCTION(shapeFileHelperRegisterQmlTypes)

ShapeFileHelper::ShapeFileHelper(QObject *parent)
    : QObject(parent)
{
}

// Built on first read and kept: the dialogs ask for them repeatedly.
QStringList ShapeFileHelper::fileDialogKMLFilters() const
{
    // Gives "KML Files (*.kml)".
    static const QStringList filters{tr("KML Files (*%1)").arg(ShapeFileHelperText::kmlSuffix)};
    return filters;
}

QStringList ShapeFileHelper::fileDialogKMLOrSHPFilters() const
{
    static const QStringList filters{
        tr("KML/SHP Files (*%1 *%2)").arg(ShapeFileHelperText::kmlSuffix, ShapeFileHelperText::shpSuffix)};
    return filters;
}

// Looks at the name only, ignoring case, so "AREA.SHP" is SHP whether or not the file exists.
// errorString is empty unless the result is Error.
ShapeFileHelper::ShapeType ShapeFileHelper::shapeFileType(const QString &file, QString &errorString)
{
    errorString.clear();
    if (file.endsWith(ShapeFileHelperText::kmlSuffix, Qt::CaseInsensitive)) {
        return KML;
    }
    if (file.endsWith(ShapeFileHelperText::shpSuffix, Qt::CaseInsensitive)) {
        return SHP;
    }
    // mid(1) drops the dot, so the message names "kml" and "shp".
    errorString = tr("Shape file load failed. %1")
                      .arg(tr("Unsupported file type. Only %1 and %2 are supported.")
                               .arg(ShapeFileHelperText::kmlSuffix.mid(1), ShapeFileHelperText::shpSuffix.mid(1)));
    return Error;
}

bool ShapeFileHelper::loadPolygonFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polygons,
                                          QString &errorString, double filterMeters)
{
    switch (shapeFileType(file, errorString)) {
    case KML:
        return KMLHelper::loadPolygonFromFile(file, polygons, errorString, filterMeters);
    case SHP:
        return SHPFileHelper::loadPolygonFromFile(file, polygons, errorString, filterMeters);
    // shapeFileType has already filled errorString. The caller's list is left as it was, so the
    // return value must be checked before using it.
    case Error:
        break;
    }
    return false;
}

// Same dispatch as for polygons, including the untouched list for an unsupported suffix.
bool ShapeFileHelper::loadPolylineFromFile(const QString &file, QList<QList<QGeoCoordinate>> &polylines,
                                           QString &errorString, double filterMeters)
{
    switch (shapeFileType(file, errorString)) {
    case KML:
        return KMLHelper::loadPolylineFromFile(file, polylines, errorString, filterMeters);
    case SHP:
        return SHPFileHelper::loadPolylineFromFile(file, polylines, errorString, filterMeters);
    case Error:
        break;
    }
    return false;
}
