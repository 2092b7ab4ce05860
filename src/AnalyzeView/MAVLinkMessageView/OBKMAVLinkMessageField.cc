/*
 * Holds one field's shown text and, while a chart plots it, a bounded history of points. The
 * owning message passes the decoded text and number to updateValue(); between attach() and
 * detach() each number goes on to _sample(), which folds it into the low and high of the current
 * time column and closes that column once the interval has passed. points() returns the closed
 * columns, oldest first, and then the open one. attach() and detach() also make the message check
 * again whether a field is plotted, which keeps its payloads decoded while it is not selected.
 */
#include "OBKMAVLinkMessageField.h"

#include "MAVLinkChartController.h"
#include "OBKMAVLinkMessage.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cfloat>
#include <cmath>

OBK_LOGGING_CATEGORY(MAVLinkMessageFieldLog, "AnalyzeView.MAVLinkMessageField")

namespace {

// A range end that moves by no more than this counts as unchanged, so the chart is not asked to
// rescale for it.
constexpr double kFieldEpsilon = 1e-6;

} // namespace

// The range starts inverted, low above high, to mean that nothing has been sampled; the first
// ordinary value then replaces both ends.
OBKMAVLinkMessageField::OBKMAVLinkMessageField(const QString &name, const QString &type, OBKMAVLinkMessage *parent)
    : QObject(parent)
    , _name(name)
    , _type(type)
    , _rangeMin(DBL_MAX)
    , _rangeMax(-DBL_MAX)
{
    qCDebug(MAVLinkMessageFieldLog) << "Field:" << name << type;
}

OBKMAVLinkMessageField::~OBKMAVLinkMessageField()
{
    // A field that goes while plotted leaves an empty line behind, not its last history.
    if (auto *xy = qobject_cast<QXYSeries *>(_series.data())) {
        xy->clear();
    }
}

OBKMAVLinkMessage *OBKMAVLinkMessageField::message() const
{
    return qobject_cast<OBKMAVLinkMessage *>(parent());
}

QString OBKMAVLinkMessageField::label() const
{
    const OBKMAVLinkMessage *owner = message();
    return owner ? owner->name() + QStringLiteral(": ") + _name : _name;
}

MAVLinkChartController *OBKMAVLinkMessageField::chart() const
{
    return _chart;
}

QAbstractSeries *OBKMAVLinkMessageField::series() const
{
    return _series;
}

int OBKMAVLinkMessageField::chartIndex() const
{
    // Also 0 without a chart, so the index alone does not tell whether the field is plotted;
    // series() does.
    return _chart ? _chart->chartIndex() : 0;
}

void OBKMAVLinkMessageField::setSelectable(bool selectable)
{
    if (_selectable != selectable) {
        _selectable = selectable;
        emit selectableChanged();
    }
}

void OBKMAVLinkMessageField::updateValue(const QString &text, double number)
{
    if (_value != text) {
        _value = text;
        emit valueChanged();
    }
    // Sampled even when the text is the same: a constant value must still carry its line forward
    // in time.
    if (_series && _chart && _capacity > 0) {
        _sample(number);
    }
}

// The series is set before the message checks its fields again, because updateFieldSelection()
// looks at series().
void OBKMAVLinkMessageField::attach(MAVLinkChartController *chart, QAbstractSeries *series, int capacity, double interval)
{
    _chart = chart;
    _series = series;
    emit seriesChanged();
    resetSampling(capacity, interval);
    if (OBKMAVLinkMessage *owner = message()) {
        owner->updateFieldSelection();
    }
}

// Does nothing without a series, so a second call sends no signals. The pointers are cleared
// before the signal and the message's check, so both see the field as no longer plotted.
void OBKMAVLinkMessageField::detach()
{
    if (!_series) {
        return;
    }
    _samples.clear();
    _rangeMin = DBL_MAX;
    _rangeMax = -DBL_MAX;
    if (auto *xy = qobject_cast<QXYSeries *>(_series.data())) {
        xy->clear();
    }
    _series = nullptr;
    _chart = nullptr;
    _ringIndex = 0;
    _capacity = 0;
    _interval = 0;
    _lastTime = -1;
    emit seriesChanged();
    if (OBKMAVLinkMessage *owner = message()) {
        owner->updateFieldSelection();
    }
}

// Drops the history, since columns gathered for another width or interval would not line up with
// new ones. At least one column is kept, so the ring size is never 0, and a last time of -1 makes
// the next sample open a first column.
void OBKMAVLinkMessageField::resetSampling(int capacity, double interval)
{
    _capacity = std::max(1, capacity);
    _interval = interval;
    _lastTime = -1;
    _pendingMin = 0;
    _pendingMax = 0;
    _pendingMinLast = false;
    _ringIndex = 0;
    _samples.clear();
    _rangeMin = DBL_MAX;
    _rangeMax = -DBL_MAX;
}

bool OBKMAVLinkMessageField::_setRange(double min, double max)
{
    bool changed = false;
    if (std::abs(_rangeMin - min) > kFieldEpsilon) {
        _rangeMin = min;
        changed = true;
    }
    if (std::abs(_rangeMax - max) > kFieldEpsilon) {
        _rangeMax = max;
        changed = true;
    }
    return changed;
}

// Opens the first column, widens the open one, or closes it and opens the next. With an interval
// of 50 and samples at 1000, 1020, 1040 and 1060 ms, the first opens a column, the next two may
// widen it, and the fourth closes it and starts a new one with its own value.
void OBKMAVLinkMessageField::_sample(double value)
{
    const double now = double(OBKClock::nowMsecs());
    const bool autoRange = _chart->rangeYIndex() == 0;
    bool rangeChanged = false;
    if (_lastTime < 0) {
        _lastTime = now;
        _pendingMin = _pendingMax = value;
        _pendingMinTime = _pendingMaxTime = now;
        _pendingMinLast = false;
        rangeChanged = autoRange && _setRange(value, value);
    } else if (_lastTime + _interval > now) {
        if (value < _pendingMin) {
            _pendingMin = value;
            _pendingMinTime = now;
            _pendingMinLast = true;
        } else if (value > _pendingMax) {
            _pendingMax = value;
            _pendingMaxTime = now;
            _pendingMinLast = false;
        }
        // Inside a column the range can only grow.
        if (autoRange) {
            rangeChanged = _setRange(value < _rangeMin - kFieldEpsilon ? value : _rangeMin,
                                     value > _rangeMax + kFieldEpsilon ? value : _rangeMax);
        }
    } else {
        // Each column stores two points, so 100 columns make a ring of 200.
        const qsizetype full = qsizetype(_capacity) * 2;
        // A column's low and high where and in the order they came: a falling line is drawn falling.
        const QPointF low(_pendingMinTime, _pendingMin);
        const QPointF high(_pendingMaxTime, _pendingMax);
        const QPointF first = _pendingMinLast ? high : low;
        const QPointF second = _pendingMinLast ? low : high;
        if (_samples.size() < full) {
            _samples.append(first);
            _samples.append(second);
        } else {
            // Once full, the oldest pair is overwritten. The index moves by two through a ring of
            // even size, so a pair is never split.
            if (_ringIndex >= full) {
                _ringIndex = 0;
            }
            _samples[_ringIndex] = first;
            _ringIndex = (_ringIndex + 1) % full;
            _samples[_ringIndex] = second;
            _ringIndex = (_ringIndex + 1) % full;
        }
        _lastTime = now;
        _pendingMin = _pendingMax = value;
        _pendingMinTime = _pendingMaxTime = now;
        _pendingMinLast = false;
        // At the end of a column the range is worked out from all stored points, so it can shrink
        // after an old peak has been overwritten.
        if (autoRange) {
            double min = value;
            double max = value;
            for (const QPointF &point : std::as_const(_samples)) {
                min = std::min(min, point.y());
                max = std::max(max, point.y());
            }
            rangeChanged = _setRange(min, max);
        }
    }
    if (rangeChanged) {
        _chart->updateYRange();
    }
}

QList<QPointF> OBKMAVLinkMessageField::points(qint64 now) const
{
    QList<QPointF> list;
    list.reserve(_samples.size() + 2);
    // Until the ring is full the oldest point is at 0; after that it is the next one to be
    // overwritten. With four points and a ring index of 2 the order is 2, 3, 0, 1.
    const qsizetype start = _samples.size() < qsizetype(_capacity) * 2 ? 0 : _ringIndex % std::max<qsizetype>(1, _samples.size());
    for (qsizetype i = 0; i < _samples.size(); ++i) {
        list.append(_samples.at((start + i) % _samples.size()));
    }
    if (_lastTime >= 0) {
        // The open column ends the line at the present time, with its low and high in the order
        // they came; equal values give one point.
        list.append(QPointF(double(now), _pendingMinLast ? _pendingMax : _pendingMin));
        if (std::abs(_pendingMax - _pendingMin) > kFieldEpsilon) {
            list.append(QPointF(double(now), _pendingMinLast ? _pendingMin : _pendingMax));
        }
    }
    return list;
}
