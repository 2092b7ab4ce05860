#pragma once

#include "FactSystem/Fact.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

// One rally point of a plan: an alternate landing point for a return to launch. Its latitude,
// longitude and altitude above home are facts so that the plan editor shows and edits them.
class RallyPoint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QVariantList textFieldFacts READ textFieldFacts CONSTANT)

public:
    // A point anywhere but (0, 0, 0) starts dirty.
    RallyPoint(const QGeoCoordinate &coordinate, QObject *parent = nullptr);
    // A clean copy without a parent.
    RallyPoint(const RallyPoint &other);

    QGeoCoordinate coordinate() const;
    void setCoordinate(const QGeoCoordinate &coordinate);
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);
    QVariantList textFieldFacts() const { return _textFieldFacts; }

    // The default of the "RelativeAltitude" metadata; 0 without one.
    static double defaultAltitude();

signals:
    void coordinateChanged(QGeoCoordinate coordinate);
    void dirtyChanged(bool dirty);

private slots:
    void _sendCoordinateChanged();

private:
    void _factSetup();

    bool _dirty = false;
    Fact _longitudeFact{0, QStringLiteral("Longitude"), FactMetaData::valueTypeDouble};
    Fact _latitudeFact{0, QStringLiteral("Latitude"), FactMetaData::valueTypeDouble};
    Fact _altitudeFact{0, QStringLiteral("RelativeAltitude"), FactMetaData::valueTypeDouble};
    QVariantList _textFieldFacts;
};
