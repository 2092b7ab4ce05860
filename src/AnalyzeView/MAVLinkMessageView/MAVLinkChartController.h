#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

class MAVLinkMessageViewController;
class OBKMAVLinkMessageField;
class OBKTimer;
class QAbstractSeries;

// One chart of the message view page: the fields it plots, its time window and value range, and the
// redraw of its series about 15 times a second.
Q_MOC_INCLUDE("AnalyzeView/MAVLinkMessageView/MAVLinkMessageViewController.h")
Q_MOC_INCLUDE(<QtCharts/QAbstractSeries>)

class MAVLinkChartController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MAVLinkMessageViewController *inspectorController READ inspectorController WRITE setInspectorController)
    Q_PROPERTY(int chartIndex READ chartIndex WRITE setChartIndex)
    Q_PROPERTY(QVariantList chartFields READ chartFields NOTIFY chartFieldsChanged)
    Q_PROPERTY(double rangeXMin READ rangeXMin NOTIFY rangeXMinChanged)
    Q_PROPERTY(double rangeXMax READ rangeXMax NOTIFY rangeXMaxChanged)
    Q_PROPERTY(double rangeYMin READ rangeYMin NOTIFY rangeYMinChanged)
    Q_PROPERTY(double rangeYMax READ rangeYMax NOTIFY rangeYMaxChanged)
    Q_PROPERTY(uint rangeYIndex READ rangeYIndex WRITE setRangeYIndex NOTIFY rangeYIndexChanged)
    Q_PROPERTY(uint rangeXIndex READ rangeXIndex WRITE setRangeXIndex NOTIFY rangeXIndexChanged)
    Q_PROPERTY(double rangeXMs READ rangeXMs NOTIFY rangeXIndexChanged)
    Q_PROPERTY(int plotPixelWidth READ plotPixelWidth WRITE setPlotPixelWidth NOTIFY plotPixelWidthChanged)
    Q_PROPERTY(int plotPixelHeight READ plotPixelHeight WRITE setPlotPixelHeight NOTIFY plotPixelHeightChanged)

public:
    static constexpr int kRefreshMsecs = 66;
    // How far a drawn line may stray from its samples, in pixels, when points it does not need are left out.
    static constexpr double kLinePixelTolerance = 0.5;

    explicit MAVLinkChartController(QObject *parent = nullptr);
    ~MAVLinkChartController() override;

    MAVLinkMessageViewController *inspectorController() const;
    void setInspectorController(MAVLinkMessageViewController *controller);
    int chartIndex() const { return _chartIndex; }
    void setChartIndex(int index) { _chartIndex = index; }
    QVariantList chartFields() const;
    double rangeXMin() const { return _rangeXMin; }
    double rangeXMax() const { return _rangeXMax; }
    double rangeYMin() const { return _rangeYMin; }
    double rangeYMax() const { return _rangeYMax; }
    uint rangeYIndex() const { return _rangeYIndex; }
    void setRangeYIndex(uint index);
    uint rangeXIndex() const { return _rangeXIndex; }
    void setRangeXIndex(uint index);
    double rangeXMs() const;
    int plotPixelWidth() const { return _plotPixelWidth; }
    void setPlotPixelWidth(int width);
    int plotPixelHeight() const { return _plotPixelHeight; }
    void setPlotPixelHeight(int height);
    bool refreshing() const;

    Q_INVOKABLE void addSeries(OBKMAVLinkMessageField *field, QAbstractSeries *series);
    Q_INVOKABLE void delSeries(OBKMAVLinkMessageField *field);

    void updateYRange();
    void updateXRange();
    void resetSampling();

    // `points` without the ones a line through the rest passes within `tolerance` pixels of, drawn at
    // `xScale` and `yScale` pixels a unit: the ends and every turn or peak further out than that stay.
    static QList<QPointF> simplified(const QList<QPointF> &points, double xScale, double yScale, double tolerance);

signals:
    void chartFieldsChanged();
    void rangeXMinChanged();
    void rangeXMaxChanged();
    void rangeYMinChanged();
    void rangeYMaxChanged();
    void rangeYIndexChanged();
    void rangeXIndexChanged();
    void plotPixelWidthChanged();
    void plotPixelHeightChanged();

public slots:
    void _refreshSeries();

private:
    void _fieldDestroyed(OBKMAVLinkMessageField *field);

    QPointer<MAVLinkMessageViewController> _inspectorController;
    int _chartIndex = 0;
    QList<OBKMAVLinkMessageField *> _chartFields;
    double _rangeXMin = 0;
    double _rangeXMax = 0;
    double _rangeYMin = 0;
    double _rangeYMax = 1.0;
    uint _rangeXIndex = 0;
    uint _rangeYIndex = 0;
    int _plotPixelWidth = 0;
    int _plotPixelHeight = 0;
    OBKTimer *_updateTimer = nullptr;
};
