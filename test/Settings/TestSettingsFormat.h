#pragma once

#include <QtCore/QList>
#include <QtCore/QSettings>

// A settings store for tests that must see more than the final file shows: every
// map written to the file is recorded.
namespace TestSettingsFormat {

QSettings::Format recording();

// Every complete map written by a store of these formats, oldest first.
QList<QSettings::SettingsMap> &writes();

} // namespace TestSettingsFormat
