/*
 * Measures a finished recording with two outside readers so that tests can check it. One function
 * runs ffprobe twice, first for the packets and then for a full decode, and folds the text it
 * prints into one Probe; the other asks GStreamer's discoverer for the duration. Both block the
 * caller, and a failed read shows as untouched defaults or as -1 seconds.
 */
#include "RecordingProbe.h"

#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QUrl>

#include <gst/pbutils/pbutils.h>

#include <algorithm>

Probe probeFile(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=codec_name:packet=pts_time,dts_time,size,flags", "-of", "csv=p=0", path});
    ffprobe.waitForFinished(60000);
    Probe probe;
    double lastDts = -1;
    const QList<QByteArray> lines = ffprobe.readAllStandardOutput().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        // The stream's row holds the codec name alone and a packet's row has at least four fields,
        // so the count tells them apart.
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() == 1 && probe.codec.isEmpty()) {
            probe.codec = QString::fromLatin1(fields.first());
        } else if (fields.size() >= 4) {
            const double pts = fields.at(0).toDouble();
            bool timed = false;
            const double dts = fields.at(1).toDouble(&timed);
            if (probe.frames == 0) {
                probe.firstPts = pts;
                probe.firstIsKey = fields.at(3).startsWith('K');
            }
            const double decodeTime = timed ? dts : pts;
            // Equal times count as a break too. Only the first break is described, because
            // timesRise stays false afterwards.
            if (probe.frames > 0 && decodeTime <= lastDts && probe.timesRise) {
                probe.timesRise = false;
                probe.firstOutOfStep = QStringLiteral("sample %1: time %2 after %3, %4 bytes")
                                           .arg(probe.frames)
                                           .arg(decodeTime, 0, 'f', 6)
                                           .arg(lastDts, 0, 'f', 6)
                                           .arg(QString::fromLatin1(fields.at(2)));
            }
            lastDts = decodeTime;
            // Four bytes of length and the smallest unit that carries no picture take six.
            if (fields.at(2).toInt() <= 8) {
                ++probe.emptySamples;
            }
            // Reordered pictures can leave the latest presentation time on a packet that is not
            // last in the file.
            probe.lastPts = std::max(probe.lastPts, pts);
            ++probe.frames;
        }
    }
    QProcess counter;
    // Counting frames makes ffprobe decode them, whereas the packets above were merely read.
    counter.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                              "stream=nb_read_frames", "-of", "csv=p=0", path});
    counter.waitForFinished(60000);
    probe.decodedFrames = counter.readAllStandardOutput().trimmed().toInt();
    return probe;
}

double discoveredSeconds(const QString &path)
{
    GstDiscoverer *discoverer = gst_discoverer_new(30 * GST_SECOND, nullptr);
    if (!discoverer) {
        return -1;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), nullptr);
    double seconds = -1;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        // The duration is in nanoseconds: 2500000000 gives 2.5, and the cast keeps the fraction.
        seconds = double(gst_discoverer_info_get_duration(info)) / GST_SECOND;
    }
    // An info can come back with a failed result too, so it is released whatever the result was.
    if (info) {
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
    return seconds;
}
