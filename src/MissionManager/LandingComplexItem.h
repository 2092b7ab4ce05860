/*
 * Declares an abstract base whose tunable values live in Fact objects looked up by name, while its
 * three positions and two flags are plain members with change signals. The shared fields are
 * private, so a derived class reaches them through the accessors and setters here. It supplies its
 * own land command, glide slope refresh and flight path segments through pure virtual functions.
 * Edits flow two ways: heading or distance changes feed one recalculation slot, coordinate changes
 * the opposite one, with a flag shared between base and derived code for holding these back.
 */
#pragma once

#include "MissionManager/ComplexMissionItem.h"

#include <QtCore/QMap>

#include <functional>

class Fact;
class FactMetaData;
class MissionItem;
class QmlObjectListModel;

// Fact is only forward declared here, but moc's generated code needs the complete type for the
// Fact pointer properties. This brings it in there without making every user of the header include
// it.
Q_MOC_INCLUDE("FactSystem/Fact.h")

// The common part of the landing patterns: a land start marker, optional speed change and camera
// stops, an approach point reached by a loiter down to altitude or a waypoint, and the land
// command. The landing point, heading and distance derive the other points, and moving a point
// derives heading and distance back. Also turns a landing sequence of plain items (from a vehicle
// or an old file) back into a pattern.
class LandingComplexItem : public ComplexMissionItem
{
    Q_OBJECT
    Q_PROPERTY(Fact *finalApproachAltitude READ finalApproachAltitude CONSTANT)
    Q_PROPERTY(Fact *useDoChangeSpeed READ useDoChangeSpeed CONSTANT)
    Q_PROPERTY(Fact *finalApproachSpeed READ finalApproachSpeed CONSTANT)
    Q_PROPERTY(Fact *loiterRadius READ loiterRadius CONSTANT)
    Q_PROPERTY(Fact *landingAltitude READ landingAltitude CONSTANT)
    Q_PROPERTY(Fact *landingHeading READ landingHeading CONSTANT)
    Q_PROPERTY(Fact *landingDistance READ landingDistance CONSTANT)
    Q_PROPERTY(Fact *loiterClockwise READ loiterClockwise CONSTANT)
    Q_PROPERTY(Fact *useLoiterToAlt READ useLoiterToAlt CONSTANT)
    Q_PROPERTY(Fact *stopTakingPhotos READ stopTakingPhotos CONSTANT)
    Q_PROPERTY(Fact *stopTakingVideo READ stopTakingVideo CONSTANT)
    Q_PROPERTY(QGeoCoordinate finalApproachCoordinate READ finalApproachCoordinate WRITE setFinalApproachCoordinate
                   NOTIFY finalApproachCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate slopeStartCoordinate READ slopeStartCoordinate NOTIFY slopeStartCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate landingCoordinate READ landingCoordinate WRITE setLandingCoordinate
                   NOTIFY landingCoordinateChanged)
    Q_PROPERTY(bool altitudesAreRelative READ altitudesAreRelative WRITE setAltitudesAreRelative
                   NOTIFY altitudesAreRelativeChanged)
    Q_PROPERTY(bool landingCoordSet READ landingCoordSet NOTIFY landingCoordSetChanged)

public:
    // The pattern's facts come from `metaDataFile`, kept in the settings group `settingsGroup`.
    LandingComplexItem(PlanMasterController *masterController, bool flyView, const QString &metaDataFile,
                       const char *settingsGroup);
    // The class has pure virtual functions, so only derived patterns can be created. While the
    // base constructor or destructor runs, virtual calls don't reach the derived overrides, so
    // work relying on them can't be done from either.
    ~LandingComplexItem() override;

    // Each accessor is a map lookup by a case-sensitive name, so the string must match a key in
    // _facts exactly. The matching properties are CONSTANT: QML reads the pointer once and gets no
    // notice if it is replaced, so a fact must stay the same object for the pattern's life and
    // only its value may change.
    Fact *finalApproachAltitude() const { return _fact("FinalApproachAltitude"); }
    Fact *useDoChangeSpeed() const { return _fact("UseDoChangeSpeed"); }
    Fact *finalApproachSpeed() const { return _fact("FinalApproachSpeed"); }
    Fact *loiterRadius() const { return _fact("LoiterRadius"); }
    Fact *loiterClockwise() const { return _fact("LoiterClockwise"); }
    Fact *landingAltitude() const { return _fact("LandingAltitude"); }
    Fact *landingDistance() const { return _fact("LandingDistance"); }
    Fact *landingHeading() const { return _fact("LandingHeading"); }
    Fact *useLoiterToAlt() const { return _fact("UseLoiterToAlt"); }
    Fact *stopTakingPhotos() const { return _fact("StopTakingPhotos"); }
    Fact *stopTakingVideo() const { return _fact("StopTakingVideo"); }

    QGeoCoordinate finalApproachCoordinate() const { return _finalApproachCoordinate; }
    // Has no setter and its property has no WRITE, since this point is derived from the others.
    // QML can only follow it through its change signal.
    QGeoCoordinate slopeStartCoordinate() const { return _slopeStartCoordinate; }
    QGeoCoordinate landingCoordinate() const { return _landingCoordinate; }
    bool altitudesAreRelative() const { return _altitudesAreRelative; }
    bool landingCoordSet() const { return _landingCoordSet; }
    void setFinalApproachCoordinate(const QGeoCoordinate &coordinate);
    void setLandingCoordinate(const QGeoCoordinate &coordinate);
    void setAltitudesAreRelative(bool altitudesAreRelative);

    Q_INVOKABLE void setLandingHeadingToTakeoffHeading();

    bool isLandCommand() const override { return true; }
    bool specifiesCoordinate() const override { return true; }
    QString commandDescription() const override { return QStringLiteral("Landing Pattern"); }
    QString commandName() const override { return QStringLiteral("Landing Pattern"); }
    QString abbreviation() const override { return QStringLiteral("L"); }
    // The pattern's own position is the landing point, which is also where it is left. It is
    // entered at the approach point, so a path from the previous item leads to entryCoordinate,
    // not to coordinate.
    QGeoCoordinate coordinate() const override { return _landingCoordinate; }
    QGeoCoordinate entryCoordinate() const override { return _finalApproachCoordinate; }
    QGeoCoordinate exitCoordinate() const override { return _landingCoordinate; }
    double adjustableAltitude() const override;
    double amslEntryAlt() const override;
    double amslExitAlt() const override;
    bool exitCoordinateSameAsEntry() const override { return false; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    ReadyForSaveState readyForSaveState() const override;
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    double additionalTimeDelay() const override { return 0; }
    // The range is taken from the two ends alone, which relies on the approach being no lower than
    // the landing. Entry at 540 and exit at 500 give a minimum of 500 and a maximum of 540. Both
    // calls are virtual, so overriding either end's altitude in a derived class moves the range
    // too.
    double minAMSLAltitude() const override { return amslExitAlt(); }
    double maxAMSLAltitude() const override { return amslEntryAlt(); }
    double complexDistance() const override;
    bool isSingleItem() const override { return false; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

signals:
    void finalApproachCoordinateChanged(const QGeoCoordinate &coordinate);
    void slopeStartCoordinateChanged(const QGeoCoordinate &coordinate);
    void landingCoordinateChanged(const QGeoCoordinate &coordinate);
    void landingCoordSetChanged(bool landingCoordSet);
    void altitudesAreRelativeChanged(bool altitudesAreRelative);
    void _updateFlightPathSegmentsSignal();
    // No property of this class uses this signal; a derived pattern can name it as the NOTIFY of
    // its own.
    void patternNameChanged();

protected slots:
    // Takes no arguments, like _updateFlightPathSegmentsSignal, so the two can be connected and a
    // rebuild requested by emitting the signal.
    virtual void _updateFlightPathSegmentsDontCallDirectly() = 0;
    // Qt lets a slot take fewer arguments than the signal connected to it, so these slots fit
    // change signals that carry a value. They have to read the current state from the facts and
    // coordinates instead.
    void _recalcFromHeadingAndDistanceChange();
    void _recalcFromCoordinateChange();
    void _setDirty();
    void _recalcFromRadiusChange();
    void _recalcFromApproachModeChange();
    void _signalLastSequenceNumberChanged();
    void _updateFinalApproachCoodinateAltitudeFromFact();
    void _updateLandingCoodinateAltitudeFromFact();

protected:
    using LandItemTest = std::function<bool(const MissionItem &)>;
    using PatternFactory = std::function<LandingComplexItem *(PlanMasterController *, bool flyView)>;

    virtual void _refreshGlideSlope() = 0;
    virtual MissionItem *_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude,
                                       double longitude, double altitude, QObject *parent) = 0;

    // Not virtual and separate from the constructor, so a derived constructor can call it once its
    // own overrides are in effect.
    void _initLanding();
    // Static because no pattern exists yet when the scan starts; everything it needs comes in as
    // arguments.
    static bool _scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController,
                              const LandItemTest &isLandItem, const PatternFactory &createPattern);
    QJsonObject _writeCommonJson() const;
    // The outcome comes back in two parts, the bool and the text in errorString, so a derived
    // loader should check the result before reading its own keys.
    bool _readCommonJson(const QJsonObject &object, int sequenceNumber, const QString &complexItemType,
                         bool useDeprecatedRelAltKeys, QString &errorString);

    // QMap::value returns a null pointer for an unknown name and adds no entry, so a misspelt key
    // shows up only when the result is used. The method is const yet hands out a modifiable Fact.
    Fact *_fact(const char *name) const { return _facts.value(QLatin1String(name)); }

    QMap<QString, FactMetaData *> _metaDataMap;
    // Heading and distance are derived from the coordinates and the coordinates from them, so
    // writing one set can trigger the slot that rewrites the other. The flag is protected so that
    // derived code can take part in the same guard.
    bool _ignoreRecalcSignals = false;

private:
    QMap<QString, Fact *> _facts;
    double _homeAltitude() const;
    bool _positionedLandStart() const;

    // A default QGeoCoordinate is invalid, so until positions are assigned the getters return
    // coordinates that fail isValid().
    QGeoCoordinate _finalApproachCoordinate;
    QGeoCoordinate _slopeStartCoordinate;
    QGeoCoordinate _landingCoordinate;
    // Starts false and has its own signal, so the interface can tell a pattern not yet placed from
    // one with a landing point.
    bool _landingCoordSet = false;
    bool _altitudesAreRelative = true;
};
