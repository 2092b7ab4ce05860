#include "GeoTagMatcher.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cstdlib>
#include <map>

OBK_LOGGING_CATEGORY(GeoTagMatcherLog, "AnalyzeView.GeoTagMatcher")

namespace GeoTagMatcher {

MatchResult matchImagesToTriggers(const QList<qint64> &imageTimes, const QList<GeoTagData> &triggers, qint64 tolerance)
{
    MatchResult result;
    if (imageTimes.isEmpty() || triggers.isEmpty()) {
        return result;
    }
    tolerance = std::max<qint64>(tolerance, 0);
    const qint64 imageAnchor = imageTimes.last();
    const qint64 triggerAnchor = triggers.last().timestamp;

    // Equal keys keep the highest image index first.
    std::multimap<qint64, int> relativeImages;
    for (int i = 0; i < imageTimes.size(); ++i) {
        if (imageTimes.at(i) != 0) {
            const qint64 key = imageAnchor - imageTimes.at(i);
            relativeImages.emplace_hint(relativeImages.lower_bound(key), key, i);
        }
    }

    QSet<int> taken;
    for (int j = 0; j < triggers.size(); ++j) {
        const GeoTagData &trigger = triggers.at(j);
        if (!trigger.coordinate.isValid() || trigger.captureResult != 1) {
            ++result.invalidTriggerCount;
            continue;
        }
        const qint64 q = triggerAnchor - trigger.timestamp;
        qint64 best = tolerance + 1;
        int candidate = -1;
        for (auto it = relativeImages.lower_bound(q - tolerance); it != relativeImages.end() && it->first <= q + tolerance;
             ++it) {
            const qint64 distance = std::abs(it->first - q);
            if (distance <= tolerance && distance < best && !taken.contains(it->second)) {
                candidate = it->second;
                best = distance;
            }
        }
        if (candidate >= 0) {
            result.imageIndices.append(candidate);
            result.triggerIndices.append(j);
            taken.insert(candidate);
        }
    }
    for (int i = 0; i < imageTimes.size(); ++i) {
        if (!taken.contains(i)) {
            result.unmatchedImages.append(i);
        }
    }
    return result;
}

} // namespace GeoTagMatcher
