#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

class FlightPathSegment;
class MissionController;
class QmlObjectListModel;
class QXYSeries;

Q_MOC_INCLUDE("MissionManager/MissionController.h")
Q_MOC_INCLUDE(<QtCharts/QXYSeries>)

// Behind the plan view's terrain chart: walks the plan's legs and turns them
// into the terrain under the mission, the planned flight line, the legs without
// terrain and the legs that hit it, with the chart's altitude range and scale.
class TerrainProfile : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(MissionController *missionController READ missionController WRITE setMissionController NOTIFY
                   missionControllerChanged)
    Q_PROPERTY(double visibleWidth READ visibleWidth WRITE setVisibleWidth NOTIFY visibleWidthChanged)
    Q_PROPERTY(double pixelsPerMeter READ pixelsPerMeter WRITE setPixelsPerMeter NOTIFY pixelsPerMeterChanged)
    Q_PROPERTY(double minAMSLAlt READ minAMSLAlt WRITE setMinAMSLAlt NOTIFY minAMSLAltChanged)
    Q_PROPERTY(double maxAMSLAlt READ maxAMSLAlt WRITE setMaxAMSLAlt NOTIFY maxAMSLAltChanged)
    Q_PROPERTY(double horizontalScale READ horizontalScale WRITE setHorizontalScale)
    Q_PROPERTY(double verticalScale READ verticalScale WRITE setVerticalScale)
    // While held (an item dragged on the map) the profile stands still: the plan's changes are
    // gathered and computed once when the hold ends.
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)

public:
    TerrainProfile(QQuickItem *parent = nullptr);
    ~TerrainProfile() override;

    MissionController *missionController() const { return _missionController; }
    void setMissionController(MissionController *missionController);
    double visibleWidth() const { return _visibleWidth; }
    void setVisibleWidth(double visibleWidth);
    double pixelsPerMeter() const { return _pixelsPerMeter; }
    void setPixelsPerMeter(double pixelsPerMeter);
    double minAMSLAlt() const { return _minAMSLAlt; }
    void setMinAMSLAlt(double alt);
    double maxAMSLAlt() const { return _maxAMSLAlt; }
    void setMaxAMSLAlt(double alt);
    double horizontalScale() const { return _horizontalScale; }
    void setHorizontalScale(double scale);
    double verticalScale() const { return _verticalScale; }
    void setVerticalScale(double scale);
    bool held() const { return _held; }
    void setHeld(bool held);

    // Replaces the points of every series given; null series are left alone.
    Q_INVOKABLE void updateSeries(QXYSeries *terrainSeries, QXYSeries *flightSeries, QXYSeries *missingSeries,
                                  QXYSeries *collisionSeries);

signals:
    void missionControllerChanged();
    void visibleWidthChanged();
    void pixelsPerMeterChanged();
    void minAMSLAltChanged();
    void maxAMSLAltChanged();
    void heldChanged();
    void profileChanged();
    void _updateSignal();

public slots:
    void _newVisualItems();
    void _updateProfile();

private:
    struct Lines
    {
        QList<QPointF> terrain;
        QList<QPointF> flight;
        QList<QPointF> missing;
        QList<QPointF> collision;
    };
    // The segments in plan order: each item's inner legs, then its leg to the next item.
    template<typename Visit>
    void _forEachSegment(Visit &&visit) const;
    void _appendSegmentPoints(const FlightPathSegment *segment, double distance, Lines &lines) const;

    QPointer<MissionController> _missionController;
    QPointer<QmlObjectListModel> _visualItems;
    double _visibleWidth = 0;
    double _pixelsPerMeter = 0;
    double _minAMSLAlt = 0;
    double _maxAMSLAlt = 0;
    double _horizontalScale = 1.0;
    double _verticalScale = 1.0;
    int _updateCounter = 0;
    bool _held = false;
    bool _updateWhenReleased = false;
};
