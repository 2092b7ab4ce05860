/*
 * Builds a KML document as an in-memory DOM tree, to which callers add styles, folders, placemarks
 * and geometry. The constructor lays down the XML declaration, the kml element and the Document
 * element, and keeps the last in rootDocumentElement, under which new placemarks, folders and
 * styles are placed. The other append methods attach to a parent the caller passes in, usually an
 * element returned by an earlier call. Numbers and colours go through shared text helpers, so that
 * coordinates look the same throughout the document.
 */
#include "KMLDomDocument.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

OBK_LOGGING_CATEGORY(KMLDomDocumentLog, "Utilities.KMLDomDocument")

namespace KMLDomDocumentText {

// QString::number always formats in the C locale, whatever the user's locale.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString altitude(double value)
{
    return fixed(std::isnan(value) ? 0.0 : value, 2);
}

// Pads with a leading zero, so 10 gives "0a". The value must lie in 0 to 255, since a larger one
// would take a third digit and shift the rest of the colour.
QString twoHexDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace KMLDomDocumentText

KMLDomDocument::KMLDomDocument(const QString &name)
{
    static const QString kmlNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");
    static const QString kmlSchemaLocation = QStringLiteral("http://schemas.opengis.net/kml/2.2.0/ogckml22.xsd");

    // The XML declaration has to be the first node, so it is appended before the kml element.
    appendChild(createProcessingInstruction(QStringLiteral("xml"),
                                            QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));

    QDomElement kml = createElement(QStringLiteral("kml"));
    kml.setAttribute(QStringLiteral("xmlns"), kmlNamespace);
    kml.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    // The attribute holds a pair separated by a space: the namespace, then the schema that
    // describes it.
    kml.setAttribute(QStringLiteral("xsi:schemaLocation"), QStringLiteral("%1 %2").arg(kmlNamespace, kmlSchemaLocation));
    appendChild(kml);

    // Has to be set before appendStyle is called below, which appends to it.
    rootDocumentElement = createElement(QStringLiteral("Document"));
    kml.appendChild(rootDocumentElement);

    appendTextElement(rootDocumentElement, QStringLiteral("name"), name);
    appendTextElement(rootDocumentElement, QStringLiteral("open"), QStringLiteral("1"));

    // Item placemarks show their description through this balloon.
    QDomElement style = appendStyle(QStringLiteral("BalloonStyle"));
    // The element happens to share its name with the style's id; a placemark would refer to the
    // id, as "#BalloonStyle".
    QDomElement balloon = createElement(QStringLiteral("BalloonStyle"));
    style.appendChild(balloon);
    appendTextElement(balloon, QStringLiteral("text"), QStringLiteral("$[description]"));
}

// KML puts longitude before latitude. Latitude 47.3977 and longitude 8.5456 without an altitude
// give "8.5456000,47.3977000,0.00". There must be no spaces inside, because whitespace separates
// one coordinate from the next.
QString KMLDomDocument::coordinateText(const QGeoCoordinate &coord)
{
    return QStringLiteral("%1,%2,%3")
        .arg(KMLDomDocumentText::fixed(coord.longitude(), 7), KMLDomDocumentText::fixed(coord.latitude(), 7),
             KMLDomDocumentText::altitude(coord.altitude()));
}

// KML orders the bytes alpha, blue, green, red. Red 255, green 128, blue 0 at opacity 0.5 gives
// "7f0080ff", as 127.5 is cut to 127. The opacity must lie in 0 to 1, and the alpha of the QColor
// itself is ignored.
QString KMLDomDocument::colorText(const QColor &color, double opacity)
{
    const int alpha = static_cast<int>(opacity * 255.0);
    return KMLDomDocumentText::twoHexDigits(alpha) + KMLDomDocumentText::twoHexDigits(color.blue())
           + KMLDomDocumentText::twoHexDigits(color.green()) + KMLDomDocumentText::twoHexDigits(color.red());
}

// The parent is passed by value, but a QDomNode is a handle to shared data, so the tree itself
// changes. The value goes in as a text node, so characters such as < and & are escaped when the
// document is written.
void KMLDomDocument::appendTextElement(QDomNode parent, const QString &name, const QString &value)
{
    QDomElement element = createElement(name);
    element.appendChild(createTextNode(value));
    parent.appendChild(element);
}

// The placemark starts out directly under Document. Appending the returned element to a folder
// moves it there, since a DOM node has one parent.
QDomElement KMLDomDocument::newPlacemark(const QString &name)
{
    QDomElement placemark = createElement(QStringLiteral("Placemark"));
    rootDocumentElement.appendChild(placemark);
    appendTextElement(placemark, QStringLiteral("name"), name);
    appendTextElement(placemark, QStringLiteral("visibility"), QStringLiteral("1"));
    return placemark;
}

QDomElement KMLDomDocument::newFolder(const QString &name)
{
    QDomElement folder = createElement(QStringLiteral("Folder"));
    appendTextElement(folder, QStringLiteral("name"), name);
    rootDocumentElement.appendChild(folder);
    return folder;
}

// The styleName becomes the id that placemarks refer to, so it should be unique in the document;
// duplicates are not detected.
QDomElement KMLDomDocument::appendStyle(const QString &styleName)
{
    QDomElement style = createElement(QStringLiteral("Style"));
    style.setAttribute(QStringLiteral("id"), styleName);
    rootDocumentElement.appendChild(style);
    return style;
}

void KMLDomDocument::appendLineStyle(QDomNode parentStyle, const QColor &color, int width, double opacity)
{
    QDomElement lineStyle = createElement(QStringLiteral("LineStyle"));
    appendTextElement(lineStyle, QStringLiteral("color"), colorText(color, opacity));
    appendTextElement(lineStyle, QStringLiteral("width"), QString::number(width));
    parentStyle.appendChild(lineStyle);
}

// The viewpoint is the same for every item: 2500 metres from the coordinate, tilted 45 degrees
// away from looking straight down.
void KMLDomDocument::appendLookAt(QDomNode parent, const QGeoCoordinate &coord)
{
    QDomElement lookAt = createElement(QStringLiteral("LookAt"));
    appendTextElement(lookAt, QStringLiteral("latitude"), KMLDomDocumentText::fixed(coord.latitude(), 7));
    appendTextElement(lookAt, QStringLiteral("longitude"), KMLDomDocumentText::fixed(coord.longitude(), 7));
    appendTextElement(lookAt, QStringLiteral("altitude"), KMLDomDocumentText::altitude(coord.altitude()));
    appendTextElement(lookAt, QStringLiteral("heading"), QStringLiteral("-100"));
    appendTextElement(lookAt, QStringLiteral("tilt"), QStringLiteral("45"));
    appendTextElement(lookAt, QStringLiteral("range"), QStringLiteral("2500"));
    parent.appendChild(lookAt);
}

// The altitudeMode is written as given, without a check, so it must be a value KML knows, such as
// "absolute". It also decides whether extrude shows, as a point clamped to the ground has no
// height to draw a line down from.
QDomElement KMLDomDocument::appendPoint(QDomNode parent, const QGeoCoordinate &coord, const QString &altitudeMode)
{
    QDomElement point = createElement(QStringLiteral("Point"));
    appendTextElement(point, QStringLiteral("altitudeMode"), altitudeMode);
    appendTextElement(point, QStringLiteral("coordinates"), coordinateText(coord));
    appendTextElement(point, QStringLiteral("extrude"), QStringLiteral("1"));
    parent.appendChild(point);
    return point;
}

QDomElement KMLDomDocument::appendLineString(QDomNode parent, const QList<QGeoCoordinate> &coords,
                                             const QString &altitudeMode)
{
    QString text;
    for (const QGeoCoordinate &coord : coords) {
        // The newline is the separator between coordinates. An empty list leaves the text empty,
        // and the LineString is still added.
        text += coordinateText(coord) + QLatin1Char('\n');
    }

    QDomElement lineString = createElement(QStringLiteral("LineString"));
    appendTextElement(lineString, QStringLiteral("extrude"), QStringLiteral("1"));
    // Lets a line that is clamped to the ground follow the terrain between its points.
    appendTextElement(lineString, QStringLiteral("tessellate"), QStringLiteral("1"));
    appendTextElement(lineString, QStringLiteral("altitudeMode"), altitudeMode);
    appendTextElement(lineString, QStringLiteral("coordinates"), text);
    parent.appendChild(lineString);
    return lineString;
}
