/*
 * Stores a new stroke width or colour and signals the change, staying silent when the value is the
 * same.
 */
#include "OBKMapLineProperties.h"


OBKMapLineProperties::OBKMapLineProperties(QObject *parent)
    : QObject(parent)
{
}

void OBKMapLineProperties::setWidth(qreal width)
{
    if (width == _width) {
        return;
    }
    _width = width;
    emit widthChanged();
}

void OBKMapLineProperties::setColor(const QColor &color)
{
    if (color == _color) {
        return;
    }
    _color = color;
    emit colorChanged();
}
