/*
 * Reads the leading comment lines of a saved parameter file to learn which firmware, vehicle and
 * version it came from. Each line is tried against four patterns in turn, and the first match
 * fills its fields; a repeated key overwrites the earlier value.
 */
#include "APMOfflineParamsHeader.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>

APMOfflineParamsHeader APMOfflineParamsHeader::read(const QString &path)
{
    APMOfflineParamsHeader header;
    QFile file(path);
    // A file that can't be opened gives the same default header as one without recognised lines.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return header;
    }

    static const QRegularExpression stackRe(QStringLiteral("^#\\s*Stack:\\s*(.+)\\s*$"));
    static const QRegularExpression vehicleRe(QStringLiteral("^#\\s*Vehicle:\\s*(.+)\\s*$"));
    static const QRegularExpression versionRe(
        QStringLiteral("^#\\s*Version:\\s*([0-9]+(?:\\.[0-9]+){0,2})(?:\\s+([A-Za-z0-9]+))?\\s*$"));
    static const QRegularExpression gitRe(QStringLiteral("^#\\s*Git Revision:\\s*([0-9a-fA-F]+)\\s*$"));

    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // The first line not starting with '#', even a blank one, ends the header, so the
        // parameter rows are never scanned.
        if (!line.startsWith(QLatin1Char('#'))) {
            break;
        }
        if (const QRegularExpressionMatch m = stackRe.match(line); m.hasMatch()) {
            const QString stack = m.captured(1).trimmed();
            // These are MAV_AUTOPILOT numbers: 3 for ArduPilot, 12 for PX4, and 0 for any other
            // name.
            header.firmwareType = stack == QLatin1String("ArduPilot") ? 3 : stack == QLatin1String("PX4 Pro") ? 12 : 0;
        } else if (const QRegularExpressionMatch m = vehicleRe.match(line); m.hasMatch()) {
            const QString kind = m.captured(1).trimmed();
            if (kind == QLatin1String("Multi-Rotor")) {
                // The vehicle numbers are MAV_TYPE values, with 2 (quadrotor) standing for every
                // multirotor.
                header.vehicleType = 2;
            } else if (kind == QLatin1String("Fixed Wing")) {
                header.vehicleType = 1;
            } else if (kind == QLatin1String("Rover-Boat") || kind == QLatin1String("Rover")) {
                header.vehicleType = 10;
            } else if (kind == QLatin1String("Sub")) {
                header.vehicleType = 12;
            } else {
                header.vehicleType = 0;
            }
        } else if (const QRegularExpressionMatch m = versionRe.match(line); m.hasMatch()) {
            header.version = QVersionNumber::fromString(m.captured(1).trimmed());
            const QString word = m.captured(2).trimmed();
            // "# Version: 4.5.1 beta" gives version 4.5.1 and type 128; without a word the capture
            // is empty and the type is 255, the MAVLink value for an official release.
            header.versionType = word == QLatin1String("dev")     ? 0
                                 : word == QLatin1String("alpha") ? 64
                                 : word == QLatin1String("beta")  ? 128
                                 : word == QLatin1String("rc")    ? 192
                                                                  : 255;
        } else if (const QRegularExpressionMatch m = gitRe.match(line); m.hasMatch()) {
            header.gitRevision = m.captured(1).trimmed();
        }
    }
    return header;
}
