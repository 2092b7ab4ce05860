/*
 * Collects XML fragments in one string per element kind and joins them only when the text is asked
 * for. Tests may therefore add nodes, ways and relations in any order: the output has bounds
 * first, then nodes, ways and relations, with call order kept inside a kind. References and ids
 * are not checked, which lets a test write a way that points to a missing node.
 */
#include "OsmTestFile.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace {

QString tagsXml(const OsmTestFile::Tags &tags)
{
    QString xml;
    for (const auto &[key, value] : tags) {
        // The two-argument arg() substitutes both in one pass, so a key containing "%2" is not
        // expanded again.
        xml += QStringLiteral("  <tag k=\"%1\" v=\"%2\"/>\n").arg(key.toHtmlEscaped(), value.toHtmlEscaped());
    }
    return xml;
}

} // namespace

void OsmTestFile::setBounds(const QGeoCoordinate &min, const QGeoCoordinate &max)
{
    // Assigned, not appended: a second call replaces the first box.
    _bounds = QStringLiteral(" <bounds minlat=\"%1\" minlon=\"%2\" maxlat=\"%3\" maxlon=\"%4\"/>\n")
                  .arg(min.latitude(), 0, 'f', 7)
                  .arg(min.longitude(), 0, 'f', 7)
                  .arg(max.latitude(), 0, 'f', 7)
                  .arg(max.longitude(), 0, 'f', 7);
}

void OsmTestFile::addNode(qint64 id, double lat, double lon)
{
    // Seven fixed decimals; the default format keeps six significant digits and would turn
    // 47.01234 into 47.0123.
    _nodes += QStringLiteral(" <node id=\"%1\" version=\"1\" lat=\"%2\" lon=\"%3\"/>\n")
                  .arg(id)
                  .arg(lat, 0, 'f', 7)
                  .arg(lon, 0, 'f', 7);
}

void OsmTestFile::addWay(qint64 id, const QList<qint64> &nodes, const Tags &tags)
{
    QString xml = QStringLiteral(" <way id=\"%1\" version=\"1\">\n").arg(id);
    for (qint64 node : nodes) {
        xml += QStringLiteral("  <nd ref=\"%1\"/>\n").arg(node);
    }
    _ways += xml + tagsXml(tags) + QStringLiteral(" </way>\n");
}

void OsmTestFile::addRelation(qint64 id, const QList<Member> &members, const Tags &tags)
{
    QString xml = QStringLiteral(" <relation id=\"%1\" version=\"1\">\n").arg(id);
    for (const Member &member : members) {
        xml += QStringLiteral("  <member type=\"way\" ref=\"%1\" role=\"%2\"/>\n").arg(member.way).arg(member.role);
    }
    _relations += xml + tagsXml(tags) + QStringLiteral(" </relation>\n");
}

void OsmTestFile::addSquare(qint64 wayId, qint64 firstNode, double lat, double lon, double sizeDeg, const Tags &tags,
                            bool closed)
{
    // Corners run south-west, south-east, north-east, north-west. Ids firstNode to firstNode + 3
    // are used up, so squares in one file need first ids at least 4 apart.
    addNode(firstNode, lat, lon);
    addNode(firstNode + 1, lat, lon + sizeDeg);
    addNode(firstNode + 2, lat + sizeDeg, lon + sizeDeg);
    addNode(firstNode + 3, lat + sizeDeg, lon);
    QList<qint64> refs{firstNode, firstNode + 1, firstNode + 2, firstNode + 3};
    if (closed) {
        // Closing repeats the first reference, giving five references to four nodes.
        refs.append(firstNode);
    }
    addWay(wayId, refs, tags);
}

QString OsmTestFile::text() const
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n") +
           _bounds + _nodes + _ways + _relations + QStringLiteral("</osm>\n");
}

bool OsmTestFile::write(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text().toUtf8()) >= 0;
}

QString OsmTestFile::osmiumInfo(const QString &path, const QString &key)
{
    QProcess process;
    process.start(QStringLiteral("osmium"), {QStringLiteral("fileinfo"), QStringLiteral("-e"), QStringLiteral("-g"), key,
                                             path});
    // waitForFinished() is also false when osmium cannot be started, so the program has to be on
    // the search path.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QString();
    }
    // Trimming drops the trailing newline, so callers can compare with plain "2".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
