/*
 * Presents the entries of an archive as a flat list for QML, with a filter for files or
 * directories. A new path triggers refresh(), which empties the model, validates, lists and sorts
 * the archive, and keeps the full result. _rebuildVisible() derives the filtered list from it, and
 * that one supplies the rows and get(), while contains() and the totals cover the full list. A
 * filter change therefore does not read the archive again. Each refresh() ends with
 * loadingComplete, which is true for an empty path as well.
 */
#include "OBKArchiveModel.h"

#include "OBKlibarchive.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <QtQml/QQmlEngine>

#include <algorithm>

OBK_LOGGING_CATEGORY(OBKArchiveModelLog, "Utilities.OBKArchiveModel")

OBKArchiveModel::OBKArchiveModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

OBKArchiveModel::~OBKArchiveModel() = default;

void OBKArchiveModel::registerQmlTypes()
{
    qmlRegisterType<OBKArchiveModel>("Orbisk.Compression", 1, 0, "OBKArchiveModel");
}

// Registered when the application object is created, like the other QML modules.
static void obkArchiveModelRegisterQmlTypes()
{
    OBKArchiveModel::registerQmlTypes();
}
Q_COREAPP_STARTUP_FUNCTION(obkArchiveModelRegisterQmlTypes)

int OBKArchiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

// "docs/readme.txt" splits into "readme.txt" and "docs". A name without '/'
// or ending in '/' is its own file name.
static QString obkArchiveModelFileName(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 || slash == name.size() - 1) ? name : name.mid(slash + 1);
}

static QString obkArchiveModelDirectory(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 also gives an empty directory, as in "/readme.txt".
    return slash <= 0 ? QString() : name.left(slash);
}

QVariant OBKArchiveModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _visibleEntries.size()) {
        return {};
    }
    const OBKCompression::ArchiveEntry &entry = _visibleEntries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case SizeRole:
        return entry.size;
    case ModifiedRole:
        return entry.modified;
    case IsDirectoryRole:
        return entry.isDirectory;
    case PermissionsRole:
        return entry.permissions;
    case FileNameRole:
        return obkArchiveModelFileName(entry.name);
    case DirectoryRole:
        return obkArchiveModelDirectory(entry.name);
    case FormattedSizeRole:
        return formatSize(entry.size);
    default:
        return {};
    }
}

QHash<int, QByteArray> OBKArchiveModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {NameRole, "name"},
        {SizeRole, "size"},
        {ModifiedRole, "modified"},
        {IsDirectoryRole, "isDirectory"},
        {PermissionsRole, "permissions"},
        {FileNameRole, "fileName"},
        {DirectoryRole, "directory"},
        {FormattedSizeRole, "formattedSize"},
    };
    return names;
}

void OBKArchiveModel::setArchivePath(const QString &path)
{
    // Setting the same path again does not reload; refresh() does that, for example after the file
    // has changed.
    if (_archivePath == path) {
        return;
    }
    _archivePath = path;
    // Sent before refresh(), so a listener sees the new path while the former entries are still in
    // the model.
    emit archivePathChanged();
    refresh();
}

QUrl OBKArchiveModel::archiveUrl() const
{
    return QUrl::fromLocalFile(_archivePath);
}

void OBKArchiveModel::setArchiveUrl(const QUrl &url)
{
    const QString path = OBKFileHelper::toLocalPath(url);
    // An empty path is accepted and unloads the archive. A URL that is not local unloads it too,
    // but with a warning.
    if (path.isEmpty() || OBKFileHelper::isLocalPath(path)) {
        setArchivePath(path);
        return;
    }
    qCWarning(OBKArchiveModelLog) << "Unsupported archive URL:" << url;
    setArchivePath(QString());
}

void OBKArchiveModel::setFilterMode(FilterMode mode)
{
    if (_filterMode == mode) {
        return;
    }
    _filterMode = mode;
    emit filterModeChanged();
    _rebuildVisible();
}

void OBKArchiveModel::refresh()
{
    // Emptied first, so that a failed load does not leave the former archive's rows under the new
    // path.
    clear();
    if (_archivePath.isEmpty()) {
        emit loadingComplete(true);
        return;
    }
    // The whole load runs inside this call, so the loading state goes to true and back to false
    // before refresh() returns.
    _setLoading(true);
    // clear() returns early on an empty model and then keeps the text of an earlier failure, so it
    // is reset here as well.
    _setErrorString(QString());
    qCDebug(OBKArchiveModelLog) << "Loading archive:" << _archivePath;

    OBKCompression::Format format = OBKCompression::Auto;
    QList<OBKCompression::ArchiveEntry> entries;
    bool listed = false;
    if (OBKCompression::validateArchiveInput(_archivePath, format)) {
        entries = OBKlibarchive::listEntriesWithMetadata(_archivePath, &listed);
        if (!listed) {
            // A damaged archive says why, instead of reading "No error".
            const OBKlibarchive::Failure failure = OBKlibarchive::lastFailure();
            OBKCompression::setLastError(OBKCompression::InvalidArchive,
                                         QStringLiteral("Invalid or corrupt archive: %1 (%2)")
                                             .arg(_archivePath, failure.reason));
            _failLoad();
            return;
        }
        // The fixed English locale keeps the order independent of the system language. Numeric
        // mode puts "log2" before "log10", and upper and lower case sort together.
        QCollator collator{QLocale(QLocale::English)};
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(entries.begin(), entries.end(),
                  [&collator](const OBKCompression::ArchiveEntry &a, const OBKCompression::ArchiveEntry &b) {
                      return collator.compare(a.name, b.name) < 0;
                  });
    } else {
        _failLoad();
        return;
    }

    int files = 0;
    int directories = 0;
    qint64 total = 0;
    for (const auto &entry : std::as_const(entries)) {
        if (entry.isDirectory) {
            ++directories;
        } else {
            ++files;
            // Sizes of directory entries are left out of the total.
            total += entry.size;
        }
    }
    _fileCount = files;
    _directoryCount = directories;
    _totalSize = total;
    _allEntries = std::move(entries);
    // Comes after the totals are stored, so listeners of countChanged already read the new
    // figures.
    _rebuildVisible();
    // The counters were 0 at this point because of clear(), so a value other than 0 is a change
    // worth a signal.
    if (_fileCount != 0) {
        emit fileCountChanged();
    }
    if (_directoryCount != 0) {
        emit directoryCountChanged();
    }
    if (_totalSize != 0) {
        emit totalSizeChanged();
    }
    _setLoading(false);
    qCDebug(OBKArchiveModelLog) << "Loaded" << _allEntries.size() << "entries:" << _fileCount << "files,"
                                << _directoryCount << "dirs," << _totalSize << "bytes";
    emit loadingComplete(true);
}

void OBKArchiveModel::_failLoad()
{
    // The text comes from the shared last error, so a failing step has to record its reason there
    // before this is called.
    _setErrorString(OBKCompression::lastErrorString());
    _setLoading(false);
    emit loadingComplete(false);
}

void OBKArchiveModel::clear()
{
    // Both lists are checked because a filter can hide everything: an archive without directories
    // shows no rows under DirectoriesOnly but still has entries to drop.
    if (_allEntries.isEmpty() && _visibleEntries.isEmpty()) {
        return;
    }
    beginResetModel();
    _allEntries.clear();
    _visibleEntries.clear();
    endResetModel();
    // The totals are all set to 0 before countChanged goes out, so its listeners read no figures
    // of the former archive.
    const int oldFiles = std::exchange(_fileCount, 0);
    const int oldDirectories = std::exchange(_directoryCount, 0);
    const qint64 oldTotal = std::exchange(_totalSize, 0);
    emit countChanged();
    if (oldFiles > 0) {
        emit fileCountChanged();
    }
    if (oldDirectories > 0) {
        emit directoryCountChanged();
    }
    if (oldTotal > 0) {
        emit totalSizeChanged();
    }
    _setErrorString(QString());
}

QVariantMap OBKArchiveModel::get(int index) const
{
    if (index < 0 || index >= _visibleEntries.size()) {
        return {};
    }
    // The index counts visible rows, so the same number can mean another entry after a filter
    // change.
    const OBKCompression::ArchiveEntry &entry = _visibleEntries.at(index);
    const qsizetype slash = entry.name.lastIndexOf(QLatin1Char('/'));
    const bool split = slash >= 0 && slash != entry.name.size() - 1;
    return {
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("size"), entry.size},
        {QStringLiteral("modified"), entry.modified},
        {QStringLiteral("isDirectory"), entry.isDirectory},
        {QStringLiteral("permissions"), entry.permissions},
        {QStringLiteral("formattedSize"), formatSize(entry.size)},
        {QStringLiteral("fileName"), split ? entry.name.mid(slash + 1) : entry.name},
        {QStringLiteral("directory"), split ? entry.name.left(slash) : QString()},
    };
}

bool OBKArchiveModel::contains(const QString &fileName) const
{
    if (fileName.isEmpty()) {
        return false;
    }
    // Compares the full stored name, case included, whatever the filter: "readme.txt" does not
    // find "docs/readme.txt".
    return std::any_of(_allEntries.cbegin(), _allEntries.cend(),
                       [&fileName](const OBKCompression::ArchiveEntry &entry) { return entry.name == fileName; });
}

QString OBKArchiveModel::formatSize(qlonglong bytes) const
{
    if (bytes < 0) {
        return QStringLiteral("--");
    }
    if (bytes < 1024) {
        return QStringLiteral("%1 %2").arg(bytes).arg(QStringLiteral("B"));
    }
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    // Starts at -1 because the first division leads to KB at index 0. Values here are at least
    // 1024, so the loop runs at least once and the index is valid. 1536 becomes 1.5 with index 0,
    // and beyond TB the number just keeps growing.
    int unit = -1;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QLocale().toString(value, 'f', 1), QLatin1String(units[unit]));
}

void OBKArchiveModel::_rebuildVisible()
{
    // A full reset is announced since a filter change can affect any row; views then drop their
    // old indexes.
    beginResetModel();
    if (_filterMode == AllEntries) {
        _visibleEntries = _allEntries;
    } else {
        const bool wantDirectories = _filterMode == DirectoriesOnly;
        _visibleEntries.clear();
        for (const auto &entry : std::as_const(_allEntries)) {
            // Copying in sequence keeps the sorted order, so no second sort is needed.
            if (entry.isDirectory == wantDirectories) {
                _visibleEntries.append(entry);
            }
        }
    }
    endResetModel();
    emit countChanged();
}

void OBKArchiveModel::_setLoading(bool loading)
{
    if (_loading != loading) {
        _loading = loading;
        emit loadingChanged();
    }
}

void OBKArchiveModel::_setErrorString(const QString &errorString)
{
    // Signals a real change only, so resetting the text in clear() and again in refresh() notifies
    // at most once.
    if (_errorString != errorString) {
        _errorString = errorString;
        emit errorStringChanged();
    }
}
