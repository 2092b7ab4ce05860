#include "RecordingProbe.h"

#include <QtCore/QList>
#include <QtCore/QProcess>

Probe probeFile(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=codec_name:packet=pts_time,flags", "-of", "csv=p=0", path});
    ffprobe.waitForFinished(60000);
    Probe probe;
    const QList<QByteArray> lines = ffprobe.readAllStandardOutput().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() == 1 && probe.codec.isEmpty()) {
            probe.codec = QString::fromLatin1(fields.first());
        } else if (fields.size() >= 2) {
            if (probe.frames == 0) {
                probe.firstPts = fields.at(0).toDouble();
                probe.firstIsKey = fields.at(1).startsWith('K');
            }
            ++probe.frames;
        }
    }
    return probe;
}
