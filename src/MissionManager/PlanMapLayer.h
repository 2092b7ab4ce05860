#pragma once

#include "PlanMapLayerAtlas.h"
#include "PlanMapLayerCrowding.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtQuick/QSGGeometry>

#include <mutex>
#include <vector>

class FlightPathSegment;
class QmlObjectListModel;

// A long plan's markers, legs and direction arrows drawn by one item on top of its map, culled
// to the view: a map item per marker, leg and arrow made a 10,000-item plan's first picture
// take most of a minute and each frame of a drag a third of a second.
//
// The item is a child of the map (anything with `center`, `zoomLevel` and `viewChanged`) and
// fills it. It projects coordinates as the map does (Web Mercator, north up). Markers look as
// the item indicators do: a disc of `color` with a white rim, the item's abbreviation or
// number in it. Items that need more than a marker (patterns, home, the current item, which
// drags, loiter circles, a gimbal direction) are not drawn here but listed in `ownItems` for
// their own map visuals.
class PlanMapLayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QmlObjectListModel *segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(QmlObjectListModel *arrows READ arrows WRITE setArrows NOTIFY arrowsChanged)
    // The items that keep visuals of their own: all of a plan of fewer than `bulkFrom` items, which
    // the layer leaves to them.
    Q_PROPERTY(QmlObjectListModel *ownItems READ ownItems CONSTANT)
    Q_PROPERTY(int bulkFrom READ bulkFrom WRITE setBulkFrom NOTIFY bulkChanged)
    Q_PROPERTY(bool bulk READ bulk NOTIFY bulkChanged)
    // The sequence number the vehicle flies to (-1: none): its item is left to its own visual.
    Q_PROPERTY(int currentSequence READ currentSequence WRITE setCurrentSequence NOTIFY styleChanged)
    // Markers show the sequence number even where an abbreviation starts with a letter.
    Q_PROPERTY(bool numbersOnly MEMBER _numbersOnly WRITE setNumbersOnly NOTIFY styleChanged)
    Q_PROPERTY(qreal markerSize MEMBER _markerSize WRITE setMarkerSize NOTIFY styleChanged)
    Q_PROPERTY(QFont font MEMBER _font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(QColor color MEMBER _color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QColor lineColor MEMBER _lineColor WRITE setLineColor NOTIFY styleChanged)
    Q_PROPERTY(qreal lineWidth MEMBER _lineWidth WRITE setLineWidth NOTIFY styleChanged)
    Q_PROPERTY(qreal arrowSize MEMBER _arrowSize WRITE setArrowSize NOTIFY styleChanged)
    // What the last frame drew, after culling to the view.
    Q_PROPERTY(int drawnMarkers READ drawnMarkers NOTIFY drawn)
    Q_PROPERTY(int drawnLegs READ drawnLegs NOTIFY drawn)
    Q_PROPERTY(int drawnArrows READ drawnArrows NOTIFY drawn)

public:
    explicit PlanMapLayer(QQuickItem *parent = nullptr);
    ~PlanMapLayer() override;

    QmlObjectListModel *items() const { return _items; }
    void setItems(QmlObjectListModel *items);
    QmlObjectListModel *segments() const { return _segments; }
    void setSegments(QmlObjectListModel *segments);
    QmlObjectListModel *arrows() const { return _arrows; }
    void setArrows(QmlObjectListModel *arrows);
    QmlObjectListModel *ownItems() const { return _ownItems; }
    int bulkFrom() const { return _bulkFrom; }
    void setBulkFrom(int count);
    bool bulk() const { return _bulk; }
    int currentSequence() const { return _currentSequence; }
    void setCurrentSequence(int sequence);
    void setNumbersOnly(bool numbersOnly);
    void setMarkerSize(qreal size);
    void setFont(const QFont &font);
    void setColor(const QColor &color);
    void setLineColor(const QColor &color);
    void setLineWidth(qreal width);
    void setArrowSize(qreal size);
    int drawnMarkers() const { return _drawnMarkers; }
    int drawnLegs() const { return _drawnLegs; }
    int drawnArrows() const { return _drawnArrows; }

    // Where the layer draws a coordinate, in its own pixels, as the map would place it.
    Q_INVOKABLE QPointF project(const QGeoCoordinate &coordinate) const;
    // The sequence number of the topmost marker drawn under `position`, or -1.
    Q_INVOKABLE int markerAt(const QPointF &position) const;
    // The picture of one marker as the layer draws it, for comparing with the indicators.
    Q_INVOKABLE QImage markerPicture(const QString &label, qreal scale);
    // What the last frame drew, a line a triangle or a picture (which of the atlas, and where),
    // for comparing two layers' frames.
    QStringList frameDescription() const;

    static void registerQmlType();

signals:
    void itemsChanged();
    void bulkChanged();
    void segmentsChanged();
    void arrowsChanged();
    void styleChanged();
    void drawn();
    void clicked(int sequenceNumber);

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void _itemsReset();
    void _segmentsReset();
    void _viewChanged();

private:
    // Told by the object itself, not through sender(), which walks all of the layer's thousands of
    // connections.
    void _itemMoved(int row);
    void _itemChanged(int row);
    void _segmentChanged(QObject *segment);
    // A marker, leg and arrow for each row of its model, kept between frames: a change of one
    // object remakes its own only (a drag moves one item and its two legs of thousands).
    struct Marker
    {
        QPointF world;
        // -1: not drawn here (no coordinate, or a visual of its own).
        int layout = -1;
        qreal rotation = 0;
        int sequence = -1;
        bool own = false;
        bool stale = false;
        // Overlapping another drawn in the last frame: a dot without its label.
        bool crowded = false;
    };
    struct Leg
    {
        // Empty: not drawn (an end unknown).
        std::vector<QPointF> world;
        bool collision = false;
        bool stale = false;
    };
    struct Arrow
    {
        QPointF world;
        qreal azimuth = 0;
        bool valid = false;
        bool stale = false;
    };
    void _connectItems();
    void _connectSegments();
    // What a frame is made for: the map's view of the layer's size.
    struct FrameView
    {
        QPointF centre;
        qreal scale = 1;
        QSizeF size;
        // The view and a margin: what may show of a marker or leg placed there.
        QRectF cull;
        bool valid = false;
        bool operator==(const FrameView &other) const;
    };
    // Where an object's vertices are in the last frame's: the next object's start where its end.
    struct Span
    {
        int first = 0;
        int count = 0;
        bool drawn = false;
    };
    FrameView _currentView() const;
    void _frame(const FrameView &view);
    void _patchFrame();
    // Marks the markers that overlap another drawn one in `view`; true where that changed any.
    bool _findCrowded(const FrameView &view);
    bool _emitLeg(const Leg &leg, const FrameView &view);
    bool _emitArrow(const Arrow &arrow, const FrameView &view);
    bool _emitMarker(const Marker &marker, const FrameView &view);
    void _addQuad(const QPointF corners[4], const QRectF &texture);
    void _addTriangle(const QPointF &a, const QPointF &b, const QPointF &c, const QColor &color);
    bool _needsOwnVisual(QObject *item) const;
    QString _label(QObject *item) const;
    Marker _markerOf(QObject *item);
    static Leg _legOf(const FlightPathSegment *segment);
    static Arrow _arrowOf(const FlightPathSegment *segment);
    void _rebuildMarkers();
    void _rebuildLegs();
    void _rebuildArrows();
    void _updateStale();
    void _syncOwnFromMarkers();
    void _syncOwnItems(const QList<QObject *> &own);
    void _updateBulk();
    void _dirty();
    void _followMap(QQuickItem *map);
    // The view's centre in world pixels at level 0 and its scale, from the map.
    bool _view(QPointF &centre, qreal &scale) const;
    static QPointF _toScreen(const QPointF &world, const FrameView &view);
    static QPointF _worldPoint(const QGeoCoordinate &coordinate);

    QPointer<QmlObjectListModel> _items;
    QPointer<QmlObjectListModel> _segments;
    QPointer<QmlObjectListModel> _arrows;
    QmlObjectListModel *_ownItems = nullptr;
    QPointer<QObject> _map;
    int _currentSequence = -1;
    int _bulkFrom = 0;
    bool _bulk = false;
    bool _numbersOnly = false;
    qreal _markerSize = 24;
    QFont _font;
    QColor _color = Qt::darkGray;
    QColor _lineColor = Qt::white;
    qreal _lineWidth = 3;
    qreal _arrowSize = 16;

    // All of them to be remade; else those of the rows listed.
    bool _markersStale = true;
    bool _legsStale = true;
    bool _arrowsStale = true;
    std::vector<int> _staleMarkers;
    std::vector<int> _staleLegs;
    std::vector<int> _staleArrows;
    // Those remade since the last frame, whose vertices a frame of the same view makes again.
    std::vector<int> _changedMarkers;
    std::vector<int> _changedLegs;
    std::vector<int> _changedArrows;
    // All of the next frame to be made: the style or the plan's lists changed.
    bool _frameStale = true;
    QMultiHash<QObject *, int> _legRows;
    QMultiHash<QObject *, int> _arrowRows;
    std::vector<Marker> _markers;
    std::vector<Leg> _legs;
    std::vector<Arrow> _arrowList;
    PlanMapLayerAtlas _atlas;
    bool _textureStale = true;
    int _drawnMarkers = 0;
    int _drawnLegs = 0;
    int _drawnArrows = 0;
    // The next frame's triangles, made on the GUI thread and copied by the render thread.
    struct LineVertex
    {
        float x, y;
        unsigned char r, g, b, a;
    };
    struct ImageVertex
    {
        float x, y, tx, ty;
    };
    std::vector<LineVertex> _lineVertices;
    std::vector<ImageVertex> _imageVertices;
    // A leg's points on the screen, kept for the next leg's.
    std::vector<QPointF> _screenPoints;
    FrameView _frameView;
    std::vector<Span> _markerSpans;
    std::vector<Span> _legSpans;
    std::vector<Span> _arrowSpans;
    PlanMapLayerCrowding _crowding;
    std::vector<QPointF> _crowdPlaces;
    std::vector<qreal> _crowdWidths;
    // The GUI thread is blocked while the render thread copies the frame, but only through Qt's
    // own lock, which the race checker cannot see: this one shows it the order.
    mutable std::mutex _frameMutex;
    std::vector<QPointer<QObject>> _connectedItems;
    std::vector<QPointer<QObject>> _connectedSegments;
    int _pressedSequence = -1;
};
