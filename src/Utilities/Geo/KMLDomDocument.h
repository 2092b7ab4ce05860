#pragma once

#include <QtXml/QDomDocument>

class QColor;
class QGeoCoordinate;

// A KML 2.2 document under construction: the constructor writes the skeleton,
// exporters append placemarks, folders and styles to rootDocumentElement, and
// the caller serialises it with QDomDocument::toString.
class KMLDomDocument : public QDomDocument
{
public:
    explicit KMLDomDocument(const QString &name);

    // "lon,lat,alt" with 7, 7 and 2 decimals; a missing altitude is written as 0.00.
    static QString coordinateText(const QGeoCoordinate &coord);
    // KML's aabbggrr colour form.
    static QString colorText(const QColor &color, double opacity);

    void appendTextElement(QDomNode parent, const QString &name, const QString &value);
    QDomElement newPlacemark(const QString &name);
    QDomElement newFolder(const QString &name);
    QDomElement appendStyle(const QString &styleName);
    void appendLineStyle(QDomNode parentStyle, const QColor &color, int width, double opacity);
    void appendLookAt(QDomNode parent, const QGeoCoordinate &coord);
    QDomElement appendPoint(QDomNode parent, const QGeoCoordinate &coord, const QString &altitudeMode);
    QDomElement appendLineString(QDomNode parent, const QList<QGeoCoordinate> &coords, const QString &altitudeMode);

    QDomElement rootDocumentElement;
};
