/*
 * Holds the state of two activities behind one QObject that QML can bind to: recording, through
 * _logProcessor and _logRunning, and uploading, through _currentLogfile. Settings live in plain
 * members, read by inline getters and changed through setters, and each property names a change
 * signal that bindings depend on. uploading and canStartLog are computed from other members, so
 * code that changes those members has to emit the matching signal itself. The class declares no
 * lock, so its members belong to the thread the object lives in.
 */
#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

// MAVLinkLogProcessor logs under this category too and includes this header for it.
OBK_DECLARE_LOGGING_CATEGORY(MAVLinkLogManagerLog)

class MAVLinkLogFiles;
class MAVLinkLogProcessor;
class QmlObjectListModel;
class QNetworkAccessManager;
class Vehicle;

// Records a PX4 vehicle's onboard log streamed over MAVLink into ".ulg" files, lists the stored
// files and uploads the selected ones to a flight-log review service.
class MAVLinkLogManager : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    Q_PROPERTY(QString emailAddress READ emailAddress WRITE setEmailAddress NOTIFY emailAddressChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString uploadURL READ uploadURL WRITE setUploadURL NOTIFY uploadURLChanged)
    Q_PROPERTY(QString feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)
    Q_PROPERTY(QString videoURL READ videoURL WRITE setVideoURL NOTIFY videoURLChanged)
    Q_PROPERTY(bool enableAutoUpload READ enableAutoUpload WRITE setEnableAutoUpload NOTIFY enableAutoUploadChanged)
    Q_PROPERTY(bool enableAutoStart READ enableAutoStart WRITE setEnableAutoStart NOTIFY enableAutoStartChanged)
    Q_PROPERTY(bool deleteAfterUpload READ deleteAfterUpload WRITE setDeleteAfterUpload NOTIFY deleteAfterUploadChanged)
    Q_PROPERTY(bool publicLog READ publicLog WRITE setPublicLog NOTIFY publicLogChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(bool logRunning READ logRunning NOTIFY logRunningChanged)
    Q_PROPERTY(bool canStartLog READ canStartLog NOTIFY canStartLogChanged)
    Q_PROPERTY(QmlObjectListModel *logFiles READ logFiles NOTIFY logFilesChanged)
    Q_PROPERTY(int windSpeed READ windSpeed WRITE setWindSpeed NOTIFY windSpeedChanged)
    Q_PROPERTY(QString rating READ rating WRITE setRating NOTIFY ratingChanged)

public:
    explicit MAVLinkLogManager(Vehicle *vehicle, QObject *parent = nullptr);
    // Has to be defined where MAVLinkLogProcessor is a complete type, since destroying
    // _logProcessor deletes it and this header only forward-declares the class. An inline or
    // defaulted body here would not compile for includers that lack the full type.
    ~MAVLinkLogManager() override;

    QString emailAddress() const { return _emailAddress; }
    QString description() const { return _description; }
    QString uploadURL() const { return _uploadURL; }
    QString feedback() const { return _feedback; }
    QString videoURL() const { return _videoURL; }
    bool enableAutoUpload() const { return _enableAutoUpload; }
    bool enableAutoStart() const { return _enableAutoStart; }
    bool deleteAfterUpload() const { return _deleteAfterUpload; }
    bool publicLog() const { return _publicLog; }
    // There is no separate flag: an upload counts as running exactly while _currentLogfile is set.
    // Setting or clearing that pointer therefore has to be followed by uploadingChanged, or
    // bindings keep the old value.
    bool uploading() const { return _currentLogfile != nullptr; }
    bool logRunning() const { return _logRunning; }
    // Reads the inverse of _loggingDenied, which starts true, so the answer is false until that
    // flag is cleared.
    bool canStartLog() const { return !_loggingDenied; }
    QmlObjectListModel *logFiles() const { return _logFiles; }
    int windSpeed() const { return _windSpeed; }
    QString rating() const { return _rating; }
    // Neither a property nor invokable, so only C++ callers can reach it.
    QString logDirectory() const { return _logPath; }

    void setEmailAddress(const QString &email);
    void setDescription(const QString &description);
    void setUploadURL(const QString &url);
    void setFeedback(const QString &feedback);
    void setVideoURL(const QString &url);
    void setEnableAutoUpload(bool enable);
    void setEnableAutoStart(bool enable);
    void setDeleteAfterUpload(bool enable);
    void setPublicLog(bool publicLog);
    void setWindSpeed(int speed);
    void setRating(const QString &rating);

    // The invokable calls return nothing, so QML follows their effect through properties such as
    // logRunning, uploading and canStartLog.
    Q_INVOKABLE void startLogging();
    Q_INVOKABLE void stopLogging();
    Q_INVOKABLE void uploadLog();
    Q_INVOKABLE void cancelUpload();
    Q_INVOKABLE void deleteLog();

    // The file whose existence marks `logFilePath` as uploaded.
    static QString uploadMarkerPath(const QString &logFilePath);
    // The address an upload goes to: a bare host name gets https; plain http is allowed only to
    // this machine, so the e-mail address and the log never cross a network in clear. Invalid
    // (with the reason in *problem) when refused.
    static QUrl uploadTarget(const QString &text, QString *problem);

    static constexpr const char *kDefaultUploadURL = "https://logs.px4.io/upload";
    static constexpr const char *kDefaultDescription = "Orbisk Session";

signals:
    void abortUpload();
    void canStartLogChanged();
    void deleteAfterUploadChanged();
    void descriptionChanged();
    void emailAddressChanged();
    void enableAutoStartChanged();
    void enableAutoUploadChanged();
    void failed();
    void feedbackChanged();
    void logFilesChanged();
    void logRunningChanged();
    void publicLogChanged();
    void ratingChanged();
    void readyRead(const QByteArray &data);
    // No property of this class names this signal, so bindings here do not react to it and a
    // listener has to connect to it explicitly.
    void selectedCountChanged();
    void succeed();
    void uploadingChanged();
    void uploadURLChanged();
    void videoURLChanged();
    void windSpeedChanged();

private slots:
    // MAVLink streams logs as LOGGING_DATA or LOGGING_DATA_ACKED, and the second form expects a
    // LOGGING_ACK with the same sequence. A packet repeated for want of an ack does no harm in the
    // file, because the processor skips sequence numbers it has already passed.
    void _mavlinkLogData(Vehicle *vehicle, uint8_t target_system, uint8_t target_component, uint16_t sequence,
                         uint8_t first_message, const QByteArray &data, bool acked);
    void _armedChanged(bool armed);
    // Five plain ints: a connection with the arguments in another order still compiles, so the
    // order has to match the signal's exactly.
    void _mavCommandResult(int vehicleId, int component, int command, int result, int failureCode);
    void _uploadFinished();
    // Has the signature of QNetworkReply::uploadProgress, where bytesTotal is -1 if the size is
    // unknown, so check that it is positive before dividing by it.
    void _uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void _dataAvailable();

private:
    QString _makeFilename(const QString &baseName) const;
    bool _createNewLog();
    void _dropProcessor();
    void _insertNewLog(MAVLinkLogFiles *newLog);
    int _getFirstSelected() const;
    void _deleteLog(MAVLinkLogFiles *log);
    bool _sendLog(const QString &logFile);
    bool _processUploadResponse(int httpCode, const QByteArray &data);
    void _writeSetting(const char *key, const QVariant &value);

    // A raw pointer: it neither keeps the vehicle alive nor turns null when the vehicle is
    // deleted.
    Vehicle *_vehicle = nullptr;
    QNetworkAccessManager *_networkManager = nullptr;
    QmlObjectListModel *_logFiles = nullptr;
    QString _logPath;
    QString _emailAddress;
    QString _description;
    QString _uploadURL;
    QString _feedback;
    QString _videoURL;
    bool _enableAutoUpload = false;
    bool _enableAutoStart = false;
    bool _deleteAfterUpload = false;
    bool _publicLog = false;
    int _windSpeed = -1;
    QString _rating;
    // canStartLog() does not look at this flag, so changing it alone leaves that property as it
    // was.
    bool _loggingDisabled = false;
    bool _loggingDenied = true;
    // Stored separately from _logProcessor, so the existence of a processor does not by itself
    // make logRunning() true; the two have to be kept in step.
    bool _logRunning = false;
    MAVLinkLogFiles *_currentLogfile = nullptr;
    // Resetting this pointer is enough to finish a recording, because the processor's destructor
    // writes the complete pending messages and closes the file. Those last writes may still call
    // setSize() on the attached record, so the record must outlive the processor or be detached
    // first with setRecord(nullptr).
    std::unique_ptr<MAVLinkLogProcessor> _logProcessor;
};
