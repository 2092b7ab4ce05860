#include "MAVLinkChartController.h"

#include "MAVLinkMessageViewController.h"
#include "OBKMAVLinkMessageField.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cfloat>
#include <cmath>

OBK_LOGGING_CATEGORY(MAVLinkChartControllerLog, "AnalyzeView.MAVLinkChartController")

namespace {

constexpr double kChartEpsilon = 1e-6;
constexpr double kChartDefaultRangeMsecs = 5000;

} // namespace

MAVLinkChartController::MAVLinkChartController(QObject *parent)
    : QObject(parent)
    , _updateTimer(new OBKTimer(this))
{
    connect(_updateTimer, &OBKTimer::timeout, this, &MAVLinkChartController::_refreshSeries);
}

MAVLinkChartController::~MAVLinkChartController()
{
    const QList<OBKMAVLinkMessageField *> fields = _chartFields;
    _chartFields.clear();
    for (OBKMAVLinkMessageField *field : fields) {
        disconnect(field, nullptr, this, nullptr);
        field->detach();
    }
}

MAVLinkMessageViewController *MAVLinkChartController::inspectorController() const
{
    return _inspectorController;
}

void MAVLinkChartController::setInspectorController(MAVLinkMessageViewController *controller)
{
    if (_inspectorController != controller) {
        _inspectorController = controller;
        updateXRange();
    }
}

QVariantList MAVLinkChartController::chartFields() const
{
    QVariantList list;
    for (OBKMAVLinkMessageField *field : _chartFields) {
        list.append(QVariant::fromValue(field));
    }
    return list;
}

double MAVLinkChartController::rangeXMs() const
{
    if (!_inspectorController || int(_rangeXIndex) >= MAVLinkMessageViewController::timeScaleCount()) {
        return kChartDefaultRangeMsecs;
    }
    return MAVLinkMessageViewController::timeScaleMsecs(int(_rangeXIndex));
}

bool MAVLinkChartController::refreshing() const
{
    return _updateTimer->isActive();
}

void MAVLinkChartController::setRangeXIndex(uint index)
{
    if (index != _rangeXIndex) {
        _rangeXIndex = index;
        emit rangeXIndexChanged();
        updateXRange();
        resetSampling();
    }
}

void MAVLinkChartController::setPlotPixelWidth(int width)
{
    if (width != _plotPixelWidth) {
        _plotPixelWidth = width;
        emit plotPixelWidthChanged();
        resetSampling();
    }
}

void MAVLinkChartController::setRangeYIndex(uint index)
{
    if (index == _rangeYIndex || !_inspectorController || int(index) >= MAVLinkMessageViewController::rangeCount()) {
        return;
    }
    _rangeYIndex = index;
    emit rangeYIndexChanged();
    if (index != 0) {
        const double value = MAVLinkMessageViewController::rangeValue(int(index));
        _rangeYMin = -value;
        emit rangeYMinChanged();
        _rangeYMax = value;
        emit rangeYMaxChanged();
    }
}

void MAVLinkChartController::updateXRange()
{
    if (!_inspectorController || int(_rangeXIndex) >= MAVLinkMessageViewController::timeScaleCount()) {
        return;
    }
    const double now = double(OBKClock::nowMsecs());
    _rangeXMax = now;
    emit rangeXMaxChanged();
    _rangeXMin = now - MAVLinkMessageViewController::timeScaleMsecs(int(_rangeXIndex));
    emit rangeXMinChanged();
}

void MAVLinkChartController::resetSampling()
{
    if (_plotPixelWidth <= 0) {
        return;
    }
    const double interval = rangeXMs() / _plotPixelWidth;
    for (OBKMAVLinkMessageField *field : std::as_const(_chartFields)) {
        if (field->chart() == this) {
            field->resetSampling(_plotPixelWidth, interval);
        }
    }
}

void MAVLinkChartController::addSeries(OBKMAVLinkMessageField *field, QAbstractSeries *series)
{
    if (!field || !series || _chartFields.contains(field)) {
        return;
    }
    _chartFields.append(field);
    // The field is only a QObject by the time it says it goes: keep its own type from here.
    connect(field, &QObject::destroyed, this, [this, field] { _fieldDestroyed(field); });
    if (!field->series()) {
        const int capacity = std::max(1, _plotPixelWidth);
        field->attach(this, series, capacity, rangeXMs() / capacity);
    }
    emit chartFieldsChanged();
    _updateTimer->start(kRefreshMsecs);
}

void MAVLinkChartController::delSeries(OBKMAVLinkMessageField *field)
{
    if (!field) {
        return;
    }
    if (field->chart() == this) {
        field->detach();
    }
    if (_chartFields.removeOne(field)) {
        disconnect(field, &QObject::destroyed, this, nullptr);
        emit chartFieldsChanged();
        if (_chartFields.isEmpty()) {
            updateXRange();
            _updateTimer->stop();
        }
    }
}

void MAVLinkChartController::_fieldDestroyed(OBKMAVLinkMessageField *field)
{
    // A field goes with its message (its vehicle left); its series stays empty in the page.
    if (_chartFields.removeOne(field)) {
        emit chartFieldsChanged();
        if (_chartFields.isEmpty()) {
            updateXRange();
            _updateTimer->stop();
        }
    }
}

void MAVLinkChartController::_refreshSeries()
{
    updateXRange();
    const qint64 now = OBKClock::nowMsecs();
    for (OBKMAVLinkMessageField *field : std::as_const(_chartFields)) {
        auto *series = qobject_cast<QXYSeries *>(field->series());
        if (!series || field->chart() != this) {
            continue;
        }
        const QList<QPointF> points = field->points(now);
        if (points.isEmpty()) {
            series->clear();
        } else {
            series->replace(points);
        }
    }
    if (_rangeYIndex == 0) {
        updateYRange();
    }
}

void MAVLinkChartController::updateYRange()
{
    if (_chartFields.isEmpty()) {
        return;
    }
    double min = DBL_MAX;
    double max = -DBL_MAX;
    for (const OBKMAVLinkMessageField *field : std::as_const(_chartFields)) {
        if (field->chart() == this) {
            min = std::min(min, field->rangeMin());
            max = std::max(max, field->rangeMax());
        }
    }
    if (min > max) {
        return;
    }
    const double span = max - min;
    const double margin = std::abs(span) < kChartEpsilon ? 1 : 0.05 * span;
    if (std::abs(_rangeYMin - (min - margin)) > kChartEpsilon) {
        _rangeYMin = min - margin;
        emit rangeYMinChanged();
    }
    if (std::abs(_rangeYMax - (max + margin)) > kChartEpsilon) {
        _rangeYMax = max + margin;
        emit rangeYMaxChanged();
    }
}
