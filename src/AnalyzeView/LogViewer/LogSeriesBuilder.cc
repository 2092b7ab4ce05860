/*
 * Gathers samples into columns while a log is read, then hands them over as a LogSeriesSet. Tables
 * and series are addressed by the indices that addTable() and seriesFor() return, and
 * beginRecord() must store a record's time before its values are appended. A series in step with
 * its table stores only values and borrows the table's times; one that falls out of step is
 * rewritten with its own times and doubles. take() ends the cycle and makes all earlier indices
 * invalid.
 */
#include "LogSeriesBuilder.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <memory>

OBK_LOGGING_CATEGORY(LogSeriesBuilderLog, "AnalyzeView.LogSeriesBuilder")

int LogSeriesBuilder::addTable()
{
    _tables.emplace_back();
    return static_cast<int>(_tables.size() - 1);
}

int LogSeriesBuilder::seriesFor(const QString &name)
{
    const auto it = _index.constFind(name);
    if (it != _index.constEnd()) {
        return *it;
    }
    // The index is the place in both _series and _names; take() relies on the two staying
    // parallel.
    const int index = static_cast<int>(_series.size());
    _index.insert(name, index);
    _names.append(name);
    _series.emplace_back();
    return index;
}

void LogSeriesBuilder::reserveTable(int table, qsizetype records)
{
    _tables[static_cast<size_t>(table)].times.reserve(static_cast<size_t>(records) * sizeof(double));
}

void LogSeriesBuilder::reserveSeries(int series, size_t bytes)
{
    _series[static_cast<size_t>(series)].values.reserve(bytes);
}

void LogSeriesBuilder::_appendOutOfStep(int table, Series &series, const char *value, LogSeries::Kind kind)
{
    const Table &t = _tables[static_cast<size_t>(table)];
    // Reached when the inline test in append() fails, which a series' first value does because its
    // table is still -1.
    if (!series.apart && series.count == 0 && t.count > 0) {
        // The first sample: the series joins the table's rhythm here.
        series.table = table;
        // Place of the record begun last. If five records have begun, first is 4 and count becomes
        // 1; the sixth record then satisfies 4 + 1 + 1 == 6 in append() and takes the short path.
        series.first = t.count - 1;
        series.kind = kind;
        series.values.append(value, LogSeries::width(kind));
        series.count = 1;
        return;
    }
    // The sample still belongs to the record begun last, so it takes that record's time, or -1 if
    // the table has none.
    const double time = t.count > 0 ? reinterpret_cast<const double *>(t.times.data())[t.count - 1] : -1.0;
    appendApart(static_cast<int>(&series - _series.data()), time, LogSeries::decode(value, kind));
}

// Copies the shared times and decodes the stored values before the series' own columns are
// replaced, since the loop still reads them. With table at -1 the test in append() fails from now
// on, and the apart flag keeps the series from joining a table again.
void LogSeriesBuilder::_setApart(Series &series)
{
    if (series.apart) {
        return;
    }
    LogSeries::Column times;
    LogSeries::Column values;
    times.reserve(static_cast<size_t>(series.count) * sizeof(double));
    values.reserve(static_cast<size_t>(series.count) * sizeof(double));
    if (series.table >= 0) {
        const double *tableTimes = reinterpret_cast<const double *>(_tables[static_cast<size_t>(series.table)].times.data());
        const int width = LogSeries::width(series.kind);
        for (qsizetype i = 0; i < series.count; ++i) {
            times.appendDouble(tableTimes[series.first + i]);
            values.appendDouble(LogSeries::decode(series.values.data() + i * width, series.kind));
        }
    }
    qCDebug(LogSeriesBuilderLog) << "a series left its table's rhythm after" << series.count << "samples";
    series.times = std::move(times);
    series.values = std::move(values);
    series.table = -1;
    series.first = 0;
    series.kind = LogSeries::Kind::Double;
    series.apart = true;
}

void LogSeriesBuilder::appendApart(int index, double time, double value)
{
    Series &series = _series[static_cast<size_t>(index)];
    _setApart(series);
    series.times.appendDouble(time);
    series.values.appendDouble(value);
    ++series.count;
}

LogSeriesSet LogSeriesBuilder::take()
{
    std::vector<std::shared_ptr<const LogSeries::Column>> tableTimes;
    tableTimes.reserve(_tables.size());
    // The time columns become shared first, so that all series of one table can point at the same
    // block.
    for (Table &table : _tables) {
        table.times.shrink();
        tableTimes.push_back(std::make_shared<const LogSeries::Column>(std::move(table.times)));
    }
    LogSeriesSet set;
    for (size_t i = 0; i < _series.size(); ++i) {
        Series &series = _series[i];
        // Names that were registered but never got a sample are left out of the set.
        if (series.count == 0) {
            continue;
        }
        series.values.shrink();
        auto values = std::make_shared<const LogSeries::Column>(std::move(series.values));
        if (series.apart) {
            series.times.shrink();
            set.insert(_names.at(static_cast<qsizetype>(i)),
                       LogSeries(std::make_shared<const LogSeries::Column>(std::move(series.times)), 0, series.count,
                                 std::move(values), LogSeries::Kind::Double));
        } else {
            set.insert(_names.at(static_cast<qsizetype>(i)),
                       LogSeries(tableTimes[static_cast<size_t>(series.table)], series.first, series.count,
                                 std::move(values), series.kind));
        }
    }
    _tables.clear();
    _series.clear();
    _index.clear();
    _names.clear();
    return set;
}
