#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QString>

class MAVLinkChartController;
class OBKMAVLinkMessage;
class QAbstractSeries;

// One decoded value of an inspected message. While plotted it keeps, per pixel column of its
// chart, the smallest and largest value seen, so its history never outgrows the chart's width.
Q_MOC_INCLUDE(<QtCharts/QAbstractSeries>)

class OBKMAVLinkMessageField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool selectable READ selectable NOTIFY selectableChanged)
    Q_PROPERTY(int chartIndex READ chartIndex NOTIFY seriesChanged)
    Q_PROPERTY(QAbstractSeries *series READ series NOTIFY seriesChanged)

public:
    OBKMAVLinkMessageField(const QString &name, const QString &type, OBKMAVLinkMessage *parent);
    ~OBKMAVLinkMessageField() override;

    QString name() const { return _name; }
    QString label() const;
    QString type() const { return _type; }
    QString value() const { return _value; }
    bool selectable() const { return _selectable; }
    int chartIndex() const;
    QAbstractSeries *series() const;
    MAVLinkChartController *chart() const;
    OBKMAVLinkMessage *message() const;

    void setSelectable(bool selectable);
    void updateValue(const QString &text, double number);

    // For the chart that plots the field.
    void attach(MAVLinkChartController *chart, QAbstractSeries *series, int capacity, double interval);
    void detach();
    void resetSampling(int capacity, double interval);
    // The finished columns in time order, then the column in progress at `now`.
    QList<QPointF> points(qint64 now) const;
    double rangeMin() const { return _rangeMin; }
    double rangeMax() const { return _rangeMax; }
    qsizetype sampleCount() const { return _samples.size(); }

signals:
    void seriesChanged();
    void selectableChanged();
    void valueChanged();

private:
    void _sample(double value);
    // Takes the new range where it moved; true when it did.
    bool _setRange(double min, double max);

    QString _name;
    QString _type;
    QString _value;
    bool _selectable = true;

    QPointer<QAbstractSeries> _series;
    QPointer<MAVLinkChartController> _chart;
    int _capacity = 0;
    double _interval = 0;
    double _lastTime = -1;
    double _pendingMin = 0;
    double _pendingMax = 0;
    double _pendingMinTime = 0;
    double _pendingMaxTime = 0;
    // The column's low came after its high.
    bool _pendingMinLast = false;
    QList<QPointF> _samples;
    qsizetype _ringIndex = 0;
    double _rangeMin;
    double _rangeMax;
};
