#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQuick/QQuickPaintedItem>

#include <mutex>

class MissionController;

Q_MOC_INCLUDE("MissionManager/MissionController.h")

// The plan's items along the height profile below the plan view's map, drawn as one picture: at
// each item's distance along the mission and its height, a disc with the item's number, the
// current item's in its own colour and above the others. A marker that a later one covers but
// for a thin rim is not drawn, nor one off the plot: with thousands of items a marker item each
// cost every frame of the view, and most of them lay under others. A marker that another drawn
// one would overlap is a small dot without its number, so crowded markers never jumble their
// numbers together. The places are read again on
// refresh(); while held (an item dragged on the map) they stand still and are read at the release.
class TerrainProfileMarkers : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(MissionController *missionController READ missionController WRITE setMissionController NOTIFY
                   missionControllerChanged)
    // The plot's range, in metres along the mission and metres of height; the plot lies `margin`
    // inside this item on every side, so that a marker on its edge is drawn whole.
    Q_PROPERTY(double xMin READ xMin WRITE setXMin NOTIFY rangeChanged)
    Q_PROPERTY(double xMax READ xMax WRITE setXMax NOTIFY rangeChanged)
    Q_PROPERTY(double yMin READ yMin WRITE setYMin NOTIFY rangeChanged)
    Q_PROPERTY(double yMax READ yMax WRITE setYMax NOTIFY rangeChanged)
    Q_PROPERTY(double markerSize READ markerSize WRITE setMarkerSize NOTIFY lookChanged)
    Q_PROPERTY(double margin READ margin NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(QColor currentColor READ currentColor WRITE setCurrentColor NOTIFY lookChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY lookChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY lookChanged)
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    // How many markers the last picture drew, and how many of them with their numbers.
    Q_PROPERTY(int drawnCount READ drawnCount NOTIFY drawnCountChanged)
    Q_PROPERTY(int labelledCount READ labelledCount NOTIFY drawnCountChanged)

public:
    explicit TerrainProfileMarkers(QQuickItem *parent = nullptr);
    ~TerrainProfileMarkers() override;

    MissionController *missionController() const { return _missionController; }
    void setMissionController(MissionController *missionController);
    double xMin() const { return _xMin; }
    void setXMin(double value) { _setRange(_xMin, value); }
    double xMax() const { return _xMax; }
    void setXMax(double value) { _setRange(_xMax, value); }
    double yMin() const { return _yMin; }
    void setYMin(double value) { _setRange(_yMin, value); }
    double yMax() const { return _yMax; }
    void setYMax(double value) { _setRange(_yMax, value); }
    double markerSize() const { return _markerSize; }
    void setMarkerSize(double size);
    double margin() const { return _markerSize / 2 + 1; }
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    QColor currentColor() const { return _currentColor; }
    void setCurrentColor(const QColor &color);
    QColor textColor() const { return _textColor; }
    void setTextColor(const QColor &color);
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    bool held() const { return _held; }
    void setHeld(bool held);
    int drawnCount() const { return _drawnCount; }
    int labelledCount() const { return _labelledCount; }

    // The plan changed: the places are read again (at the release while held).
    Q_INVOKABLE void refresh();
    // Where the marker of the item numbered `sequenceNumber` stands, in this item's pixels; NaN for
    // what it has no value of (an item without a height has no height on the plot).
    Q_INVOKABLE QPointF placeOf(int sequenceNumber) const;
    // The number of the topmost marker drawn under `point`, -1 for none.
    Q_INVOKABLE int sequenceNumberAt(const QPointF &point) const;

    void paint(QPainter *painter) override;

signals:
    void missionControllerChanged();
    void rangeChanged();
    void lookChanged();
    void heldChanged();
    void drawnCountChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    struct Marker
    {
        int sequenceNumber = -1;
        // In this item's pixels.
        QPointF place;
        bool onPlot = false;
    };

    void _setRange(double &member, double value);
    void _relayout();
    // The markers to draw, bottom first, the current one last.
    void _cull();
    // Which of the drawn markers another drawn one would overlap.
    void _findCrowded();
    void _currentChanged();

    QPointer<MissionController> _missionController;
    double _xMin = 0;
    double _xMax = 1;
    double _yMin = 0;
    double _yMax = 1;
    double _markerSize = 16;
    QColor _color = Qt::black;
    QColor _currentColor = Qt::green;
    QColor _textColor = Qt::white;
    QFont _font;
    bool _held = false;
    bool _relayoutWhenReleased = false;
    bool _relayoutPending = false;
    int _current = -1;
    int _drawnCount = 0;
    int _labelledCount = 0;
    // Every item that has a marker, in plan order.
    QList<Marker> _markers;
    // Indices into _markers of those drawn, and for each whether it is drawn as a dot.
    QList<qsizetype> _drawn;
    QList<bool> _crowded;
    // The render thread paints while the GUI thread is blocked, but only through Qt's own lock,
    // which the race checker cannot see: this one shows it the order.
    std::mutex _paintMutex;
};
