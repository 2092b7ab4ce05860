/*
 * Makes the input files for geotagging tests and reads tags back from photos. Photos come from
 * external commands started through run(), which turns a failed command into false. The camera log
 * is a real sample log cut at a record boundary, with new records appended that dataFlashRecord()
 * encodes by the log's own format definition. Failures reach the caller as false, an empty object
 * or an empty path, so a test has to check the result before using it.
 */
#pragma once

#include "LogViewer/LogTestFiles.h"
#include "Utilities/FlightLog/APMDataFlashUtility.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtDebug>

#include <algorithm>
#include <cmath>

// Photos and a camera log for the geotagging tests, made and read with the real tools.
namespace GeoTagTestFiles {

inline bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, so a tool that is not
    // installed ends here too. The exit status is tested before the exit code because the code
    // means nothing after a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return true;
}

// An ImageMagick JPEG whose DateTimeDigitized exiftool sets.
inline bool makePhoto(const QString &path, const QDateTime &digitized)
{
    // convert does not create directories, so the photo's folder has to exist before it runs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("plasma:"), path})
        && run(QStringLiteral("exiftool"),
               {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-EXIF:CreateDate=") + digitized.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")), path});
}

inline QJsonObject exiftool(const QString &path)
{
    QByteArray out;
    if (!run(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1"), path}, &out)) {
        return {};
    }
    // With -j exiftool prints an array with one object per file, hence at(0); -G1 puts the group
    // in front of each key and -n gives plain numbers instead of formatted text.
    return QJsonDocument::fromJson(out).array().at(0).toObject();
}

// One record of a DataFlash format, its columns filled from values (0 for the rest).
inline QByteArray dataFlashRecord(const APMDataFlashUtility::MessageFormat &format, const QMap<QString, double> &values)
{
    QByteArray record("\xA3\x95", 2);
    record.append(char(format.type));
    // Values are looked up by the format's own columns, so a name in the map that the format lacks
    // is ignored.
    for (int i = 0; i < format.format.size() && i < format.columns.size(); ++i) {
        const double v = values.value(format.columns.at(i), 0.0);
        // The size of the argument decides how many bytes are appended, so the cast in each case
        // sets the width of the column.
        const auto le = [&record](auto value) { record.append(reinterpret_cast<const char *>(&value), sizeof(value)); };
        switch (format.format.at(i).toLatin1()) {
        case 'Q': le(static_cast<uint64_t>(v)); break;
        case 'q': le(static_cast<int64_t>(v)); break;
        case 'B': case 'M': le(static_cast<uint8_t>(v)); break;
        case 'b': le(static_cast<int8_t>(v)); break;
        case 'H': le(static_cast<uint16_t>(v)); break;
        case 'h': le(static_cast<int16_t>(v)); break;
        case 'I': le(static_cast<uint32_t>(v)); break;
        case 'i': le(static_cast<int32_t>(v)); break;
        // Degrees are stored as whole 1e-7 steps: 151.25 becomes 1512500000, which still fits 32
        // bits. Rounding avoids losing a step to a product just below a whole number.
        case 'L': le(static_cast<int32_t>(std::llround(v * 1e7))); break;
        case 'e': le(static_cast<int32_t>(std::llround(v * 100))); break;
        case 'f': le(static_cast<float>(v)); break;
        case 'd': le(v); break;
        // Other column types are filled with zeros at their full size, which keeps the columns
        // behind them at the right offset.
        default: record.append(QByteArray(APMDataFlashUtility::formatCharSize(format.format.at(i).toLatin1()), '\0'));
        }
    }
    return record;
}

// The shared copter log cut after its last whole record, then a camera record in its own CAM
// format at each of `seconds`, the n-th at latitude -33.5 + n * `latitudeStep`, 151.25, -12.34 m.
// By default three records at 200, 205 and 211 s at one place. The file's path, or empty.
inline QString cameraLog(const QTemporaryDir &dir, const QList<double> &seconds = {200, 205, 211},
                         double latitudeStep = 0)
{
    QFile file(LogTestFiles::dataFlashSample(QStringLiteral("copter-4.7-sitl-flight.bin")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFormatMessages(bytes.constData(), bytes.size(), formats)) {
        return {};
    }
    qint64 end = 0;
    APMDataFlashUtility::iterateMessages(
        bytes.constData(), bytes.size(), formats,
        [&](uint8_t, const char *payload, int length, const APMDataFlashUtility::MessageFormat &) {
            // The payload points into bytes, so this is the offset just behind the record; the
            // largest one marks the end of the last whole record.
            end = std::max<qint64>(end, payload - bytes.constData() + length);
            return true;
        },
        {});
    const auto cam = std::find_if(formats.cbegin(), formats.cend(), [](const auto &f) { return f.name == "CAM"; });
    if (end <= 0 || cam == formats.cend()) {
        return {};
    }
    // A partial record left at the end would run into the first appended one, and a reader could
    // take the new header for old payload.
    bytes.truncate(end);
    for (qsizetype i = 0; i < seconds.size(); ++i) {
        bytes += dataFlashRecord(*cam, {{"TimeUS", seconds.at(i) * 1e6},
                                        {"Lat", -33.5 + double(i) * latitudeStep},
                                        {"Lng", 151.25},
                                        {"Alt", -12.34}});
    }
    return LogTestFiles::write(dir, QStringLiteral("flight.bin"), bytes);
}

} // namespace GeoTagTestFiles
