#pragma once

#include "LogSeries.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A parsed log's series by field name.
class LogSeriesSet
{
public:
    void insert(const QString &name, const LogSeries &series) { _series.insert(name, series); }
    void clear() { _series.clear(); }
    bool contains(const QString &name) const { return _series.contains(name); }
    qsizetype size() const { return _series.size(); }
    bool isEmpty() const { return _series.isEmpty(); }
    QStringList keys() const { return _series.keys(); }
    // Null for a field without samples.
    const LogSeries *find(const QString &name) const
    {
        const auto it = _series.constFind(name);
        return it == _series.constEnd() || it->isEmpty() ? nullptr : &*it;
    }
    // The field's samples as points, made now; empty for an unknown field.
    QList<QPointF> value(const QString &name) const
    {
        const LogSeries *series = find(name);
        return series ? series->points() : QList<QPointF>();
    }
    QHash<QString, LogSeries>::const_iterator cbegin() const { return _series.cbegin(); }
    QHash<QString, LogSeries>::const_iterator cend() const { return _series.cend(); }

private:
    QHash<QString, LogSeries> _series;
};
