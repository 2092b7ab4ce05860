#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

// OpenStreetMap XML written by the 3D viewer's tests, and osmium-tool's reading of it.
class OsmTestFile
{
public:
    using Tags = QList<QPair<QString, QString>>;
    struct Member
    {
        qint64 way;
        QString role;
    };

    void setBounds(const QGeoCoordinate &min, const QGeoCoordinate &max);
    void addNode(qint64 id, double lat, double lon);
    void addWay(qint64 id, const QList<qint64> &nodes, const Tags &tags = {});
    void addRelation(qint64 id, const QList<Member> &members, const Tags &tags);
    // A square way of four nodes (ids from firstNode) of `sizeDeg` degrees, south-west corner at lat, lon.
    void addSquare(qint64 wayId, qint64 firstNode, double lat, double lon, double sizeDeg, const Tags &tags,
                   bool closed = false);

    bool write(const QString &path) const;
    QString text() const;

    // osmium-tool's answer for `fileinfo -e -g <key>` on the file ("" when it fails to read it).
    static QString osmiumInfo(const QString &path, const QString &key);

private:
    QString _bounds;
    QString _nodes;
    QString _ways;
    QString _relations;
};
