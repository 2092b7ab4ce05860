#pragma once

#include "GeoTagData.h"

#include <QtCore/QList>
#include <QtCore/QString>

// Camera triggers out of a flight log held in memory. Each clears cameraFeedback first and
// returns true when at least one trigger was found, else the reason in errorMessage.
namespace DataFlashParser {
bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &cameraFeedback, QString &errorMessage);
}

namespace ULogParser {
bool getTagsFromLog(const char *data, qint64 size, QList<GeoTagData> &cameraFeedback, QString &errorMessage);
}
