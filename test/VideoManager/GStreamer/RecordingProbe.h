#pragma once

#include <QtCore/QString>

// What ffprobe, an independent reader, finds in a recording's video stream.
struct Probe
{
    QString codec;
    double firstPts = -1;
    bool firstIsKey = false;
    int frames = 0;
};

Probe probeFile(const QString &path);
