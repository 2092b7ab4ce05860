/*
 * Lists, downloads and erases a vehicle's onboard logs, over MAVLink FTP where it is available and
 * otherwise with the log messages. refresh() picks the transport; both fill the same row model,
 * and _requestingList and _downloadingLogs tell what is under way. On the message path a timer
 * drives the retries: _processDownload() asks again for missing entries or data, and _giveUp()
 * ends the attempt when nothing useful comes. On the FTP path each completion signal starts the
 * next listing, download or delete. A change of vehicle ends all activity and drops the rows
 * before the new vehicle's signals are connected.
 */
#include "OnboardLogController.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "OnboardLogDownloadData.h"
#include "OnboardLogEntry.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/VehicleLinkManager.h"
#include "mavlink_msg_log_erase.h"
#include "mavlink_msg_log_request_data.h"
#include "mavlink_msg_log_request_end.h"
#include "mavlink_msg_log_request_list.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <limits>

OBK_LOGGING_CATEGORY(OnboardLogControllerLog, "AnalyzeView.OnboardLogController")

namespace {

constexpr uint8_t kLogRequestComponentId = MAV_COMP_ID_MISSIONPLANNER;
// Wait after a list request; once entries are coming in, the shorter kLogRetryMsecs applies.
constexpr int kLogListTimeoutMsecs = 5000;
// A silence this long after the last packet is taken as a gap, and what is missing is asked for
// again.
constexpr int kLogRetryMsecs = 500;
constexpr int kLogMaxListRetries = 3;
constexpr uint8_t kFtpComponentId = MAV_COMP_ID_AUTOPILOT1;
constexpr qint64 kFtpProgressMsecs = 500;
// Longest file name most file systems take.
constexpr qsizetype kMaxLocalNameBytes = 255;

// A name from the vehicle used as a local file name: no folder part, no control characters.
bool isUsableLocalName(const QString &name)
{
    // The length is counted in UTF-8 bytes, not characters: a letter such as é takes two. Both
    // kinds of slash are refused on every platform.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.toUtf8().size() > kMaxLocalNameBytes || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char('/'))) {
        return false;
    }
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Uses the controller's translation context, so texts from here and from its tr() are found under
// the same name.
QString logTr(const char *text)
{
    return QCoreApplication::translate("OnboardLogController", text);
}

bool hasLogDate(const OBKOnboardLogEntry *entry)
{
    return entry->received() && entry->time().toSecsSinceEpoch() > 0;
}

} // namespace

OnboardLogController::OnboardLogController(QObject *parent)
    : QObject(parent)
    , _model(new QmlObjectListModel(this))
    , _timer(new OBKTimer(this))
{
    connect(_timer, &OBKTimer::timeout, this, &OnboardLogController::_processDownload);
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &OnboardLogController::_setActiveVehicle);
        // The signal reports only later changes, so the vehicle that is already active is taken
        // over by hand.
        _setActiveVehicle(manager->activeVehicle());
    }
}

OnboardLogController::~OnboardLogController()
{
    qCDebug(OnboardLogControllerLog) << "destroyed" << this;
    _downloadData.reset();
    // The model lists the rows but does not own them, and no event loop may run after this.
    QList<QObject *> rows;
    for (int i = 0; i < _model->count(); ++i) {
        rows.append(_model->get(i));
    }
    _model->clear();
    qDeleteAll(rows);
}

// Callers use the result without a null check, so the index must be that of an existing row.
OBKOnboardLogEntry *OnboardLogController::_entry(int index) const
{
    return _model->value<OBKOnboardLogEntry *>(index);
}

// Rows not yet received are left out, since selectAll() cannot select them. With no received row
// the answer is false, so an empty list does not count as fully selected.
bool OnboardLogController::allLogsSelected() const
{
    bool any = false;
    for (int i = 0; i < _model->count(); ++i) {
        const OBKOnboardLogEntry *entry = _entry(i);
        if (entry->received()) {
            if (!entry->selected()) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

int OnboardLogController::selectedCount() const
{
    int count = 0;
    for (int i = 0; i < _model->count(); ++i) {
        count += _entry(i)->received() && _entry(i)->selected() ? 1 : 0;
    }
    return count;
}

void OnboardLogController::setSortAscending(bool ascending)
{
    if (_sortAscending != ascending) {
        _sortAscending = ascending;
        _sortEntries();
        emit sortAscendingChanged();
    }
}

void OnboardLogController::setCompressLogs(bool compress)
{
    if (_compressLogs != compress) {
        _compressLogs = compress;
        emit compressLogsChanged();
    }
}

void OnboardLogController::toggleSortByDate()
{
    _sortAscending = !_sortAscending;
    _sortEntries();
    emit sortAscendingChanged();
}

bool OnboardLogController::compressLogFile(const QString &)
{
    qCWarning(OnboardLogControllerLog) << "Log compression not yet implemented (decompression-only API)";
    return false;
}

// Ends the old vehicle's activity while _vehicle still points to it, because _setDownloadingLogs()
// and _setRequestingList() switch that vehicle's check for lost communication back on. Only then
// are the numbering and the FTP state reset and the new vehicle connected. With no new vehicle the
// controller is left idle.
void OnboardLogController::_setActiveVehicle(Vehicle *vehicle)
{
    if (vehicle == _vehicle) {
        return;
    }
    // The connections are checked too, so that leftovers are cleaned up even when _vehicle is
    // already null.
    if (_vehicle || !_vehicleConnections.isEmpty()) {
        _timer->stop();
        // Comes before the rows are deleted, because the download data points to one of them.
        _dropDownloadData(true);
        _setDownloadingLogs(false);
        _setRequestingList(false);
        _model->clearAndDeleteContents();
        for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
            disconnect(connection);
        }
        _vehicleConnections.clear();
    }
    // A later vehicle may be of another firmware: its ids start afresh.
    _logIdOffset = 0;
    _firstListedIndex = 0;
    _receivedEntries = 0;
    _ftpListFull = false;
    _setListNotice(QString());
    _ftpReset();
    // A failure of FTP counts only for the vehicle it happened with; the next one gets a new try.
    _ftpFailed = false;
    _setTransport(QStringLiteral("messages"));
    _vehicle = vehicle;
    if (vehicle) {
        _vehicleConnections.append(connect(vehicle, &Vehicle::logEntry, this, &OnboardLogController::_logEntry));
        _vehicleConnections.append(connect(vehicle, &Vehicle::logData, this, &OnboardLogController::_logData));
        if (FTPManager *ftp = vehicle->ftpManager()) {
            _vehicleConnections.append(
                connect(ftp, &FTPManager::listDirectoryComplete, this, &OnboardLogController::_ftpListDirComplete));
            _vehicleConnections.append(
                connect(ftp, &FTPManager::downloadComplete, this, &OnboardLogController::_ftpDownloadComplete));
            _vehicleConnections.append(
                connect(ftp, &FTPManager::commandProgress, this, &OnboardLogController::_ftpDownloadProgress));
            _vehicleConnections.append(
                connect(ftp, &FTPManager::deleteComplete, this, &OnboardLogController::_ftpDeleteComplete));
        }
    }
}

// Forgets the FTP work without telling the client. A late completion does no harm to the new
// state: the handlers ignore it while the walk is idle, no log is current and no erase is running.
void OnboardLogController::_ftpReset()
{
    _ftpWalk = FtpWalk::Idle;
    _ftpSubdirs.clear();
    _ftpDownloadQueue.clear();
    _ftpEraseQueue.clear();
    _ftpErasing = false;
    _ftpCurrent = nullptr;
    _ftpDownloadError = false;
}

void OnboardLogController::_setListNotice(const QString &notice)
{
    if (notice != _listNotice) {
        _listNotice = notice;
        emit listNoticeChanged();
    }
}

void OnboardLogController::_setTransport(const QString &transport)
{
    if (transport != _transport) {
        _transport = transport;
        emit transportChanged();
    }
}

// A failed listing or a download run with errors sets _ftpFailed, and later refreshes then use the
// log messages until the vehicle changes.
bool OnboardLogController::_ftpAvailable() const
{
    return _vehicle && _vehicle->ftpManager() && (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_FTP) && !_ftpFailed;
}

// Starts a new list from nothing. The counters and the id offset must be reset together with the
// model, because _logEntry() takes an empty model as the sign to set them and build the rows.
void OnboardLogController::refresh()
{
    _model->clearAndDeleteContents();
    emit selectionChanged();
    _logIdOffset = 0;
    _firstListedIndex = 0;
    _receivedEntries = 0;
    _ftpListFull = false;
    _setListNotice(QString());
    if (_ftpAvailable()) {
        _setTransport(QStringLiteral("ftp"));
        _ftpEntryCounter = 0;
        // A name MAVLink FTP defines for the log folder, whatever its real path on the vehicle.
        _ftpRoot = QStringLiteral("@MAV_LOG");
        _ftpRootFallbackTried = false;
        _ftpSubdirs.clear();
        _setRequestingList(true);
        _ftpListRoot();
        return;
    }
    _setTransport(QStringLiteral("messages"));
    // In MAVLink an end of 0xFFFF stands for the last log, so this asks for all of them.
    _requestLogList(0, 0xFFFF);
}

void OnboardLogController::_ftpListRoot()
{
    // Set before the request goes out, so that the handler takes the answer for the root's and not
    // for a stray one.
    _ftpWalk = FtpWalk::Root;
    qCDebug(OnboardLogControllerLog) << "ftp: listing root" << _ftpRoot;
    if (!_vehicle || !_vehicle->ftpManager()->listDirectory(kFtpComponentId, _ftpRoot)) {
        qCWarning(OnboardLogControllerLog) << "ftp: failed to start root listing for" << _ftpRoot;
        _ftpFallbackToMessages();
    }
}

// Moves the walk on by one step: the root first, then its subfolders one at a time, each started
// when the one before is done. A failed root may be tried once more under another path; any other
// error gives up on FTP and starts over with the log messages.
void OnboardLogController::_ftpListDirComplete(const QStringList &dirList, const QString &errorMsg)
{
    // The listing was cancelled, or it was not started from here.
    if (_ftpWalk == FtpWalk::Idle) {
        return;
    }
    if (errorMsg.isEmpty()) {
        if (_ftpWalk == FtpWalk::Root) {
            const int found = _ftpAddEntries(dirList, QString());
            for (const QString &item : dirList) {
                // A folder comes as "D" followed by its name: "Dsess001" adds "sess001", and a
                // bare "D" adds nothing.
                if (item.startsWith(QLatin1Char('D')) && item.size() > 1) {
                    _ftpSubdirs.append(item.mid(1));
                }
            }
            // Folders named by date as yyyy-MM-dd come out in date order this way.
            _ftpSubdirs.sort(Qt::CaseSensitive);
            qCDebug(OnboardLogControllerLog) << "ftp: root listing of" << _ftpRoot << "found" << found
                                             << "flat logs and" << _ftpSubdirs.size() << "subdirectories";
            _ftpWalk = FtpWalk::Subdirs;
        } else {
            // The folder being listed stays first in the queue until its answer is in, since its
            // name is needed for the paths and dates of its logs.
            const QString subdir = _ftpSubdirs.isEmpty() ? QString() : _ftpSubdirs.first();
            const int found = _ftpAddEntries(dirList, subdir);
            qCDebug(OnboardLogControllerLog) << "ftp:" << subdir << "->" << found << "logs";
            if (!_ftpSubdirs.isEmpty()) {
                _ftpSubdirs.removeFirst();
            }
        }
        _ftpListNextSubdir();
        return;
    }
    // The flag allows a single second try, so a failing fallback path cannot loop. Firmware
    // without a known log path goes straight to the log messages.
    if (_ftpWalk == FtpWalk::Root && !_ftpRootFallbackTried && _vehicle) {
        QString fallback;
        if (_vehicle->firmwareType() == MAV_AUTOPILOT_PX4) {
            fallback = QStringLiteral("/fs/microsd/log");
        } else if (_vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) {
            fallback = QStringLiteral("/APM/LOGS");
        }
        if (!fallback.isEmpty()) {
            qCDebug(OnboardLogControllerLog) << "ftp: root listing of" << _ftpRoot << "failed (" << errorMsg
                                             << "), falling back to" << fallback;
            _ftpRootFallbackTried = true;
            _ftpRoot = fallback;
            _ftpListRoot();
            return;
        }
    }
    qCWarning(OnboardLogControllerLog) << "ftp: listing error:" << errorMsg;
    _ftpFallbackToMessages();
}

// Starts the listing of the next subfolder and returns; its completion leads back here. A folder
// whose listing cannot be started is dropped and the next one tried. With none left the listing is
// finished.
void OnboardLogController::_ftpListNextSubdir()
{
    // The list has no room for more rows, so the remaining folders need not be read.
    if (_ftpListFull) {
        _ftpSubdirs.clear();
    }
    while (!_ftpSubdirs.isEmpty()) {
        const QString path = _ftpRoot + QLatin1Char('/') + _ftpSubdirs.first();
        qCDebug(OnboardLogControllerLog) << "ftp: listing subdir" << path;
        if (_vehicle && _vehicle->ftpManager()->listDirectory(kFtpComponentId, path)) {
            return;
        }
        qCWarning(OnboardLogControllerLog) << "ftp: failed to list subdir" << path;
        _ftpSubdirs.removeFirst();
    }
    qCDebug(OnboardLogControllerLog) << "ftp: listing complete, found" << _model->count() << "logs";
    _ftpListingFinished();
}

// Turns the file items of one folder into rows and returns how many were added. An item has the
// form "F", name, tab, size and, after another tab, perhaps a time in seconds. "F12_30_05.ulg",
// tab, "1048576" in a folder named by date becomes a row of 1,048,576 bytes, dated 12:30:05 UTC on
// that day. Items without a tab, with another extension or with an unreadable size are skipped.
int OnboardLogController::_ftpAddEntries(const QStringList &dirList, const QString &subdir)
{
    const QDate directoryDate = subdir.isEmpty() ? QDate() : QDate::fromString(subdir, QStringLiteral("yyyy-MM-dd"));
    QList<QObject *> added;
    for (const QString &item : dirList) {
        if (!item.startsWith(QLatin1Char('F'))) {
            continue;
        }
        const QString rest = item.mid(1);
        if (!rest.contains(QLatin1Char('\t'))) {
            continue;
        }
        const QStringList parts = rest.split(QLatin1Char('\t'));
        const QString name = parts.at(0);
        if (!name.endsWith(QLatin1String(".ulg"), Qt::CaseInsensitive)
            && !name.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) {
            continue;
        }
        bool sizeOk = false;
        const quint64 size = parts.value(1).toULongLong(&sizeOk);
        if (!sizeOk) {
            continue;
        }
        QDateTime time;
        bool timeOk = false;
        // The third part may be missing: value() then gives an empty string, which fails to parse,
        // where at() would go out of bounds.
        const qlonglong seconds = parts.value(2).toLongLong(&timeOk);
        // The time sent with the item comes first, then the folder's date with the time in the
        // file name. A file name that is no time gives midnight, and without a dated folder the
        // time stays unset.
        if (timeOk && seconds > 0) {
            time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        } else if (directoryDate.isValid()) {
            const QTime ofDay = QTime::fromString(name.left(name.lastIndexOf(QLatin1Char('.'))), QStringLiteral("HH_mm_ss"));
            time = QDateTime(directoryDate, ofDay.isValid() ? ofDay : QTime(0, 0), Qt::UTC);
        }
        // The new rows are not in the model yet, so both counts are needed for the limit.
        if (_model->count() + added.size() >= kMaxListedLogs) {
            // Later folders may hit the limit again; the notice is given once.
            if (!_ftpListFull) {
                _ftpListFull = true;
                qCWarning(OnboardLogControllerLog) << "ftp: more than" << kMaxListedLogs << "logs: the rest are not listed";
                _setListNotice(tr("The vehicle holds more than %L1 logs: the first %L1 found are listed.").arg(kMaxListedLogs));
            }
            break;
        }
        auto *entry = new OBKOnboardLogEntry(_ftpEntryCounter++, time, size, true);
        entry->setFtpPath(subdir.isEmpty() ? _ftpRoot + QLatin1Char('/') + name
                                           : _ftpRoot + QLatin1Char('/') + subdir + QLatin1Char('/') + name);
        entry->setStatus(logTr("Available"));
        connect(entry, &OBKOnboardLogEntry::selectedChanged, this, &OnboardLogController::selectionChanged);
        added.append(entry);
    }
    // Added in one call, so the model takes the whole folder as one change.
    _model->append(added);
    return static_cast<int>(added.size());
}

// Clearing the request flag also sorts the rows, see _setRequestingList().
void OnboardLogController::_ftpListingFinished()
{
    _ftpWalk = FtpWalk::Idle;
    _setRequestingList(false);
}

// Gives up on FTP for this vehicle and asks for the list again with the log messages.
void OnboardLogController::_ftpFallbackToMessages()
{
    qCDebug(OnboardLogControllerLog) << "ftp: transport failed, falling back to message based log download";
    _ftpWalk = FtpWalk::Idle;
    _ftpSubdirs.clear();
    _ftpFailed = true;
    _setTransport(QStringLiteral("messages"));
    // Rows already found over FTP must go, because _logEntry() builds its rows only when the model
    // is empty.
    _model->clearAndDeleteContents();
    emit selectionChanged();
    _requestLogList(0, 0xFFFF);
}

// Queues the selected rows that have an FTP path, in list order, and starts the first. Without a
// folder or a matching row nothing starts and the downloading flag is not set.
void OnboardLogController::_ftpDownloadToDirectory(const QString &directory)
{
    _ftpDownloadDir = directory;
    if (_ftpDownloadDir.isEmpty()) {
        return;
    }
    if (!_ftpDownloadDir.endsWith(QLatin1Char('/')) && !_ftpDownloadDir.endsWith(QDir::separator())) {
        _ftpDownloadDir += QLatin1Char('/');
    }
    _ftpDownloadQueue.clear();
    _ftpDownloadError = false;
    for (int i = 0; i < _model->count(); ++i) {
        OBKOnboardLogEntry *entry = _entry(i);
        if (entry->selected() && !entry->ftpPath().isEmpty()) {
            entry->setStatus(logTr("Waiting"));
            _ftpDownloadQueue.append(entry);
        }
    }
    if (_ftpDownloadQueue.isEmpty()) {
        qCWarning(OnboardLogControllerLog) << "ftp: no selected logs have FTP paths for download";
        return;
    }
    qCDebug(OnboardLogControllerLog) << "ftp: queued" << _ftpDownloadQueue.size() << "logs for download to"
                                     << _ftpDownloadDir;
    _setDownloadingLogs(true);
    _ftpDownloadEntry(_ftpDownloadQueue.takeFirst());
}

// Starts the transfer of one log. A log that cannot be started is marked, the error is remembered
// and the queue moves on, so one bad log does not hold up the rest.
void OnboardLogController::_ftpDownloadEntry(OBKOnboardLogEntry *entry)
{
    if (!entry || !_vehicle) {
        _ftpDownloadQueueNext();
        return;
    }
    entry->setSelected(false);
    _ftpCurrent = entry;
    _ftpLastBytes = 0;
    _ftpRate = 0;
    _ftpProgressMsecs = OBKClock::nowMsecs();
    entry->setStatus(logTr("Downloading"));
    entry->setProgress(0.0);

    // The part after the last slash: "/APM/LOGS/7.BIN" gives "7.BIN".
    QString name = entry->ftpPath().section(QLatin1Char('/'), -1);
    if (name.isEmpty()) {
        name = QStringLiteral("log_%1.ulg").arg(entry->id());
    }
    // The name comes from the vehicle: it may only name a file inside the chosen folder.
    if (!isUsableLocalName(name) || !FTPManager::isSafeLocalFileName(name)) {
        qCWarning(OnboardLogControllerLog) << "ftp: refusing the log name" << name.left(64);
        entry->setStatus(logTr("Error"));
        _ftpCurrent = nullptr;
        _ftpDownloadError = true;
        _ftpDownloadQueueNext();
        return;
    }
    // File offsets in MAVLink FTP are 32-bit: the tail of a larger log would be lost.
    if (entry->size() > std::numeric_limits<uint32_t>::max()) {
        qCWarning(OnboardLogControllerLog) << "ftp: log too large for an FTP transfer" << entry->ftpPath();
        entry->setStatus(logTr("Error"));
        _ftpCurrent = nullptr;
        _ftpDownloadError = true;
        _ftpDownloadQueueNext();
        return;
    }
    // An existing file is not overwritten: "a.ulg" becomes "a_1.ulg", then "a_2.ulg", until a name
    // is free. A name whose only dot comes first counts as having no extension, so ".bin" becomes
    // ".bin_1".
    if (QFileInfo::exists(_ftpDownloadDir + name)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 1 ? name : name.left(dot);
        const QString extension = dot < 1 ? QString() : name.mid(dot);
        for (int n = 1;; ++n) {
            const QString candidate = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(extension);
            if (!QFileInfo::exists(_ftpDownloadDir + candidate)) {
                name = candidate;
                break;
            }
        }
    }
    qCDebug(OnboardLogControllerLog) << "ftp: downloading" << entry->ftpPath() << "to" << _ftpDownloadDir + name;
    // When the transfer does not start, the queue is moved on from here instead of waiting for a
    // completion.
    if (!_vehicle->ftpManager()->download(kFtpComponentId, entry->ftpPath(), _ftpDownloadDir, name, true)) {
        qCWarning(OnboardLogControllerLog) << "ftp: failed to start download for" << entry->ftpPath();
        entry->setStatus(logTr("Error"));
        _ftpCurrent = nullptr;
        _ftpDownloadError = true;
        _ftpDownloadQueueNext();
    }
}

// Turns the fraction done into bytes and a smoothed rate for the current row. Calls that come
// sooner than kFtpProgressMsecs after the last update are dropped, so the row is not rewritten for
// every packet.
void OnboardLogController::_ftpDownloadProgress(float value)
{
    if (!_ftpCurrent) {
        return;
    }
    const qint64 elapsed = OBKClock::nowMsecs() - _ftpProgressMsecs;
    if (elapsed < kFtpProgressMsecs) {
        return;
    }
    const auto bytes = static_cast<quint64>(double(_ftpCurrent->size()) * double(std::clamp(value, 0.0F, 1.0F)));
    // When progress falls back, counting starts again from the lower number; the unsigned
    // subtraction below would otherwise wrap to a huge rate.
    if (bytes < _ftpLastBytes) {
        _ftpLastBytes = bytes;
        return;
    }
    const double seconds = double(elapsed) / 1000.0;
    const double rate = seconds > 0 ? double(bytes - _ftpLastBytes) / seconds : 0.0;
    // Each new rate counts for 5 percent, which keeps the display steady but lets it climb slowly:
    // at a constant 100,000 bytes per second it shows 5,000, then 9,750.
    _ftpRate = _ftpRate * 0.95 + rate * 0.05;
    _ftpLastBytes = bytes;
    _ftpProgressMsecs = OBKClock::nowMsecs();
    _ftpCurrent->setStatus(QStringLiteral("%1 (%2/s)").arg(formatByteSize(bytes), formatByteSize(quint64(_ftpRate))));
    _ftpCurrent->setProgress(double(std::clamp(value, 0.0F, 1.0F)));
}

void OnboardLogController::_ftpDownloadComplete(const QString &file, const QString &errorMsg)
{
    // No current log means the transfer was cancelled or started elsewhere; cancel() relies on
    // this.
    if (!_ftpCurrent) {
        return;
    }
    if (errorMsg.isEmpty()) {
        _ftpCurrent->setStatus(logTr("Downloaded"));
        _ftpCurrent->setProgress(1.0);
        qCDebug(OnboardLogControllerLog) << "ftp: download complete" << file;
    } else {
        _ftpCurrent->setStatus(logTr("Error"));
        _ftpDownloadError = true;
        qCWarning(OnboardLogControllerLog) << "ftp: download error:" << errorMsg;
    }
    // Cleared before the queue moves on, because starting the next log sets it again.
    _ftpCurrent = nullptr;
    _ftpDownloadQueueNext();
}

// Starts the next waiting log, or ends the run when the queue is empty.
void OnboardLogController::_ftpDownloadQueueNext()
{
    while (!_ftpDownloadQueue.isEmpty()) {
        OBKOnboardLogEntry *next = _ftpDownloadQueue.takeFirst();
        if (next) {
            _ftpDownloadEntry(next);
            return;
        }
    }
    // Looked at only when the queue is empty, so one failed log does not keep the others from
    // using FTP.
    if (_ftpDownloadError) {
        qCDebug(OnboardLogControllerLog) << "ftp: download errors occurred, using message based transport for subsequent refreshes";
        _ftpFailed = true;
    }
    _setDownloadingLogs(false);
}

// Deletes the queued logs one at a time: it returns once a delete has started, and
// _ftpDeleteComplete() calls it again. A delete that cannot be started marks its row and the next
// is tried. When none is left, the list is read again so that it shows what the vehicle still
// holds.
void OnboardLogController::_ftpDeleteNext()
{
    while (!_ftpEraseQueue.isEmpty()) {
        OBKOnboardLogEntry *entry = _ftpEraseQueue.takeFirst();
        if (!entry) {
            continue;
        }
        entry->setSelected(false);
        entry->setStatus(logTr("Erasing"));
        qCDebug(OnboardLogControllerLog) << "ftp: deleting" << entry->ftpPath();
        if (_vehicle && _vehicle->ftpManager()->deleteFile(kFtpComponentId, entry->ftpPath())) {
            return;
        }
        qCWarning(OnboardLogControllerLog) << "ftp: failed to start delete for" << entry->ftpPath();
        entry->setStatus(logTr("Error"));
    }
    _ftpErasing = false;
    _setDownloadingLogs(false);
    refresh();
}

// A failed delete is only logged and the queue goes on; the refresh at the end lists again what
// was not removed.
void OnboardLogController::_ftpDeleteComplete(const QString &file, const QString &errorMsg)
{
    if (!_ftpErasing) {
        return;
    }
    if (!errorMsg.isEmpty()) {
        qCWarning(OnboardLogControllerLog) << "ftp: delete error:" << file << errorMsg;
    }
    _ftpDeleteNext();
}

// Builds one of the four log requests and sends it on the vehicle's primary link. For Data, start
// carries the log id and end is not used; Erase and End use none of the numbers. True means the
// message was handed over for sending, not that the vehicle has answered.
bool OnboardLogController::_send(Request request, uint16_t start, uint16_t end, uint32_t ofs, uint32_t count)
{
    if (!_vehicle) {
        qCWarning(OnboardLogControllerLog) << "Vehicle Unavailable";
        return false;
    }
    // Holding the shared pointer keeps the link alive until the message is sent.
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        qCWarning(OnboardLogControllerLog) << "Link Unavailable";
        return false;
    }
    const auto system = uint8_t(MAVLinkProtocol::getSystemId());
    // MAVLink counts sequence numbers per channel, so the message must be packed for the channel
    // of the link that sends it.
    const uint8_t channel = link->mavlinkChannel();
    const auto targetSystem = uint8_t(_vehicle->id());
    const auto targetComponent = uint8_t(_vehicle->defaultComponentId());
    mavlink_message_t message{};
    switch (request) {
    case Request::List:
        mavlink_msg_log_request_list_pack_chan(system, kLogRequestComponentId, channel, &message, targetSystem,
                                               targetComponent, start, end);
        break;
    case Request::Data:
        mavlink_msg_log_request_data_pack_chan(system, kLogRequestComponentId, channel, &message, targetSystem,
                                               targetComponent, start, ofs, count);
        break;
    case Request::Erase:
        mavlink_msg_log_erase_pack_chan(system, kLogRequestComponentId, channel, &message, targetSystem, targetComponent);
        break;
    case Request::End:
        mavlink_msg_log_request_end_pack_chan(system, kLogRequestComponentId, channel, &message, targetSystem,
                                              targetComponent);
        break;
    }
    if (!_vehicle->sendMessageOnLinkThreadSafe(link.get(), message)) {
        qCWarning(OnboardLogControllerLog) << "Failed to send";
        return false;
    }
    return true;
}

// Asks for the entries from start to end, both included and numbered as the vehicle does, and
// starts the long wait.
void OnboardLogController::_requestLogList(uint32_t start, uint32_t end)
{
    if (!_send(Request::List, uint16_t(start), uint16_t(end))) {
        return;
    }
    qCDebug(OnboardLogControllerLog) << "Request onboard log entry list (" << start << "through" << end << ")";
    // Only a new listing clears the retry count. Were it cleared on a repeat,
    // _findMissingEntries() would never reach its limit.
    if (!_requestingList) {
        _heardUseful();
    }
    _setRequestingList(true);
    _timer->start(kLogListTimeoutMsecs);
}

// Puts back both measures for giving up: the number of tries and the time since something useful
// came.
void OnboardLogController::_heardUseful()
{
    _retries = 0;
    _lastUsefulMsecs = OBKClock::nowMsecs();
}

// The first answer tells how many logs there are, and a placeholder row is built for each one to
// be listed; this and later answers fill the rows by log id, so they may come in any order or
// twice. The listing ends when every row has been filled.
void OnboardLogController::_logEntry(uint32_t time_utc, uint32_t size, uint16_t id, uint16_t num_logs, uint16_t)
{
    // An FTP listing is not mixed with entries another station asked the vehicle for.
    if (!_requestingList || _transport != QLatin1String("messages")) {
        return;
    }
    // The vehicle has no logs, so there is nothing to wait for.
    if (num_logs == 0) {
        _timer->stop();
        _setRequestingList(false);
        return;
    }
    const bool ardupilot = _vehicle && _vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA;
    if (_model->count() == 0) {
        if (ardupilot) {
            // ArduPilot numbers its logs from 1: id 1 belongs to index 0. The offset is taken off
            // incoming ids and added to outgoing ones.
            _logIdOffset = 1;
        }
        // The newest logs have the highest numbers.
        const int listed = std::min<int>(num_logs, kMaxListedLogs);
        // Were the limit 1,000, a vehicle with 1,200 logs would get a first index of 200, and its
        // log number 200 would be row 0.
        _firstListedIndex = num_logs - listed;
        _receivedEntries = 0;
        QList<QObject *> entries;
        entries.reserve(listed);
        for (int i = 0; i < listed; ++i) {
            // Rows carry the zero-based number without the vehicle's offset.
            auto *entry = new OBKOnboardLogEntry(uint(_firstListedIndex + i), QDateTime(), 0, false);
            connect(entry, &OBKOnboardLogEntry::selectedChanged, this, &OnboardLogController::selectionChanged);
            entries.append(entry);
        }
        _model->append(entries);
        if (listed < num_logs) {
            qCWarning(OnboardLogControllerLog) << "The vehicle reports" << num_logs << "logs: listing the newest" << listed;
            _setListNotice(tr("The vehicle reports %L1 logs: the newest %L2 are listed.").arg(num_logs).arg(listed));
            // Asked for those alone: the vehicle need not go through the rest first.
            _requestLogList(uint32_t(_firstListedIndex + _logIdOffset), uint32_t(num_logs - 1 + _logIdOffset));
        }
    }
    // ArduPilot answers a log it cannot describe with size 0: not useful, so it resets no retry.
    if (size != 0 || !ardupilot) {
        // The 16-bit cast makes id 0 with an offset of 1 into 65535, far past the list, instead of
        // -1, which would pass for an older log. A negative index then means a log below the first
        // one listed.
        const int index = int(uint16_t(id - _logIdOffset)) - _firstListedIndex;
        if (index >= 0 && index < _model->count()) {
            OBKOnboardLogEntry *entry = _entry(index);
            // Counted on first receipt only; a repeated entry must not end the listing before all
            // rows are filled.
            if (!entry->received()) {
                ++_receivedEntries;
            }
            entry->setSize(size);
            entry->setTime(QDateTime::fromSecsSinceEpoch(time_utc));
            entry->setReceived(true);
            entry->setStatus(logTr("Available"));
            _heardUseful();
        } else if (index >= 0) {
            qCWarning(OnboardLogControllerLog) << "Received onboard log entry for out-of-bound index:" << index;
        } else {
            // An older log than those listed: the vehicle is on its way to them.
            _heardUseful();
        }
    }
    // Counted as they come: looking at every row for each entry made a long list quadratic.
    if (_receivedEntries < _model->count()) {
        // Restarted with each entry while rows are missing, so it fires only after a pause in the
        // stream.
        _timer->start(kLogRetryMsecs);
        return;
    }
    _timer->stop();
    _setRequestingList(false);
}

// Timer tick: listing comes before downloading, and with neither under way it does nothing.
void OnboardLogController::_processDownload()
{
    if (_requestingList) {
        _findMissingEntries();
    } else if (_downloadingLogs) {
        _requestMissingData();
    }
}

// Ends a listing or download that has gone quiet. A listing marks every row that never arrived and
// keeps the others; a download marks its one row, removes the partial file and deselects the rest,
// so no further log is started.
void OnboardLogController::_giveUp()
{
    _timer->stop();
    for (int i = 0; i < _model->count(); ++i) {
        OBKOnboardLogEntry *entry = _entry(i);
        // Depends on _requestingList and the download data, so the rows are marked before either
        // is cleared.
        if (_requestingList ? !entry->received() : (_downloadData && entry == _downloadData->entry)) {
            entry->setStatus(logTr("Error"));
        }
    }
    if (_requestingList) {
        qCWarning(OnboardLogControllerLog) << "Too many errors retreiving log list. Giving up.";
        _setRequestingList(false);
        return;
    }
    qCWarning(OnboardLogControllerLog) << "No log data from the vehicle. Giving up.";
    _dropDownloadData(true);
    _clearSelection(false);
    _setDownloadingLogs(false);
}

// Asks again for the first unbroken run of missing rows. With rows 0, 1 and 4 received out of six,
// start is 2 and end is 3; row 5 waits for a later pass.
void OnboardLogController::_findMissingEntries()
{
    // No row means that no answer came at all; the listing ends with an empty list.
    if (_model->count() == 0) {
        _timer->stop();
        _setRequestingList(false);
        return;
    }
    int start = -1;
    int end = -1;
    for (int i = 0; i < _model->count(); ++i) {
        if (!_entry(i)->received()) {
            if (start < 0) {
                start = i;
            }
            end = i;
        } else if (start >= 0) {
            // A received row after the gap ends it, so logs that are already here are not asked
            // for twice.
            break;
        }
    }
    if (start < 0) {
        _timer->stop();
        _setRequestingList(false);
        return;
    }
    // Both limits must hold. Three repeats without anything useful between them are allowed; the
    // next tick gives up.
    if (_retries++ < kLogMaxListRetries && OBKClock::nowMsecs() - _lastUsefulMsecs < kGiveUpMsecs) {
        _requestLogList(uint32_t(_firstListedIndex + start + _logIdOffset), uint32_t(_firstListedIndex + end + _logIdOffset));
        return;
    }
    _giveUp();
}

// Ends a listing or earlier message download and starts on the selected rows. An empty path means
// the log folder from the settings, and if that is empty too, nothing starts. The transport that
// made the list also fetches its logs, since only rows listed over FTP have a path for it.
void OnboardLogController::download(const QString &path)
{
    QString directory = path;
    if (directory.isEmpty()) {
        SettingsManager *settings = SettingsManager::instance();
        directory = settings && settings->appSettings() ? settings->appSettings()->logSavePath() : QString();
    }
    _timer->stop();
    _setRequestingList(false);
    _dropDownloadData(false);
    _downloadPath = directory;
    if (_downloadPath.isEmpty()) {
        return;
    }
    if (!_downloadPath.endsWith(QDir::separator()) && !_downloadPath.endsWith(QLatin1Char('/'))) {
        _downloadPath += QDir::separator();
    }
    if (_transport == QLatin1String("ftp")) {
        _ftpDownloadToDirectory(_downloadPath);
        return;
    }
    if (OBKOnboardLogEntry *first = _nextSelectedEntry()) {
        first->setStatus(logTr("Waiting"));
    }
    _setDownloadingLogs(true);
    _heardUseful();
    _downloadNextSelected();
}

// Works through the selected rows until one needs data, asks for its first chunk and returns;
// _logData() and the timer carry it from there. _prepareLogDownload() returns false when no row is
// left and also when a file cannot be made, and either one ends the run and clears the selection.
void OnboardLogController::_downloadNextSelected()
{
    _timer->stop();
    while (_prepareLogDownload()) {
        // Nothing to ask for in an empty log: it is done once its file exists.
        if (_downloadData->entry->size() == 0) {
            _downloadData->entry->setStatus(logTr("Downloaded"));
            _downloadData->entry->setProgress(1.0);
            continue;
        }
        _heardUseful();
        _requestLogData(uint16_t(_downloadData->ID), 0, _downloadData->numBins() * OnboardLogDownloadData::kBinSize, 0);
        _timer->start(kLogRetryMsecs);
        return;
    }
    _dropDownloadData(false);
    _clearSelection(false);
    _setDownloadingLogs(false);
}

// Takes the first selected row and makes everything its transfer needs: a free file name, a file
// of the full length and an empty map of received bins.
bool OnboardLogController::_prepareLogDownload()
{
    _downloadData.reset();
    OBKOnboardLogEntry *entry = _nextSelectedEntry();
    if (!entry) {
        return false;
    }
    // Deselected before anything can fail, so that the next call moves on to another row.
    entry->setSelected(false);
    emit selectionChanged();

    const QDateTime time = entry->time().toLocalTime();
    // A clock that was never set gives times near 1970, which would make a misleading file name.
    const QString date = !time.isValid() || time.date().year() < 2010 ? QStringLiteral("UnknownDate")
                                                                      : time.toString(QStringLiteral("yyyy-M-d-hh-mm-ss"));
    auto data = std::make_unique<OnboardLogDownloadData>(entry);
    QString extension = QStringLiteral(".bin");
    // PX4 writes .px4log when SYS_LOGGER exists and is 0, and .ulg otherwise; any other firmware
    // gets .bin.
    if (_vehicle && _vehicle->firmwareType() == MAV_AUTOPILOT_PX4) {
        ParameterManager *parameters = _vehicle->parameterManager();
        const QString logger = QStringLiteral("SYS_LOGGER");
        const bool px4log = parameters && parameters->parameterExists(-1, logger)
                            && parameters->getParameter(-1, logger)->rawValue().toInt() == 0;
        extension = px4log ? QStringLiteral(".px4log") : QStringLiteral(".ulg");
    }
    data->fileName = QStringLiteral("log_%1_%2%3").arg(entry->id()).arg(date, extension);
    if (QFile::exists(_downloadPath + data->fileName)) {
        // The name has a single dot, before the extension, so the split gives two parts:
        // "log_3_UnknownDate.ulg" becomes "log_3_UnknownDate_1.ulg".
        const QStringList parts = data->fileName.split(QLatin1Char('.'));
        for (int n = 1;; ++n) {
            const QString candidate = QStringLiteral("%1_%2.%3").arg(parts.value(0)).arg(n).arg(parts.value(1));
            if (!QFile::exists(_downloadPath + candidate)) {
                data->fileName = candidate;
                break;
            }
        }
    }
    data->file.setFileName(_downloadPath + data->fileName);
    bool ok = data->file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!ok) {
        qCWarning(OnboardLogControllerLog) << "Failed to create log file:" << data->fileName;
    } else if (!(ok = data->file.resize(entry->size()))) {
        qCWarning(OnboardLogControllerLog) << "Failed to allocate space for log file:" << data->fileName;
    }
    // Removes what was created, so a failed start leaves no file behind.
    if (!ok) {
        data->file.close();
        if (data->file.exists()) {
            data->file.remove();
        }
        entry->setStatus(logTr("Error"));
        return false;
    }
    data->bins = QBitArray(static_cast<qsizetype>(data->numBins()), false);
    data->rateStartMsecs = OBKClock::nowMsecs();
    entry->setProgress(0.0);
    // Set last: _logData() takes a download that is present as one with an open file and a sized
    // map.
    _downloadData = std::move(data);
    return true;
}

// Takes the id without offset and adds the vehicle's own. The result of the send is ignored,
// because the timer leads to another request when no data comes. The retry count is only for the
// log output.
void OnboardLogController::_requestLogData(uint16_t id, uint32_t ofs, uint32_t count, int retryCount)
{
    qCDebug(OnboardLogControllerLog) << "Request log data (id:" << id + _logIdOffset << "offset:" << ofs
                                     << "size:" << count << "retryCount" << retryCount << ")";
    (void) _send(Request::Data, uint16_t(id + _logIdOffset), 0, ofs, count);
}

// Takes one packet of the log in progress: checks that it belongs to the current log and chunk,
// marks its bin, writes it at its offset, and then goes on to the next log, the next chunk or the
// next gap. Packets that do not fit are dropped without restarting the timer, so they cannot hide
// a stall.
void OnboardLogController::_logData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data)
{
    if (!_downloadingLogs || !_downloadData) {
        return;
    }
    OnboardLogDownloadData &download = *_downloadData;
    if (uint16_t(id - _logIdOffset) != uint16_t(download.ID)) {
        qCWarning(OnboardLogControllerLog) << "Received log data for wrong log";
        return;
    }
    // The map has one bit for each step of kBinSize, so an offset between two steps has no bin of
    // its own.
    if (ofs % OnboardLogDownloadData::kBinSize != 0) {
        qCWarning(OnboardLogControllerLog) << "Ignored misaligned incoming packet @" << ofs;
        return;
    }
    if (ofs > download.entry->size()) {
        qCWarning(OnboardLogControllerLog) << "Received log offset greater than expected";
        download.entry->setStatus(logTr("Error"));
        return;
    }
    // The map covers one chunk only; a late packet of another chunk would mark the wrong bin.
    if (ofs / OnboardLogDownloadData::kChunkSize != download.chunk) {
        qCWarning(OnboardLogControllerLog) << "Ignored packet for out of order chunk actual:expected"
                                           << ofs / OnboardLogDownloadData::kChunkSize << download.chunk;
        return;
    }
    // The place inside the chunk, counted in bins. Were a bin 90 bytes and a chunk 46,080, offset
    // 46,260 in chunk 1 would be bin (46,260 - 46,080) / 90 = 2.
    const auto bin = uint16_t((ofs - download.chunk * OnboardLogDownloadData::kChunkSize) / OnboardLogDownloadData::kBinSize);
    if (bin < download.bins.size()) {
        download.bins.setBit(bin);
    } else {
        qCWarning(OnboardLogControllerLog) << "Out of range bin received";
    }
    // Never past the end of the log: the file was sized to it.
    const qint64 length = std::min<qint64>(count, qint64(download.entry->size()) - qint64(ofs));
    // Packets that come in order find the file already at the right place and need no seek.
    if (download.file.pos() != ofs && !download.file.seek(ofs)) {
        qCWarning(OnboardLogControllerLog) << "Error while seeking log file offset";
        return;
    }
    // A 90-byte packet at offset 990 of a 1,000-byte log writes 10 bytes; one that starts exactly
    // at the end writes none.
    if (length > 0 && download.file.write(reinterpret_cast<const char *>(data), length) != length) {
        qCWarning(OnboardLogControllerLog) << "Error while writing log file chunk";
        download.entry->setStatus(logTr("Error"));
        return;
    }
    download.written += uint32_t(std::max<qint64>(length, 0));
    download.rateBytes += quint64(std::max<qint64>(length, 0));
    _updateTransferStatus();
    _heardUseful();
    // Restarted with every accepted packet, so the timer fires only when the stream has paused.
    _timer->start(kLogRetryMsecs);

    if (download.logComplete()) {
        download.entry->setStatus(logTr("Downloaded"));
        download.entry->setProgress(1.0);
        _downloadNextSelected();
    } else if (download.chunkComplete()) {
        // Must come before the request, whose offset and length are worked out from the new chunk.
        download.advanceChunk();
        _requestLogData(uint16_t(download.ID), download.chunk * OnboardLogDownloadData::kChunkSize,
                        download.numBins() * OnboardLogDownloadData::kBinSize, 0);
    } else if (bin + 1 < download.bins.size() && download.bins.testBit(bin + 1)) {
        // The bin after this one is already here, so the packet closed a gap. The next gap is
        // asked for now instead of after the timer's wait.
        _requestMissingData();
    }
}

// Asks for the first gap in the current chunk, after first moving past a log or chunk that turns
// out to be complete. Unlike the listing it has no limit on tries: only the time since the last
// useful packet ends it.
void OnboardLogController::_requestMissingData()
{
    if (!_downloadData) {
        return;
    }
    OnboardLogDownloadData &download = *_downloadData;
    if (download.logComplete()) {
        _downloadNextSelected();
        return;
    }
    if (download.chunkComplete()) {
        download.advanceChunk();
    }
    if (OBKClock::nowMsecs() - _lastUsefulMsecs >= kGiveUpMsecs) {
        _giveUp();
        return;
    }
    ++_retries;
    _updateTransferStatus();
    qsizetype start = 0;
    // With the bins 11100110, start stops at 3 and end at 5, so two bins are asked for. The last
    // zero waits for a later request.
    while (start < download.bins.size() && download.bins.testBit(start)) {
        ++start;
    }
    qsizetype end = start;
    while (end < download.bins.size() && !download.bins.testBit(end)) {
        ++end;
    }
    // Bins are counted from the start of the chunk, so the earlier chunks are added: with 512 bins
    // to a chunk, bin 3 of chunk 2 would be bin 2 * 512 + 3 = 1027 of the log.
    _requestLogData(uint16_t(download.ID),
                    uint32_t((download.chunk * OnboardLogDownloadData::kBinsPerChunk + start) * OnboardLogDownloadData::kBinSize),
                    uint32_t((end - start) * OnboardLogDownloadData::kBinSize), _retries);
}

// Needs a download in progress, since it uses the data without a check.
void OnboardLogController::_updateTransferStatus()
{
    OnboardLogDownloadData &download = *_downloadData;
    const qint64 elapsed = OBKClock::nowMsecs() - download.rateStartMsecs;
    // The row is updated after half a second or 102,400 new bytes, whichever comes first, and not
    // for every packet.
    if (elapsed < 500 && download.written - download.statusBytes < 102400) {
        return;
    }
    // The rate is renewed only after a full half second: an update set off by the byte count may
    // come so soon that the division would give a wild number.
    if (elapsed >= 500) {
        download.rate = download.rate * 0.95 + (double(download.rateBytes) / (double(elapsed) / 1000.0)) * 0.05;
        download.rateBytes = 0;
        download.rateStartMsecs = OBKClock::nowMsecs();
    }
    download.entry->setStatus(QStringLiteral("%1 (%2/s)").arg(formatByteSize(download.written),
                                                             formatByteSize(quint64(download.rate))));
    // An empty log counts as done, which also avoids dividing by 0.
    download.entry->setProgress(download.entry->size() == 0 ? 1.0 : double(download.written) / double(download.entry->size()));
    download.statusBytes = download.written;
}

// Ends the current download. A file that is not removed stays as it is. Cancelled and abandoned
// logs are removed, because the file had its full length from the start and would look complete.
void OnboardLogController::_dropDownloadData(bool removeFile)
{
    if (_downloadData && removeFile) {
        // Closed first, since some platforms do not remove an open file.
        _downloadData->file.close();
        if (_downloadData->file.exists()) {
            _downloadData->file.remove();
        }
    }
    _downloadData.reset();
}

// Nothing here waits for an answer to the erase; the new list shows what the vehicle then reports.
void OnboardLogController::eraseAll()
{
    if (_send(Request::Erase)) {
        refresh();
    }
}

// Works over FTP only, as the erase message of MAVLink removes all logs at once.
void OnboardLogController::eraseSelected()
{
    if (!_vehicle) {
        qCWarning(OnboardLogControllerLog) << "Vehicle Unavailable";
        return;
    }
    if (_transport != QLatin1String("ftp")) {
        qCWarning(OnboardLogControllerLog) << "ftp: selective erase requires the FTP transport";
        return;
    }
    _ftpEraseQueue.clear();
    for (int i = 0; i < _model->count(); ++i) {
        OBKOnboardLogEntry *entry = _entry(i);
        if (entry->selected() && !entry->ftpPath().isEmpty()) {
            _ftpEraseQueue.append(entry);
        }
    }
    if (_ftpEraseQueue.isEmpty()) {
        qCWarning(OnboardLogControllerLog) << "ftp: no selected logs have FTP paths for erase";
        return;
    }
    qCDebug(OnboardLogControllerLog) << "ftp: erasing" << _ftpEraseQueue.size() << "selected logs";
    // Set before the first delete, because _ftpDeleteComplete() ignores answers while no erase is
    // running. The downloading flag serves as the busy sign for the erase as well.
    _ftpErasing = true;
    _setDownloadingLogs(true);
    _ftpDeleteNext();
}

// Stops whatever is under way on the transport in use. In each FTP case the state is changed
// before the client is told to stop, so that what the client reports about the stop is not taken
// for a failure.
void OnboardLogController::cancel()
{
    if (_transport == QLatin1String("ftp")) {
        if (_ftpWalk != FtpWalk::Idle) {
            // Idle first: the listing the client aborts reports "Aborted", which is no failure.
            _ftpWalk = FtpWalk::Idle;
            _ftpSubdirs.clear();
            if (_vehicle) {
                _vehicle->ftpManager()->cancelListDirectory();
            }
            _ftpListingFinished();
        }
        if (_ftpErasing) {
            // The delete in flight still reports and ends the erase.
            _ftpEraseQueue.clear();
            // Returns with the busy flag still set: _ftpDeleteNext() clears it when the running
            // delete has reported and the queue is found empty.
            _clearSelection(true);
            return;
        }
        if (_ftpCurrent) {
            OBKOnboardLogEntry *current = _ftpCurrent;
            // Cleared before cancelDownload(), so a completion caused by the abort is ignored.
            // Otherwise it would count as a download error and turn FTP off for later refreshes.
            _ftpCurrent = nullptr;
            current->setStatus(logTr("Canceled"));
            _ftpDownloadQueue.clear();
            if (_vehicle) {
                _vehicle->ftpManager()->cancelDownload();
            }
        }
        _clearSelection(true);
        _setDownloadingLogs(false);
        return;
    }
    (void) _send(Request::End);
    _timer->stop();
    _setRequestingList(false);
    if (_downloadData) {
        _downloadData->entry->setStatus(logTr("Canceled"));
        _dropDownloadData(true);
    }
    _clearSelection(true);
    _setDownloadingLogs(false);
}

// Changes only received rows.
void OnboardLogController::selectAll(bool select)
{
    for (int i = 0; i < _model->count(); ++i) {
        OBKOnboardLogEntry *entry = _entry(i);
        if (entry->received() && entry->selected() != select) {
            // With the row's own signal held back, the controller reports the change once at the
            // end and not once for each row.
            const QSignalBlocker blocker(entry);
            entry->setSelected(select);
        }
    }
    emit selectionChanged();
}

// The rows still selected are those that were not started, since a started one is deselected
// first. They are marked as canceled only when the user stopped the run.
void OnboardLogController::_clearSelection(bool canceled)
{
    for (int i = 0; i < _model->count(); ++i) {
        OBKOnboardLogEntry *entry = _entry(i);
        if (entry->selected()) {
            if (canceled) {
                entry->setStatus(logTr("Canceled"));
            }
            entry->setSelected(false);
        }
    }
    emit selectionChanged();
}

// Follows the order of the model, so logs are downloaded as the list is sorted.
OBKOnboardLogEntry *OnboardLogController::_nextSelectedEntry() const
{
    for (int i = 0; i < _model->count(); ++i) {
        if (_entry(i)->selected()) {
            return _entry(i);
        }
    }
    return nullptr;
}

// The vehicle's check for lost communication is off while the list is being read and on again
// afterwards. A listing must therefore end through here, or the check would stay off.
void OnboardLogController::_setRequestingList(bool requesting)
{
    if (_requestingList == requesting) {
        return;
    }
    _requestingList = requesting;
    if (_vehicle) {
        _vehicle->vehicleLinkManager()->setCommunicationLostEnabled(!requesting);
    }
    // Sorted only at the end, because _logEntry() finds its rows by index and needs them in number
    // order while entries come in.
    if (!requesting) {
        _sortEntries();
    }
    emit requestingListChanged();
}

// Switches the check for lost communication off during the transfer and on again after it, so each
// way out of a download or erase must pass through here.
void OnboardLogController::_setDownloadingLogs(bool downloading)
{
    if (_downloadingLogs == downloading) {
        return;
    }
    _downloadingLogs = downloading;
    if (_vehicle) {
        _vehicle->vehicleLinkManager()->setCommunicationLostEnabled(!downloading);
    }
    emit downloadingLogsChanged();
}

// Rebuilds the model in order of time. The rows themselves are kept: they are put in a list,
// sorted there and then added again.
void OnboardLogController::_sortEntries()
{
    QList<OBKOnboardLogEntry *> entries;
    for (int i = 0; i < _model->count(); ++i) {
        entries.append(_entry(i));
    }
    const bool ascending = _sortAscending;
    std::stable_sort(entries.begin(), entries.end(), [ascending](const OBKOnboardLogEntry *a, const OBKOnboardLogEntry *b) {
        const bool aDated = hasLogDate(a);
        const bool bDated = hasLogDate(b);
        // Rows with a date come first in both directions. Times 20, none and 10 give 10, 20, none
        // ascending and 20, 10, none descending.
        if (aDated != bDated) {
            return aDated;
        }
        // Undated rows and rows of equal time are ordered by id, so the result does not depend on
        // the order before.
        if (!aDated || a->time() == b->time()) {
            return ascending ? a->id() < b->id() : a->id() > b->id();
        }
        return ascending ? a->time() < b->time() : a->time() > b->time();
    });
    // clear() only empties the model here; the same rows go back in, so they must not be deleted.
    _model->clear();
    _model->append(QList<QObject *>(entries.cbegin(), entries.cend()));
}

static void obkRegisterOnboardLogControllerQmlType()
{
    qmlRegisterSingletonType<OnboardLogController>("OBK", 1, 0, "OnboardLogController",
                                                   [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                       // The QML engine takes ownership of the singleton it
                                                       // gets from this function, so it is created without
                                                       // a parent.
                                                       return new OnboardLogController();
                                                   });
    // QML may use the type of a row but not create one; rows come from the controller's list.
    qmlRegisterUncreatableType<OBKOnboardLogEntry>("OBK", 1, 0, "OBKOnboardLogEntry", QStringLiteral("From the list"));
}
// Runs when the application object is created, so the types are known before any QML that imports
// them is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterOnboardLogControllerQmlType)
