/*
 * Has a PX4 vehicle stream its log over MAVLink, writes the stream to disk and uploads chosen
 * files to a web server. A start creates the file and its record before the vehicle is told to
 * send; incoming data then goes through the processor until a stop, a refusal or a write error.
 * Uploads run one at a time with the selection marks as the queue: uploadLog starts one file, and
 * _uploadFinished calls it again for the next. User choices are kept in QSettings and read back at
 * construction.
 */
#include "MAVLinkLogManager.h"

#include "MAVLinkLogFiles.h"
#include "MAVLinkLogProcessor.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QHttpMultiPart>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(MAVLinkLogManagerLog, "Vehicle.MAVLinkLogManager")

namespace {
// Names under which the settings are stored on the user's machine. Changing one leaves the value
// saved under the old name unread, and the default takes its place.
const char *kGroup = "MAVLinkLogGroup";
const char *kEmailKey = "Email";
const char *kDescriptionKey = "Description";
const char *kLogURLKey = "LogURL";
const char *kVideoURLKey = "VideoURL";
const char *kEnableAutoUploadKey = "EnableAutoUpload";
const char *kEnableAutoStartKey = "EnableAutoStart";
const char *kEnableDeletetKey = "EnableDelete";
const char *kWindSpeedKey = "WindSpeed";
const char *kRateKey = "RateKey";
const char *kPublicLogKey = "PublicLog";
const QString kLogExtension = QStringLiteral(".ulg");
const QString kUploadedExtension = QStringLiteral(".uploaded");
constexpr int kResultAccepted = 0;
constexpr int kResultDenied = 2;
}

MAVLinkLogManager::MAVLinkLogManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _networkManager(new QNetworkAccessManager(this))
    , _logFiles(new QmlObjectListModel(this))
{
    _networkManager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));

    // Settings not yet set up (a vehicle made before the application's start-up) leave no save path.
    if (AppSettings *appSettings = SettingsManager::instance()->appSettings()) {
        _logPath = appSettings->logSavePath();
    }
    if (_logPath.isEmpty()) {
        // No save directory chosen: keep the logs with the program's own data.
        _logPath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Logs"));
    }

    // The values go in through the setters, so one that differs from the member's initial value is
    // written straight back. A setting never saved before may thus be stored with its default from
    // now on.
    QSettings settings;
    settings.beginGroup(kGroup);
    setEmailAddress(settings.value(kEmailKey, QString()).toString());
    setDescription(settings.value(kDescriptionKey, QString::fromLatin1(kDefaultDescription)).toString());
    setUploadURL(settings.value(kLogURLKey, QString::fromLatin1(kDefaultUploadURL)).toString());
    setVideoURL(settings.value(kVideoURLKey, QString()).toString());
    // Uploads are the user's choice: nothing leaves the machine unless asked for.
    setEnableAutoUpload(settings.value(kEnableAutoUploadKey, false).toBool());
    setEnableAutoStart(settings.value(kEnableAutoStartKey, false).toBool());
    setDeleteAfterUpload(settings.value(kEnableDeletetKey, false).toBool());
    setWindSpeed(settings.value(kWindSpeedKey, -1).toInt());
    setRating(settings.value(kRateKey, QStringLiteral("notset")).toString());
    setPublicLog(settings.value(kPublicLogKey, false).toBool());
    settings.endGroup();

    if (!QDir(_logPath).exists() && !QDir().mkpath(_logPath)) {
        qCWarning(MAVLinkLogManagerLog) << "Could not create MAVLink log download path:" << _logPath;
        // Without a directory nothing can be written: startLogging tests this flag, and returning
        // here also leaves the list empty and the vehicle's signals unconnected.
        _loggingDisabled = true;
        return;
    }

    const QFileInfoList files = QDir(_logPath).entryInfoList({QStringLiteral("*") + kLogExtension}, QDir::Files);
    for (const QFileInfo &file : files) {
        _insertNewLog(new MAVLinkLogFiles(this, file.absoluteFilePath()));
    }

    if (_vehicle && _vehicle->px4Firmware()) {
        _loggingDenied = false;
        (void) connect(_vehicle, &Vehicle::armedChanged, this, &MAVLinkLogManager::_armedChanged);
        (void) connect(_vehicle, &Vehicle::mavlinkLogData, this, &MAVLinkLogManager::_mavlinkLogData);
        (void) connect(_vehicle, &Vehicle::mavCommandResult, this, &MAVLinkLogManager::_mavCommandResult);
        emit canStartLogChanged();
    }
}

MAVLinkLogManager::~MAVLinkLogManager()
{
    // A log still being written is closed with its last complete message.
    _dropProcessor();
    // Has to follow _dropProcessor, which still changes the record of the open log.
    _logFiles->clearAndDeleteContents();
    qCDebug(MAVLinkLogManagerLog) << "MAVLink log manager destroyed";
}

// Each call opens its own QSettings, so it works while the constructor has a group open on another
// one. The group needs no closing, since it ends with the local object.
void MAVLinkLogManager::_writeSetting(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.beginGroup(kGroup);
    settings.setValue(key, value);
}

void MAVLinkLogManager::setEmailAddress(const QString &email)
{
    if (email != _emailAddress) {
        _emailAddress = email;
        _writeSetting(kEmailKey, email);
        emit emailAddressChanged();
    }
}

void MAVLinkLogManager::setDescription(const QString &description)
{
    if (description != _description) {
        _description = description;
        _writeSetting(kDescriptionKey, description);
        emit descriptionChanged();
    }
}

// An empty text means the default address, so clearing the field brings the default back rather
// than leaving uploads without a target.
void MAVLinkLogManager::setUploadURL(const QString &url)
{
    const QString value = url.isEmpty() ? QString::fromLatin1(kDefaultUploadURL) : url;
    if (value != _uploadURL) {
        _uploadURL = value;
        _writeSetting(kLogURLKey, value);
        emit uploadURLChanged();
    }
}

// Feedback is held in memory only; the other texts are saved, but this one is gone when the
// manager is.
void MAVLinkLogManager::setFeedback(const QString &feedback)
{
    if (feedback != _feedback) {
        _feedback = feedback;
        emit feedbackChanged();
    }
}

void MAVLinkLogManager::setVideoURL(const QString &url)
{
    if (url != _videoURL) {
        _videoURL = url;
        _writeSetting(kVideoURLKey, url);
        emit videoURLChanged();
    }
}

void MAVLinkLogManager::setEnableAutoUpload(bool enable)
{
    if (enable != _enableAutoUpload) {
        _enableAutoUpload = enable;
        _writeSetting(kEnableAutoUploadKey, enable);
        emit enableAutoUploadChanged();
    }
}

void MAVLinkLogManager::setEnableAutoStart(bool enable)
{
    if (enable != _enableAutoStart) {
        _enableAutoStart = enable;
        _writeSetting(kEnableAutoStartKey, enable);
        emit enableAutoStartChanged();
    }
}

void MAVLinkLogManager::setDeleteAfterUpload(bool enable)
{
    if (enable != _deleteAfterUpload) {
        _deleteAfterUpload = enable;
        _writeSetting(kEnableDeletetKey, enable);
        emit deleteAfterUploadChanged();
    }
}

void MAVLinkLogManager::setPublicLog(bool publicLog)
{
    if (publicLog != _publicLog) {
        _publicLog = publicLog;
        _writeSetting(kPublicLogKey, publicLog);
        emit publicLogChanged();
    }
}

void MAVLinkLogManager::setWindSpeed(int speed)
{
    if (speed != _windSpeed) {
        _windSpeed = speed;
        _writeSetting(kWindSpeedKey, speed);
        emit windSpeedChanged();
    }
}

void MAVLinkLogManager::setRating(const QString &rating)
{
    if (rating != _rating) {
        _rating = rating;
        _writeSetting(kRateKey, rating);
        emit ratingChanged();
    }
}

// For flight.ulg the marker is flight.uploaded in the same directory. The record's constructor
// looks for this file and _uploadFinished creates it, so both must get the name from here.
QString MAVLinkLogManager::uploadMarkerPath(const QString &logFilePath)
{
    QString marker = logFilePath;
    return marker.replace(kLogExtension, kUploadedExtension);
}

// Turns the user's text into an address, or returns an invalid URL and fills in problem, which
// must not be null and is left alone on success. Text without a scheme is taken as https. Plain
// http is accepted only for this machine itself, so that a log and the user's email do not cross a
// network unencrypted.
QUrl MAVLinkLogManager::uploadTarget(const QString &text, QString *problem)
{
    QString address = text.trimmed();
    if (!address.contains(QStringLiteral("://"))) {
        address.prepend(QStringLiteral("https://"));
    }
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) {
        *problem = QStringLiteral("Upload URL is not valid: %1").arg(text);
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return url;
    }
    // QHostAddress parses numbers and does not look up names, so localhost is compared as text and
    // numeric loopback addresses are left to isLoopback.
    const QHostAddress host(url.host());
    const bool loopback = url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback();
    if (scheme == QLatin1String("http") && loopback) {
        return url;
    }
    *problem = QStringLiteral("Log upload refused, the address must use https: %1").arg(url.toDisplayString());
    return {};
}

QString MAVLinkLogManager::_makeFilename(const QString &baseName) const
{
    return QDir(_logPath).filePath(baseName + kLogExtension);
}

// Keeps the list sorted: the new record goes before the first one with a greater name, or to the
// end. Names made by _createNewLog begin with the vehicle id in three digits and then the time
// from the year down, so one vehicle's logs stand oldest first.
void MAVLinkLogManager::_insertNewLog(MAVLinkLogFiles *newLog)
{
    for (int i = 0; i < _logFiles->count(); ++i) {
        const auto *existing = qobject_cast<const MAVLinkLogFiles *>(_logFiles->objectAt(i));
        if (existing && existing->name() > newLog->name()) {
            _logFiles->insert(i, newLog);
            return;
        }
    }
    _logFiles->append(newLog);
}

int MAVLinkLogManager::_getFirstSelected() const
{
    for (int i = 0; i < _logFiles->count(); ++i) {
        const auto *log = qobject_cast<const MAVLinkLogFiles *>(_logFiles->objectAt(i));
        if (!log) {
            qCWarning(MAVLinkLogManagerLog) << "Internal error";
            continue;
        }
        if (log->selected()) {
            return i;
        }
    }
    return -1;
}

// Searches from the start each time, because a removal shifts the later indexes. The loop ends
// because _deleteLog takes the record out of the list even if the file could not be deleted.
void MAVLinkLogManager::deleteLog()
{
    for (int index = _getFirstSelected(); index >= 0; index = _getFirstSelected()) {
        _deleteLog(qobject_cast<MAVLinkLogFiles *>(_logFiles->objectAt(index)));
    }
}

void MAVLinkLogManager::_deleteLog(MAVLinkLogFiles *log)
{
    const QString filePath = _makeFilename(log->name());
    if (!QFile::remove(filePath)) {
        qCWarning(MAVLinkLogManagerLog) << "Could not delete MAVLink log file:" << filePath;
    }
    const QString marker = uploadMarkerPath(filePath);
    if (QFile::exists(marker)) {
        (void) QFile::remove(marker);
    }
    (void) _logFiles->removeAt(_logFiles->indexOf(log));
    // Deleted only after it has left the list, so that views do not meet a dead pointer. Callers
    // must not use the record after this.
    delete log;
    emit logFilesChanged();
}

// Starts at most one upload and returns. A record's mark is cleared as it is taken up, so a
// failing file is not tried again. With A, B and C selected and A already uploaded, the first call
// unmarks A and sends B, the second clears B's uploading state and sends C, and the third finds
// nothing and reports the end through uploadingChanged.
void MAVLinkLogManager::uploadLog()
{
    if (_currentLogfile) {
        _currentLogfile->setUploading(false);
    }
    for (int i = 0; i < _logFiles->count(); ++i) {
        auto *log = qobject_cast<MAVLinkLogFiles *>(_logFiles->objectAt(i));
        if (!log) {
            qCWarning(MAVLinkLogManagerLog) << "Internal error";
            continue;
        }
        if (!log->selected()) {
            continue;
        }
        log->setSelected(false);
        if (log->uploaded() || _emailAddress.isEmpty() || _uploadURL.isEmpty()) {
            continue;
        }
        _currentLogfile = log;
        log->setUploading(true);
        log->setProgress(0.0);
        if (_sendLog(_makeFilename(log->name()))) {
            emit uploadingChanged();
            return;
        }
        // A file that cannot be sent fails alone; the next selected one goes on.
        log->setUploading(false);
        _currentLogfile = nullptr;
        emit failed();
    }
    _currentLogfile = nullptr;
    emit uploadingChanged();
}

bool MAVLinkLogManager::_sendLog(const QString &logFile)
{
    QString description = _description;
    if (description.isEmpty()) {
        qCWarning(MAVLinkLogManagerLog) << "Log description missing. Using defaults.";
        description = QString::fromLatin1(kDefaultDescription);
    }
    if (_emailAddress.isEmpty()) {
        qCWarning(MAVLinkLogManagerLog) << "User email missing.";
        return false;
    }
    if (_uploadURL.isEmpty()) {
        qCWarning(MAVLinkLogManagerLog) << "Upload URL missing.";
        return false;
    }
    QString problem;
    const QUrl url = uploadTarget(_uploadURL, &problem);
    if (!url.isValid()) {
        qCWarning(MAVLinkLogManagerLog) << problem;
        return false;
    }
    if (!QFileInfo::exists(logFile)) {
        qCWarning(MAVLinkLogManagerLog) << "Log file missing:" << logFile;
        return false;
    }
    auto *file = new QFile(logFile);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        qCWarning(MAVLinkLogManagerLog) << "Could not open log file:" << logFile;
        return false;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The network layer reads the file after this function has returned, so it must live on. The
    // file belongs to the multipart and the multipart to the reply, so all three go when
    // _uploadFinished has the reply deleted.
    file->setParent(multiPart);
    const auto addText = [multiPart](const char *name, const QString &value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
        part.setBody(value.toUtf8());
        multiPart->append(part);
    };
    addText("email", _emailAddress);
    addText("description", description);
    addText("source", QStringLiteral("Orbisk"));
    addText("version", QCoreApplication::applicationVersion());
    addText("type", QStringLiteral("flightreport"));
    addText("windSpeed", QString::number(_windSpeed));
    addText("rating", _rating);
    addText("public", _publicLog ? QStringLiteral("true") : QStringLiteral("false"));
    addText("feedback", _feedback.isEmpty() ? QStringLiteral("None Given") : _feedback);
    addText("videoUrl", _videoURL.isEmpty() ? QStringLiteral("None") : _videoURL);

    const QFileInfo fileInfo(logFile);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"filearg\"; filename=\"%1\"").arg(fileInfo.fileName()));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    QNetworkRequest request(url);
    // Redirects are followed, but not from https to http, so an upload that began encrypted stays
    // encrypted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = _networkManager->post(request, multiPart);
    multiPart->setParent(reply);
    (void) connect(this, &MAVLinkLogManager::abortUpload, reply, &QNetworkReply::abort);
    (void) connect(reply, &QNetworkReply::finished, this, &MAVLinkLogManager::_uploadFinished);
    (void) connect(reply, &QNetworkReply::uploadProgress, this, &MAVLinkLogManager::_uploadProgress);
    qCDebug(MAVLinkLogManagerLog) << "Log" << fileInfo.completeBaseName() << "Uploading." << fileInfo.size() << "bytes.";
    return true;
}

bool MAVLinkLogManager::_processUploadResponse(int httpCode, const QByteArray &data)
{
    qCDebug(MAVLinkLogManagerLog) << "Uploaded response:" << data;
    emit readyRead(data);
    // Other 2xx codes count as failures too, and the log then gets no upload mark.
    return httpCode == 200;
}

void MAVLinkLogManager::_dataAvailable()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender())) {
        qCDebug(MAVLinkLogManagerLog) << "Uploaded response data:" << reply->peek(reply->bytesAvailable());
    }
}

void MAVLinkLogManager::_uploadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        return;
    }
    // When no HTTP answer was received, as after a failed connection, the attribute is empty and
    // toInt gives 0, which counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (_processUploadResponse(status, body)) {
        qCDebug(MAVLinkLogManagerLog) << "Log uploaded.";
        emit succeed();
        if (_currentLogfile) {
            if (_deleteAfterUpload) {
                _deleteLog(_currentLogfile);
                // _deleteLog has freed the record, and uploadLog below would otherwise still call
                // setUploading on it.
                _currentLogfile = nullptr;
            } else {
                _currentLogfile->setUploaded(true);
                // Opening for writing is enough to create the empty file; its presence is what the
                // record's constructor tests on the next start.
                QFile marker(uploadMarkerPath(_makeFilename(_currentLogfile->name())));
                if (!marker.open(QIODevice::WriteOnly)) {
                    qCWarning(MAVLinkLogManagerLog) << "Could not write upload marker:" << marker.fileName();
                }
            }
        }
    } else {
        qCWarning(MAVLinkLogManagerLog) << QStringLiteral("Log Upload Error: %1 status: %2").arg(reply->errorString()).arg(status);
        emit failed();
    }
    reply->deleteLater();
    uploadLog();
}

void MAVLinkLogManager::_uploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // A total of 0 would divide by zero. With 512 of 2048 bytes sent the progress is 0.25.
    if (bytesTotal != 0 && _currentLogfile) {
        _currentLogfile->setProgress(double(bytesSent) / double(bytesTotal));
    }
}

// The other marks are cleared before the abort, because an aborted reply still emits finished and
// _uploadFinished would then start the next selected log.
void MAVLinkLogManager::cancelUpload()
{
    for (int i = 0; i < _logFiles->count(); ++i) {
        auto *log = qobject_cast<MAVLinkLogFiles *>(_logFiles->objectAt(i));
        if (!log) {
            qCWarning(MAVLinkLogManagerLog) << "Internal error";
            continue;
        }
        if (log != _currentLogfile) {
            log->setSelected(false);
        }
    }
    if (_currentLogfile) {
        emit abortUpload();
    }
}

void MAVLinkLogManager::startLogging()
{
    AppSettings *appSettings = SettingsManager::instance()->appSettings();
    if (!appSettings || appSettings->disableAllPersistence()->rawValue().toBool()) {
        return;
    }
    if (!_vehicle || !_vehicle->px4Firmware() || _loggingDenied || _loggingDisabled) {
        return;
    }
    // The file comes before the command, so the first data has somewhere to go. If it cannot be
    // created, the vehicle is not asked to send at all.
    if (!_createNewLog()) {
        return;
    }
    _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_LOGGING_START, false);
    // Set without waiting for the vehicle's answer; _mavCommandResult takes it back if the start
    // is refused.
    _logRunning = true;
    emit logRunningChanged();
}

void MAVLinkLogManager::stopLogging()
{
    if (_vehicle && _vehicle->px4Firmware()) {
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_LOGGING_STOP, false);
    }
    if (_logProcessor) {
        // Closed before the record can be queued, so that an upload reads the finished file.
        _logProcessor->close();
        if (MAVLinkLogFiles *record = _logProcessor->record()) {
            record->setWriting(false);
            if (_enableAutoUpload) {
                record->setSelected(true);
                // With an upload under way the mark alone is enough: _uploadFinished calls
                // uploadLog, which finds it.
                if (!uploading()) {
                    uploadLog();
                }
            }
        }
    }
    _logProcessor.reset();
    _logRunning = false;
    emit logRunningChanged();
}

// Ends the open file but keeps it and its record. Unlike stopLogging it sends no command, queues
// no upload and leaves _logRunning to the caller.
void MAVLinkLogManager::_dropProcessor()
{
    if (!_logProcessor) {
        return;
    }
    _logProcessor->close();
    // An abandoned file is no longer being written: the page may offer it again.
    if (MAVLinkLogFiles *record = _logProcessor->record()) {
        record->setWriting(false);
    }
    _logProcessor.reset();
}

bool MAVLinkLogManager::_createNewLog()
{
    _dropProcessor();
    // Held locally until the file exists. On failure it goes away with this scope and
    // _logProcessor stays empty, which makes _mavlinkLogData ignore what arrives.
    auto processor = std::make_unique<MAVLinkLogProcessor>();
    // Vehicle 7 gives a name that starts with 007- and goes on with the local time down to the
    // millisecond, so two starts within one second still get different files.
    const QString baseName = QStringLiteral("%1-%2")
                                 .arg(_vehicle->id(), 3, 10, QLatin1Char('0'))
                                 .arg(OBKClock::nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
    const QString path = _makeFilename(baseName);
    if (!processor->create(path)) {
        qCWarning(MAVLinkLogManagerLog) << "Could not create MAVLink log file:" << path;
        return false;
    }
    auto *record = new MAVLinkLogFiles(this, path, true);
    record->setWriting(true);
    processor->setRecord(record);
    _logProcessor = std::move(processor);
    _insertNewLog(record);
    emit logFilesChanged();
    return true;
}

// Works only with automatic start switched on. A log started by hand then also ends at disarming;
// with the option off, disarming does not end it.
void MAVLinkLogManager::_armedChanged(bool armed)
{
    if (!_vehicle->px4Firmware()) {
        return;
    }
    if (armed && _enableAutoStart) {
        startLogging();
    } else if (!armed && _logRunning && _enableAutoStart) {
        stopLogging();
    }
}

void MAVLinkLogManager::_mavCommandResult(int vehicleId, int component, int command, int result, int failureCode)
{
    Q_UNUSED(vehicleId);
    Q_UNUSED(component);
    if ((command != MAV_CMD_LOGGING_START && command != MAV_CMD_LOGGING_STOP) || result == kResultAccepted) {
        return;
    }
    // A copy the queue refused while the first is on its way: that one's answer decides.
    if (failureCode == VehicleTypes::DuplicateCommand) {
        qCDebug(MAVLinkLogManagerLog) << "MAVLink log command already pending:" << command;
        return;
    }
    // Nothing is left to undo: stopLogging has already closed the file and cleared _logRunning
    // without waiting for this answer.
    if (command == MAV_CMD_LOGGING_STOP) {
        qCWarning(MAVLinkLogManagerLog) << "Stop MAVLink log command failed.";
        return;
    }
    if (result == kResultDenied) {
        // A denial is remembered and makes startLogging return early, whereas other failures leave
        // it free to try again.
        _loggingDenied = true;
        emit canStartLogChanged();
        qCWarning(MAVLinkLogManagerLog) << "Start MAVLink log command denied.";
    } else {
        qCWarning(MAVLinkLogManagerLog) << "Start MAVLink log command failed:" << result;
    }
    if (_logProcessor) {
        _logProcessor->close();
        // The record is fetched before the processor holding its pointer goes, and the file is
        // closed before _deleteLog removes it.
        MAVLinkLogFiles *record = _logProcessor->record();
        _logProcessor.reset();
        if (record) {
            _deleteLog(record);
        }
    }
    _logRunning = false;
    emit logRunningChanged();
}

void MAVLinkLogManager::_mavlinkLogData(Vehicle *vehicle, uint8_t target_system, uint8_t target_component,
                                        uint16_t sequence, uint8_t first_message, const QByteArray &data, bool acked)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(target_system);
    Q_UNUSED(target_component);
    Q_UNUSED(acked);
    // Data can still arrive after a stop or a refused start, when there is no processor, and is
    // then dropped. The same happens if the file was removed from disk during the recording.
    if (!_logProcessor || !_logProcessor->file().exists() || !_logProcessor->record()) {
        qCDebug(MAVLinkLogManagerLog) << "MAVLink log data received when not expected.";
        return;
    }
    _logProcessor->clearError();
    if (!_logProcessor->processStreamData(sequence, first_message, data)) {
        qCWarning(MAVLinkLogManagerLog) << "Error writing MAVLink log file:" << _logProcessor->fileName();
        // What was written so far stays in the list. The vehicle is told to stop, as it would
        // otherwise go on sending data that is dropped above.
        _dropProcessor();
        _logRunning = false;
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_LOGGING_STOP, false);
        emit logRunningChanged();
    }
}

static void obkRegisterMAVLinkLogQmlTypes()
{
    qmlRegisterUncreatableType<MAVLinkLogManager>("OBK", 1, 0, "MAVLinkLogManager", QStringLiteral("Each vehicle makes its own"));
    qmlRegisterUncreatableType<MAVLinkLogFiles>("OBK", 1, 0, "MAVLinkLogFiles", QStringLiteral("Made by the log manager"));
}
// Runs the registration when the application object is constructed, so no start-up code has to
// call it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMAVLinkLogQmlTypes)
