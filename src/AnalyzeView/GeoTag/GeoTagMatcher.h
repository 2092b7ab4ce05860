#pragma once

#include "GeoTagData.h"

#include <QtCore/QList>

// Pairs images with camera triggers when the two clocks share no origin: the last image and the
// last trigger are taken as the same moment, and each usable trigger takes the nearest free
// image within the tolerance, in trigger order.
namespace GeoTagMatcher {

struct MatchResult
{
    QList<int> imageIndices;
    QList<int> triggerIndices;
    QList<int> unmatchedImages;
    int invalidTriggerCount = 0;
};

// imageTimes: seconds since the epoch per image, 0 for an image without a capture time.
MatchResult matchImagesToTriggers(const QList<qint64> &imageTimes, const QList<GeoTagData> &triggers, qint64 tolerance);

} // namespace GeoTagMatcher
