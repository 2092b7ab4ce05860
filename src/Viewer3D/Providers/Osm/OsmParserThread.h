#pragma once

#include "Viewer3D/Providers/Osm/OsmParseResult.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

#include <mutex>

class QThread;

// Reads OpenStreetMap XML files into building tables on a thread of its own.
// Each request carries a generation that comes back with its outcome, so the
// owner can drop the outcome of a request it has since replaced.
class OsmParserThread : public QObject
{
    Q_OBJECT

public:
    OsmParserThread();
    ~OsmParserThread() override;

    static const QStringList &singleStoreyTypes();
    static const QStringList &twoLevelLeisureTypes();

    // The worker's own copies: read them on the worker thread, or once it is idle.
    QGeoCoordinate gpsRef() const { return _gpsRef; }
    QGeoCoordinate bbMin() const { return _bbMin; }
    QGeoCoordinate bbMax() const { return _bbMax; }
    const QMap<qint64, QGeoCoordinate> &nodes() const { return _nodes; }
    const QMap<qint64, BuildingRecord> &buildings() const { return _buildings; }

    // The owner's copy of a result that fileParsed delivered. The tables were built on the worker
    // thread and are shared with its own until its next parse; the lock held around the emit and
    // this copy orders the two threads where the thread checker sees it (Qt's event queue lock is
    // not instrumented, so without it the hand-over looks unordered).
    OsmParseResult takeOver(const OsmParseResult &result) const;

signals:
    void startThread(const QString &filePath, quint64 generation);
    void fileParsed(quint64 generation, bool isValid, const OsmParseResult &result);

private slots:
    void _parseOsmFile(const QString &filePath, quint64 generation);

private:
    bool _parse(const QString &filePath);

    QThread *_thread = nullptr;
    QGeoCoordinate _gpsRef;
    QGeoCoordinate _bbMin;
    QGeoCoordinate _bbMax;
    QMap<qint64, QGeoCoordinate> _nodes;
    QMap<qint64, BuildingRecord> _buildings;
    bool _loaded = false;
    mutable std::mutex _handOverMutex;
};
