#pragma once

#include <QtCore/QList>
#include <QtCore/QSettings>

// Settings stores for tests that must see more than an INI file shows: every map
// written to the file is recorded, and the store can ignore letter case in keys
// the way some platforms' stores do.
namespace TestSettingsFormat {

QSettings::Format caseSensitiveRecording();
QSettings::Format caseInsensitive();

// Every complete map written by a store of these formats, oldest first.
QList<QSettings::SettingsMap> &writes();

} // namespace TestSettingsFormat
