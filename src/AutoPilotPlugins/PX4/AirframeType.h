/*
 * Declares the group object that the airframe controller fills and QML reads.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>

class Airframe;

// One box of the airframe page: a group of airframes with its picture.
class AirframeType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString imageResource READ imageResource CONSTANT)
    Q_PROPERTY(QVariantList airframes READ airframes CONSTANT)

public:
    AirframeType(const QString &name, const QString &imageResource, QObject *parent = nullptr);

    QString name() const { return _name; }
    QString imageResource() const { return _imageResource; }
    QVariantList airframes() const { return _airframes; }
    // Add all airframes before QML reads the list: the property is constant, so bindings are not
    // told of later additions.
    void addAirframe(Airframe *airframe);

private:
    const QString _name;
    const QString _imageResource;
    QVariantList _airframes;
};
