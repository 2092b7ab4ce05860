/*
 * Redraws a chart from the samples its fields collect. addSeries hooks a field up and starts the
 * timer; a tick then moves the time window to end at now, fits the value range while range index 0
 * is chosen, thins the points and hands them to the series. Sampling follows the plot width, one
 * sample slot per pixel, so a new width or time scale resets it. The field list holds plain
 * pointers: delSeries and _fieldDestroyed take out fields that leave, and stop the timer once the
 * list is empty.
 */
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
#include <utility>
#include <vector>

OBK_LOGGING_CATEGORY(MAVLinkChartControllerLog, "AnalyzeView.MAVLinkChartController")

namespace {

// Serves two tests in updateYRange: a span below it counts as flat, and a limit that moved by no
// more than it is not announced.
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
    // The list is emptied and the field disconnected before detach(), so nothing a field emits on
    // the way out reaches a chart that is being destroyed or alters the list being walked.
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
    // Without a controller, or with an index past the table, sampling still needs a non-zero
    // window, so the default is used; updateXRange leaves its limits alone in the same case.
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
        // The width sets both the number of samples and their spacing. The height is used just for
        // thinning at draw time, so its setter needs no reset.
        resetSampling();
    }
}

void MAVLinkChartController::setPlotPixelHeight(int height)
{
    if (height != _plotPixelHeight) {
        _plotPixelHeight = height;
        emit plotPixelHeightChanged();
    }
}

void MAVLinkChartController::setRangeYIndex(uint index)
{
    // A choice made before the inspector controller is set is dropped, not remembered, so the
    // controller has to be assigned first.
    if (index == _rangeYIndex || !_inspectorController || int(index) >= MAVLinkMessageViewController::rangeCount()) {
        return;
    }
    _rangeYIndex = index;
    emit rangeYIndexChanged();
    // Index 0 is "Auto": the limits stay as they are until the next tick fits them. Another index
    // gives a range centred on zero, e.g. index 3 has the value 100 and yields -100 to 100.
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
    // The clock is read once so that both limits belong to the same instant: at 100000 ms with the
    // 10 second scale the window is 90000 to 100000.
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
    // Milliseconds per pixel: a 5000 ms window on a 500 pixel plot takes a sample every 10 ms. The
    // width check above keeps this from dividing by zero.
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
        // The plot may have no width yet; a capacity of 1 avoids the division by zero, and
        // setPlotPixelWidth later resets the sampling to the real size.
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
    // A listed field may be attached to another chart, because addSeries leaves a field that
    // already has a series as it is. Such a field is taken off the list without being detached.
    if (field->chart() == this) {
        field->detach();
    }
    if (_chartFields.removeOne(field)) {
        // Without this, adding the same field again would leave two destroyed connections to this
        // chart.
        disconnect(field, &QObject::destroyed, this, nullptr);
        emit chartFieldsChanged();
        if (_chartFields.isEmpty()) {
            updateXRange();
            _updateTimer->stop();
        }
    }
}

// Runs from the QObject destructor, when the derived part of the field is already gone. The
// pointer may be compared but not followed, which is why there is no detach() here.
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
    // The window has to move first, since the scales below are worked out from its span.
    updateXRange();
    if (_rangeYIndex == 0) {
        updateYRange();
    }
    // The chart strokes every point it is given; points a line through the others passes within a
    // fraction of a pixel of change nothing on screen and are left out.
    const double spanX = _rangeXMax - _rangeXMin;
    const double spanY = _rangeYMax - _rangeYMin;
    const bool simplify = _plotPixelWidth > 0 && _plotPixelHeight > 0 && spanX > 0 && spanY > 0;
    // Pixels per unit on each axis, e.g. 500 pixels over 5000 ms is 0.1 pixel per ms. Until the
    // plot has a size and both spans are positive, the points are drawn unthinned.
    const double xScale = simplify ? _plotPixelWidth / spanX : 0;
    const double yScale = simplify ? _plotPixelHeight / spanY : 0;
    const qint64 now = OBKClock::nowMsecs();
    for (OBKMAVLinkMessageField *field : std::as_const(_chartFields)) {
        auto *series = qobject_cast<QXYSeries *>(field->series());
        if (!series || field->chart() != this) {
            continue;
        }
        const QList<QPointF> points = field->points(now);
        if (points.isEmpty()) {
            series->clear();
        } else if (simplify) {
            // One replace() makes the series announce a single change, where appending point by
            // point would announce one per point.
            series->replace(simplified(points, xScale, yScale, kLinePixelTolerance));
        } else {
            series->replace(points);
        }
    }
}

QList<QPointF> MAVLinkChartController::simplified(const QList<QPointF> &points, double xScale, double yScale,
                                                  double tolerance)
{
    const qsizetype n = points.size();
    // The negated comparisons also turn away NaN, which a plain "<= 0" would let through. Fewer
    // than three points leave nothing to drop.
    if (n < 3 || !(xScale > 0) || !(yScale > 0) || !(tolerance >= 0)) {
        return points;
    }
    // Split each stretch at its point furthest from the segment joining its ends, until every
    // stretch's points lie within the tolerance of that segment (squared distances in pixels).
    const auto pixel = [&](qsizetype i) { return QPointF(points.at(i).x() * xScale, points.at(i).y() * yScale); };
    const auto distance = [](QPointF p, QPointF a, QPointF b) {
        const QPointF ab = b - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        // A stretch whose ends coincide has no direction, so distance is then taken from its first
        // end. The clamp measures a point lying beyond an end to that end, not to the endless
        // line.
        double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const QPointF d = p - (a + t * ab);
        return QPointF::dotProduct(d, d);
    };
    std::vector<bool> keep(size_t(n), false);
    keep.front() = true;
    keep.back() = true;
    // An explicit stack replaces recursion, so long inputs cannot exhaust the call stack. Example
    // with scales of 1 and tolerance 0.5: (0,0), (1,0), (2,0), (3,5), (4,0) splits at (3,5), then
    // at (2,0), and drops just (1,0).
    std::vector<std::pair<qsizetype, qsizetype>> stretches{{0, n - 1}};
    while (!stretches.empty()) {
        const auto [first, last] = stretches.back();
        stretches.pop_back();
        if (last - first < 2) {
            continue;
        }
        const QPointF a = pixel(first);
        const QPointF b = pixel(last);
        qsizetype furthest = -1;
        // Starting from the squared tolerance means that a point within it never becomes a split:
        // at 0.5 the bar is 0.25, so 0.4 pixels off (0.16) is dropped and 0.6 (0.36) splits.
        double furthestDistance = tolerance * tolerance;
        for (qsizetype i = first + 1; i < last; ++i) {
            const double d = distance(pixel(i), a, b);
            // Not finite (a value out of reach of doubles): kept, never judged.
            if (!(d <= furthestDistance)) {
                furthest = i;
                if (!std::isfinite(d)) {
                    break;
                }
                furthestDistance = d;
            }
        }
        // Inner indices start at 1, so -1 means that nothing stuck out. Both halves share the
        // split point and are shorter than the stretch, so the loop ends.
        if (furthest > 0) {
            keep[size_t(furthest)] = true;
            stretches.emplace_back(first, furthest);
            stretches.emplace_back(furthest, last);
        }
    }
    QList<QPointF> result;
    result.reserve(std::count(keep.begin(), keep.end(), true));
    for (qsizetype i = 0; i < n; ++i) {
        if (keep[size_t(i)]) {
            // The result carries the untouched samples; the scaled pixel positions served the
            // distance test alone.
            result.append(points.at(i));
        }
    }
    return result;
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
    // The limits still cross when no listed field belongs to this chart or none gave a usable
    // range; the previous range is then kept.
    if (min > max) {
        return;
    }
    const double span = max - min;
    // Samples from 0 to 10 get a margin of 0.5 and show as -0.5 to 10.5. A flat line at 3 gets a
    // margin of 1 and shows as 2 to 4, which keeps the axis span above zero.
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
