#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class ObjectItemModelBase;

// One coordinate as a QObject, for list models that QML walks (map handles, camera trigger
// points). The QML engine never owns it: its parent does.
class OBKQGeoCoordinate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    OBKQGeoCoordinate(const QGeoCoordinate &coordinate, QObject *parent);

    QGeoCoordinate coordinate() const { return _coordinate; }
    bool dirty() const { return _dirty; }
    // A new coordinate marks the object dirty.
    void setCoordinate(const QGeoCoordinate &coordinate);
    void setDirty(bool dirty);
    // The model that holds the object without a dirty connection
    // (QmlObjectListModel::insertReporting); null when it leaves it.
    void setReportingModel(ObjectItemModelBase *model) { _reportingModel = model; }

signals:
    void coordinateChanged(QGeoCoordinate coordinate);
    void dirtyChanged(bool dirty);

private:
    QGeoCoordinate _coordinate;
    bool _dirty = false;
    ObjectItemModelBase *_reportingModel = nullptr;
};
