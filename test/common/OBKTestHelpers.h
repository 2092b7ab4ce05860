#pragma once

#include <QtCore/QString>

// Small helpers shared by every test area.
namespace OBKTest {

// Path of a data file under ../shared/autopilot (sample logs, metadata).
QString autopilotDataPath(const QString &relative);

// Folder of the node-based protocol peers (test/peers), with node_modules installed.
QString peersDir();

} // namespace OBKTest
