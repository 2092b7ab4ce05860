/*
 * Runs a command line tool to its end within time limits, writes files for such tools and tells
 * the direction of a ring. Failures come back as false, from run() with a text as well.
 */
#include "GeoTestTools.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtPositioning/QGeoCoordinate>

bool GeoTestTools::run(const QString &program, const QStringList &args, const QByteArray &input,
                       QByteArray &output, QString &error, const QString &workingDir)
{
    QProcess process;
    if (!workingDir.isEmpty()) {
        process.setWorkingDirectory(workingDir);
    }
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return false;
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    // A tool that reads stdin to its end would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Lets the killed process end before its QProcess is destroyed.
        process.waitForFinished(5000);
        error = QStringLiteral("%1 timed out").arg(program);
        return false;
    }
    // Set before the exit code is checked, so the caller has the output of a failed run too.
    output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 %2 failed (%3): %4")
                    .arg(program, args.join(QLatin1Char(' ')))
                    .arg(process.exitCode())
                    .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool GeoTestTools::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool GeoTestTools::isClockwise(const QList<QGeoCoordinate> &ring)
{
    double sum = 0.0;
    for (qsizetype j = 0; j < ring.size(); ++j) {
        const QGeoCoordinate &a = ring.at(j);
        const QGeoCoordinate &b = ring.at((j + 1) % ring.size());
        // Twice the signed area. From latitude, longitude (0,0) over (1,0) and (1,1) to (0,1) the
        // terms are 0, 2, 0, 0: clockwise. An empty ring sums to 0 and gives false.
        sum += (b.latitude() + a.latitude()) * (b.longitude() - a.longitude());
    }
    return sum > 0.0;
}
