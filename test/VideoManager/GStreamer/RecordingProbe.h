#pragma once

#include <QtCore/QString>

// What ffprobe, an independent reader, finds in a recording's video stream.
struct Probe
{
    QString codec;
    double firstPts = -1;
    double lastPts = -1;
    bool firstIsKey = false;
    int frames = 0;
    // Pictures ffprobe decodes from the file.
    int decodedFrames = 0;
    // Samples too small to hold a picture (a lone delimiter, a few bytes).
    int emptySamples = 0;
    // Every sample's decoding time later than the one before.
    bool timesRise = true;
    // Where they first do not ("sample N: time T after T0, S bytes"), for a failure's message.
    QString firstOutOfStep;
};

Probe probeFile(const QString &path);

// The length the file tells a player, as GStreamer's discoverer reads it; -1 when it cannot.
double discoveredSeconds(const QString &path);
