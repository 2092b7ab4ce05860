#pragma once

#include "LogSeries.h"
#include "LogSeriesSet.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

// Collects a log's samples as a reader walks it. A table is one kind of record (a DataFlash
// message type, a ULog topic instance) with one time column for all its fields; a record starts
// with its time and gives each of its fields one value, in the field's own bytes.
//
// A series that does not keep its table's rhythm (fed by two tables whose names clash, given two
// values by one record, or given a value of a record cut short) is kept apart from then on, with a
// time and a double for every sample: the points are the same, only that series is larger.
class LogSeriesBuilder
{
public:
    int addTable();
    // The same name gives the same series.
    int seriesFor(const QString &name);
    const QStringList &names() const { return _names; }

    void reserveTable(int table, qsizetype records);
    void reserveSeries(int series, size_t bytes);

    void beginRecord(int table, double time)
    {
        Table &t = _tables[static_cast<size_t>(table)];
        t.times.appendDouble(time);
        ++t.count;
    }
    // One value of the record begun last in the table, as the log's bytes.
    void append(int table, int series, const char *value, LogSeries::Kind kind)
    {
        Series &s = _series[static_cast<size_t>(series)];
        if (s.table == table && s.kind == kind && s.first + s.count + 1 == _tables[static_cast<size_t>(table)].count) {
            s.values.append(value, LogSeries::width(kind));
            ++s.count;
            return;
        }
        _appendOutOfStep(table, s, value, kind);
    }
    // A sample outside any table's rhythm.
    void appendApart(int series, double time, double value);

    qsizetype sampleCount(int series) const { return _series[static_cast<size_t>(series)].count; }

    // The series with samples; the builder is empty afterwards.
    LogSeriesSet take();

private:
    struct Table
    {
        LogSeries::Column times;
        qsizetype count = 0;
    };
    struct Series
    {
        int table = -1; // the table whose times it shares; -1 before its first sample or once apart
        qsizetype first = 0; // its first sample's place in that table
        qsizetype count = 0;
        LogSeries::Kind kind = LogSeries::Kind::Double;
        bool apart = false;
        LogSeries::Column values;
        LogSeries::Column times; // only once apart
    };

    void _appendOutOfStep(int table, Series &series, const char *value, LogSeries::Kind kind);
    void _setApart(Series &series);

    std::vector<Table> _tables;
    std::vector<Series> _series;
    QHash<QString, int> _index;
    QStringList _names;
};
