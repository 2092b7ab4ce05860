/*
 * Declares the bridge through which QML turns base units (meters, square meters, grams, meters per
 * second) into the units of the application settings and back. Unit names come from static getters
 * behind read-only properties, while the conversions are invokable methods that come in pairs, one
 * per direction. Those pairs take and return QVariant, so QML can hand over a number or a text
 * field's content alike; the angle pair works on plain doubles.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

// Converts values that are not facts (map distances, typed altitudes, survey
// areas) between base units and the units the operator chose. Every call reads
// the current choice, so nothing is cached here.
class QmlUnitsConversion : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appSettingsHorizontalDistanceUnitsString READ appSettingsHorizontalDistanceUnitsString CONSTANT)
    Q_PROPERTY(QString appSettingsVerticalDistanceUnitsString READ appSettingsVerticalDistanceUnitsString CONSTANT)
    Q_PROPERTY(QString appSettingsAreaUnitsString READ appSettingsAreaUnitsString CONSTANT)
    Q_PROPERTY(QString appSettingsWeightUnitsString READ appSettingsWeightUnitsString CONSTANT)
    Q_PROPERTY(QString appSettingsSpeedUnitsString READ appSettingsSpeedUnitsString CONSTANT)

public:
    explicit QmlUnitsConversion(QObject *parent = nullptr);

    // Static, so C++ code can ask for a unit name without an instance; QML reaches the same
    // functions through the properties above.
    static QString appSettingsHorizontalDistanceUnitsString();
    static QString appSettingsVerticalDistanceUnitsString();
    static QString appSettingsAreaUnitsString();
    static QString appSettingsWeightUnitsString();
    static QString appSettingsSpeedUnitsString();

    Q_INVOKABLE QVariant metersToAppSettingsHorizontalDistanceUnits(const QVariant &meters) const;
    Q_INVOKABLE QVariant appSettingsHorizontalDistanceUnitsToMeters(const QVariant &distance) const;
    // Returns text for display, so calculations need the QVariant variant above. QML may leave out
    // decimalPlaces and gets one decimal.
    Q_INVOKABLE QString metersToAppSettingsHorizontalDistanceUnitsString(const QVariant &meters, int decimalPlaces = 1) const;
    // Horizontal and vertical distances have separate unit names, so a value must go back through
    // the inverse of the same kind.
    Q_INVOKABLE QVariant metersToAppSettingsVerticalDistanceUnits(const QVariant &meters) const;
    Q_INVOKABLE QVariant appSettingsVerticalDistanceUnitsToMeters(const QVariant &distance) const;
    Q_INVOKABLE QString metersToAppSettingsVerticalDistanceUnitsString(const QVariant &meters, int decimalPlaces = 1) const;
    // Grams go in here and come out of the inverse below.
    Q_INVOKABLE QVariant gramsToAppSettingsWeightUnits(const QVariant &meters) const;
    Q_INVOKABLE QVariant appSettingsWeightUnitsToGrams(const QVariant &distance) const;
    Q_INVOKABLE QVariant squareMetersToAppSettingsAreaUnits(const QVariant &meters) const;
    Q_INVOKABLE QVariant appSettingsAreaUnitsToSquareMeters(const QVariant &area) const;
    Q_INVOKABLE QVariant metersSecondToAppSettingsSpeedUnits(const QVariant &metersSecond) const;
    Q_INVOKABLE QVariant appSettingsSpeedUnitsToMetersSecond(const QVariant &speed) const;
    // A half turn links the two scales: 180 degrees is pi radians, so 90 degrees is about 1.5708.
    Q_INVOKABLE double degreesToRadians(double degrees) const;
    Q_INVOKABLE double radiansToDegrees(double radians) const;
};
