/*
 * Records MAVLink traffic into a locked temporary file, then saves or deletes it. startLogging
 * opens the file, the two log methods feed _writeRecord, and stopLogging hands the closed file to
 * _saveTelemetryLog or removes it. checkForLostLogFiles sends leftovers of earlier runs the same
 * way, with the lock file beside each log telling them from logs in use. Nothing here guards the
 * shared members, so calls must come one at a time.
 */
#include "TelemetryLog.h"

#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "MAVLink/Signing/SigningChannel.h"
#include "Utilities/OBKAppMessages.h"
#include "Settings/AppSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "mavlink_enums.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_setup_signing.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QSaveFile>
#include <QtCore/QtEndian>

#include <unistd.h>

namespace TelemetryLogFiles {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qint64 copyBlockSize = 262144;

// The suffix has to match the filter in _tempLogFiles, or logs left by an earlier run are no
// longer found.
QString tempLogTemplate()
{
    return QStringLiteral("%1.%2").arg(QStringLiteral("FlightDataXXXXXX"), QStringLiteral("mavlink"));
}

// A lock that only a dead owner makes stale: the age of a lock file says nothing here, since
// an instance holds its log's lock for as long as vehicles stay connected.
std::unique_ptr<QLockFile> makeLock(const QString &logPath)
{
    auto lock = std::make_unique<QLockFile>(TelemetryLog::lockFilePath(logPath));
    lock->setStaleLockTime(0);
    return lock;
}
} // namespace TelemetryLogFiles

TelemetryLog::TelemetryLog(QObject *parent)
    : QObject(parent)
    , _clock([] { return QDateTime::currentDateTime(); })
{
}

// Only closes a log with records. Its lock goes with _tempLogLock, which lets a later
// checkForLostLogFiles take the file.
TelemetryLog::~TelemetryLog()
{
    (void) _closeLogFile();
}

bool TelemetryLog::_persistenceDisabled()
{
    const SettingsManager *manager = SettingsManager::instance();
    AppSettings *appSettings = manager ? manager->appSettings() : nullptr;
    return appSettings && appSettings->disableAllPersistence()->rawValue().toBool();
}

void TelemetryLog::startLogging()
{
    // _suspendError is not tested: after a failure the next call tries again, and success clears
    // the flag.
    if (_persistenceDisabled() || _tempLogFile.isOpen() || _suspendReplay) {
        return;
    }
    const QString path = OBKFileHelper::uniqueTempPath(TelemetryLogFiles::tempLogTemplate());
    if (path.isEmpty()) {
        qCWarning(MAVLinkProtocolLog) << "Failed to generate temp log path";
        _suspendError = true;
        return;
    }

    // The lock comes first, so that no other instance ever sees this log without its owner.
    std::unique_ptr<QLockFile> lock = TelemetryLogFiles::makeLock(path);
    _tempLogFile.setFileName(path);
    // NewOnly refuses a path that already exists, and the permissions apply from creation. If
    // either step fails, the local lock is released on return.
    if (lock->tryLock(0)
        && _tempLogFile.open(QIODevice::WriteOnly | QIODevice::NewOnly, TelemetryLogFiles::ownerOnly)) {
        _tempLogLock = std::move(lock);
        qCDebug(MAVLinkProtocolLog) << "Temp log" << path;
        // Tell the user now, not at the end of the flight, that the log cannot be saved.
        (void) _checkTelemetrySavePath();
        _suspendError = false;
        return;
    }

    showAppMessage(tr("Opening Flight Data file for writing failed. "
                      "Unable to write to %1. Please choose a different file location.")
                       .arg(path),
                   tr("MAVLink protocol"));
    (void) _closeLogFile();
    _suspendError = true;
}

// True only when a closed log with records remains on disk. The lock is then still held, so that
// stopLogging can save or delete the file first.
bool TelemetryLog::_closeLogFile()
{
    if (!_tempLogFile.isOpen()) {
        return false;
    }
    if (_tempLogFile.size() == 0) {
        _tempLogFile.close();
        (void) _tempLogFile.remove();
        _releaseLock();
        return false;
    }
    (void) _tempLogFile.flush();
    _tempLogFile.close();
    return true;
}

void TelemetryLog::_releaseLock()
{
    _tempLogLock.reset();
}

void TelemetryLog::stopLogging()
{
    if (_tempLogFile.isOpen() && _closeLogFile()) {
        MavlinkSettings *settings = SettingsManager::instance()->mavlinkSettings();
        const bool saveNotArmed = settings->telemetrySaveNotArmed()->rawValue().toBool();
        const bool save = settings->telemetrySave()->rawValue().toBool();
        // telemetrySave must be on in both cases; an unarmed session needs telemetrySaveNotArmed
        // as well. Persistence is asked again because it may have been turned off since the log
        // was opened.
        if ((_vehicleWasArmed || saveNotArmed) && save && !_persistenceDisabled()) {
            _saveTelemetryLog(_tempLogFile.fileName());
        } else {
            (void) QFile::remove(_tempLogFile.fileName());
        }
        // Released after the copy or removal; earlier, a starting instance could take the file for
        // a lost log while it is being copied.
        _releaseLock();
    }
    _vehicleWasArmed = false;
}

void TelemetryLog::logReceivedMessage(const mavlink_message_t &message)
{
    if (!_recording()) {
        return;
    }
    if (message.msgid != MAVLINK_MSG_ID_SETUP_SIGNING) {
        const QByteArray frame = SigningChannel::unsignedFrameBytes(message);
        _writeRecord(frame.constData(), frame.size());
    }
    // A failed _writeRecord has already run stopLogging, so the file is tested again: setting the
    // flag then would mark the next log as armed. Once set, it holds until stopLogging, even if
    // the vehicle disarms.
    if (message.msgid == MAVLINK_MSG_ID_HEARTBEAT && !_vehicleWasArmed && _tempLogFile.isOpen()
        && (mavlink_msg_heartbeat_get_base_mode(&message) & MAV_MODE_FLAG_SAFETY_ARMED)) {
        _vehicleWasArmed = true;
    }
}

void TelemetryLog::logSentBytes(const QByteArray &bytes)
{
    if (!_recording()) {
        return;
    }
    const QByteArray kept = _withoutSetupSigning(bytes);
    if (!kept.isEmpty()) {
        _writeRecord(kept.constData(), kept.size());
    }
}

QByteArray TelemetryLog::_withoutSetupSigning(const QByteArray &bytes)
{
    // A sent block starts at a frame and normally holds one. Walk it frame by frame so that a
    // SETUP_SIGNING anywhere in it is cut out; bytes that start no frame are kept as they are.
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const qsizetype size = bytes.size();
    QByteArray kept;
    bool cut = false;
    qsizetype i = 0;
    while (i < size) {
        qsizetype frameLength = 0;
        uint32_t msgid = 0;
        if (data[i] == MAVLINK_STX && i + MAVLINK_NUM_HEADER_BYTES <= size) {
            const bool isSigned = data[i + 2] & MAVLINK_IFLAG_SIGNED;
            msgid = data[i + 7] | (uint32_t(data[i + 8]) << 8) | (uint32_t(data[i + 9]) << 16);
            // The length byte counts the payload only: a heartbeat with 9 payload bytes takes 10 +
            // 9 + 2 = 21 bytes, or 34 with the 13-byte signature.
            frameLength = MAVLINK_NUM_HEADER_BYTES + data[i + 1] + MAVLINK_NUM_CHECKSUM_BYTES
                          + (isSigned ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
        } else if (data[i] == MAVLINK_STX_MAVLINK1 && i + MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1 <= size) {
            // A one-byte id cannot reach SETUP_SIGNING's 256, so MAVLink 1 frames are kept. They
            // are still measured, so that a start marker inside a payload is not taken for a
            // frame.
            msgid = data[i + 5];
            frameLength = MAVLINK_CORE_HEADER_MAVLINK1_LEN + 1 + data[i + 1] + MAVLINK_NUM_CHECKSUM_BYTES;
        }
        if (frameLength == 0) {
            kept.append(char(data[i]));
            ++i;
            continue;
        }
        // Clamps a frame cut off by the end of the block, so the copy stays inside the buffer and
        // a truncated SETUP_SIGNING is dropped too.
        frameLength = qMin(frameLength, size - i);
        if (msgid == MAVLINK_MSG_ID_SETUP_SIGNING) {
            cut = true;
        } else {
            kept.append(bytes.constData() + i, frameLength);
        }
        i += frameLength;
    }
    return cut ? kept : bytes;
}

void TelemetryLog::_writeRecord(const char *data, qsizetype size)
{
    QByteArray record(sizeof(quint64) + size, Qt::Uninitialized);
    // The clock gives milliseconds, so 5 ms is stored as 5000 and the last three digits are always
    // zero.
    qToBigEndian<quint64>(quint64(QDateTime::currentMSecsSinceEpoch()) * 1000, record.data());
    memcpy(record.data() + sizeof(quint64), data, size_t(size));
    if (_tempLogFile.write(record) == record.size()) {
        return;
    }
    showAppMessage(tr("MAVLink Logging failed. Could not write to file %1, logging disabled.").arg(_tempLogFile.fileName()),
                   tr("MAVLink protocol"));
    // Saves or deletes what was written so far by the usual rules. _suspendError stays set until
    // startLogging succeeds.
    stopLogging();
    _suspendError = true;
}

bool TelemetryLog::_checkTelemetrySavePath() const
{
    const QString saveDirPath = SettingsManager::instance()->appSettings()->telemetrySavePath();
    if (saveDirPath.isEmpty()) {
        showAppMessage(tr("Unable to save telemetry log. Application save directory is not set."));
        return false;
    }
    if (!QDir(saveDirPath).exists()) {
        showAppMessage(tr("Unable to save telemetry log. Telemetry save directory \"%1\" does not exist.").arg(saveDirPath));
        return false;
    }
    return true;
}

QString TelemetryLog::_savedLogPath(const QString &directory) const
{
    const QDir dir(directory);
    // For a stamp S this tries S.tlog, S.1.tlog, S.2.tlog and so on. The clock is read on each
    // turn, so the stamp can move on while the number grows.
    for (int i = 0;; ++i) {
        const QString stamp = _clock().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
        const QString name = QStringLiteral("%1%2.%3").arg(stamp, i == 0 ? QString() : QStringLiteral(".%1").arg(i),
                                                           QStringLiteral("tlog"));
        const QString path = dir.filePath(name);
        if (!QFile::exists(path)) {
            return path;
        }
    }
}

// The caller holds the log's lock and has the file closed. The temporary log is removed on every
// way out, failures included, so one that could not be saved is not tried again at the next start.
void TelemetryLog::_saveTelemetryLog(const QString &tempLogPath)
{
    if (!_checkTelemetrySavePath()) {
        (void) QFile::remove(tempLogPath);
        return;
    }
    const QString destinationPath = _savedLogPath(SettingsManager::instance()->appSettings()->telemetrySavePath());

    QFile source(tempLogPath);
    if (!source.open(QIODevice::ReadOnly)) {
        showAppMessage(tr("Unable to save telemetry log. Error opening source '%1': '%2'.").arg(tempLogPath, source.errorString()));
        (void) QFile::remove(tempLogPath);
        return;
    }
    // The final name appears only at commit, so an aborted copy leaves no partial log there. Where
    // no temporary file can be created beside it, the fallback writes straight to the destination,
    // without that protection.
    QSaveFile destination(destinationPath);
    destination.setDirectWriteFallback(true);
    if (!destination.open(QIODevice::WriteOnly)) {
        showAppMessage(tr("Unable to save telemetry log. Error opening destination '%1': '%2'.")
                           .arg(destinationPath, destination.errorString()));
        source.close();
        (void) QFile::remove(tempLogPath);
        return;
    }
    // Telemetry shows where the vehicle flew: the saved log is the user's alone, from the start.
    (void) destination.setPermissions(TelemetryLogFiles::ownerOnly);

    QByteArray block(TelemetryLogFiles::copyBlockSize, Qt::Uninitialized);
    for (;;) {
        // A log of 1000000 bytes takes three full blocks, one of 213568 bytes, and a read of 0
        // that ends the loop.
        const qint64 read = source.read(block.data(), block.size());
        if (read == 0) {
            break;
        }
        if (read < 0) {
            showAppMessage(tr("Unable to save telemetry log. Error reading source '%1': '%2'.").arg(tempLogPath, source.errorString()));
            destination.cancelWriting();
            source.close();
            (void) QFile::remove(tempLogPath);
            return;
        }
        if (destination.write(block.constData(), read) != read) {
            showAppMessage(tr("Unable to save telemetry log. Error writing destination '%1': '%2'.")
                               .arg(destinationPath, destination.errorString()));
            destination.cancelWriting();
            source.close();
            (void) QFile::remove(tempLogPath);
            return;
        }
    }
    source.close();

    if (!destination.commit()) {
        showAppMessage(tr("Unable to finalize telemetry log '%1': '%2'.").arg(destinationPath, destination.errorString()));
        (void) QFile::remove(tempLogPath);
        return;
    }
    (void) QFile::setPermissions(destinationPath, TelemetryLogFiles::ownerOnly);
    (void) QFile::remove(tempLogPath);
}

QStringList TelemetryLog::_tempLogFiles(const char *countText, const char *fileText) const
{
    const QString directory = OBKFileHelper::privateTempDir();
    if (directory.isEmpty()) {
        return {};
    }
    // The pattern passes over the lock files, whose names end in .mavlink.lock.
    const QFileInfoList files = QDir(directory).entryInfoList({QStringLiteral("*.%1").arg(QStringLiteral("mavlink"))},
                                                              QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    qCDebug(MAVLinkProtocolLog) << countText << files.count();
    QStringList paths;
    for (const QFileInfo &file : files) {
        qCDebug(MAVLinkProtocolLog) << fileText << file.filePath();
        if (file.ownerId() != uint(::geteuid())) {
            qCWarning(MAVLinkProtocolLog) << "Ignoring telemetry log of another user" << file.filePath();
            continue;
        }
        paths.append(file.filePath());
    }
    return paths;
}

void TelemetryLog::checkForLostLogFiles()
{
    for (const QString &path : _tempLogFiles("Orphaned log file count", "Orphaned log file")) {
        // A log whose lock is held belongs to an instance that is still running (this one included).
        const std::unique_ptr<QLockFile> lock = TelemetryLogFiles::makeLock(path);
        // The lock is held to the end of this turn, so two instances starting together do not save
        // the same log.
        if (!lock->tryLock(0)) {
            qCDebug(MAVLinkProtocolLog) << "Telemetry log in use by a running instance" << path;
            continue;
        }
        // Sized under the lock: if another instance dealt with the file after it was listed, the
        // size reads 0 and the removal does nothing. The armed state of an earlier run is unknown,
        // so it plays no part.
        if (QFileInfo(path).size() > 0) {
            _saveTelemetryLog(path);
        } else {
            (void) QFile::remove(path);
        }
    }
}

void TelemetryLog::deleteTempLogFiles()
{
    for (const QString &path : _tempLogFiles("Temp log file count", "Temp log file")) {
        const std::unique_ptr<QLockFile> lock = TelemetryLogFiles::makeLock(path);
        // This instance's own open log is spared as well, since _tempLogLock holds its lock.
        if (lock->tryLock(0)) {
            (void) QFile::remove(path);
        }
    }
}
