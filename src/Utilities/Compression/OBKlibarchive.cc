#include "OBKlibarchive.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>

#include <archive_entry.h>

#include <atomic>
#include <cerrno>
#include <unistd.h>

OBK_LOGGING_CATEGORY(OBKlibarchiveLog, "Utilities.OBKlibarchive")

namespace OBKlibarchive {

// Every archive_read_data call reads into a buffer of this size.
static constexpr qsizetype kObkReadChunk = 131072;

static thread_local Failure obkLibarchiveFailure;
static std::atomic<qint64> obkLibarchiveBlockSize{0};

Failure lastFailure()
{
    return obkLibarchiveFailure;
}

static void obkLibarchiveClearFailure()
{
    obkLibarchiveFailure = Failure();
}

static bool obkLibarchiveFail(OBKCompression::Error code, const QString &reason)
{
    obkLibarchiveFailure.code = code;
    obkLibarchiveFailure.reason = reason;
    return false;
}

static QString obkLibarchiveErrorText(struct archive *handle)
{
    const char *text = handle ? archive_error_string(handle) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown libarchive error");
}

static QString obkLibarchiveEntryName(struct archive_entry *entry)
{
    const char *name = archive_entry_pathname_utf8(entry);
    if (!name) {
        name = archive_entry_pathname(entry);
    }
    return name ? QString::fromUtf8(name) : QString();
}

qint64 effectiveLimit(qint64 maxBytes, qint64 defaultLimit)
{
    if (maxBytes > 0) {
        return maxBytes;
    }
    return maxBytes == 0 ? defaultLimit : 0;
}

// ---------------------------------------------------------------------------
// ArchiveReader

ArchiveReader::ArchiveReader(Formats formats)
{
    _handle = archive_read_new();
    if (!_handle) {
        qCWarning(OBKlibarchiveLog) << "Failed to create archive reader";
        return;
    }
    archive_read_support_filter_all(_handle);
    if (formats == RawFormat) {
        archive_read_support_format_raw(_handle);
    } else {
        archive_read_support_format_all(_handle);
    }
}

ArchiveReader::~ArchiveReader()
{
    reset();
}

void ArchiveReader::reset()
{
    if (_handle) {
        archive_read_close(_handle);
        archive_read_free(_handle);
        _handle = nullptr;
    }
    _resourceData.clear();
}

qint64 ArchiveReader::sourceSize() const
{
    if (!_resourceData.isEmpty()) {
        return _resourceData.size();
    }
    return QFileInfo(_sourcePath).size();
}

// ---------------------------------------------------------------------------
// Opening

qint64 readBlockSize(const QString &path)
{
    const qint64 known = obkLibarchiveBlockSize.load();
    if (known > 0) {
        return known;
    }
    int block = 0;
    if (!path.isEmpty()) {
        const QStorageInfo storage(path);
        if (storage.isValid()) {
            block = storage.blockSize();
        }
    }
    if (block <= 0) {
        block = QStorageInfo::root().blockSize();
    }
    const qint64 value = block > 0 ? qBound(qint64(16384), 16LL * block, qint64(131072)) : 65536;
    obkLibarchiveBlockSize.store(value);
    return value;
}

bool openArchive(ArchiveReader &reader, const QString &path)
{
    if (!reader.isValid()) {
        return obkLibarchiveFail(OBKCompression::InternalError, QStringLiteral("Failed to create archive reader"));
    }
    reader._sourcePath = path;
    if (OBKFileHelper::isQtResource(path)) {
        QFile file(OBKFileHelper::toLocalPath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(OBKlibarchiveLog) << "Failed to open file:" << path << file.errorString();
            return obkLibarchiveFail(OBKCompression::FileNotFound, file.errorString());
        }
        reader._resourceData = file.readAll();
        file.close();
        if (reader._resourceData.isEmpty()) {
            qCWarning(OBKlibarchiveLog) << "File is empty:" << path;
            return obkLibarchiveFail(OBKCompression::InvalidArchive, QStringLiteral("File is empty"));
        }
        if (archive_read_open_memory(reader._handle, reader._resourceData.constData(),
                                     static_cast<size_t>(reader._resourceData.size()))
            != ARCHIVE_OK) {
            const QString error = obkLibarchiveErrorText(reader._handle);
            qCWarning(OBKlibarchiveLog) << "Failed to open data:" << error;
            return obkLibarchiveFail(OBKCompression::InvalidArchive, error);
        }
        return true;
    }
    if (archive_read_open_filename(reader._handle, QFile::encodeName(path).constData(),
                                   static_cast<size_t>(readBlockSize(path)))
        != ARCHIVE_OK) {
        const QString error = obkLibarchiveErrorText(reader._handle);
        qCWarning(OBKlibarchiveLog) << "Failed to open file:" << path << error;
        return obkLibarchiveFail(OBKCompression::InvalidArchive, error);
    }
    return true;
}

void logDetectedFormat(struct archive *handle)
{
    const char *format = archive_format_name(handle);
    const char *filter = archive_filter_name(handle, 0);
    if (format && *format) {
        qCDebug(OBKlibarchiveLog) << "Detected format:" << format << "filter:" << (filter ? filter : "none");
    }
}

// Reads the next header. Only the archive's real end is an end: a header
// that can't be read is a damaged archive, not a shorter one.
static int obkLibarchiveNextHeader(struct archive *handle, struct archive_entry **entry)
{
    const int result = archive_read_next_header(handle, entry);
    if (result == ARCHIVE_WARN) {
        qCWarning(OBKlibarchiveLog) << "Archive warning:" << obkLibarchiveErrorText(handle);
        return ARCHIVE_OK;
    }
    if (result != ARCHIVE_OK && result != ARCHIVE_EOF) {
        const QString error = obkLibarchiveErrorText(handle);
        qCWarning(OBKlibarchiveLog) << "Failed to read header:" << error;
        obkLibarchiveFail(OBKCompression::InvalidArchive, error);
        return ARCHIVE_FATAL;
    }
    return result;
}

static bool obkLibarchiveSizeExceeded(qint64 limit)
{
    qCWarning(OBKlibarchiveLog) << "Size limit exceeded:" << limit << "bytes";
    return obkLibarchiveFail(OBKCompression::SizeLimitExceeded,
                             QStringLiteral("Size limit exceeded: %1 bytes").arg(limit));
}

// ---------------------------------------------------------------------------
// Single streams and entries

// Commits a complete output; an incomplete one is discarded, so the target
// keeps its previous content.
static bool obkLibarchiveFinishOutput(QSaveFile &out, bool complete)
{
    if (!complete) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        qCWarning(OBKlibarchiveLog) << "Failed to commit output file:" << out.errorString();
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Failed to write %1 - %2").arg(out.fileName(), out.errorString()));
    }
    return true;
}

// Output goes through a save file: the target is replaced only on commit.
static bool obkLibarchiveOpenOutput(QSaveFile &out)
{
    if (out.open(QIODevice::WriteOnly)) {
        return true;
    }
    qCWarning(OBKlibarchiveLog) << "Failed to open output file:" << out.fileName() << out.errorString();
    return obkLibarchiveFail(OBKCompression::IOError,
                             QStringLiteral("Failed to open output file: %1 - %2").arg(out.fileName(), out.errorString()));
}

// Reads the current entry's data in fixed chunks and hands them to the sink
// until the entry ends. A read error fails with the warning "what" (and the
// entry named, when given). The sink returns false (after recording why) to
// stop.
template<typename Sink>
static bool obkLibarchiveForEachChunk(struct archive *handle, const char *what, const QString &entryName, Sink &&sink)
{
    QByteArray chunk(kObkReadChunk, Qt::Uninitialized);
    for (;;) {
        const la_ssize_t n = archive_read_data(handle, chunk.data(), static_cast<size_t>(chunk.size()));
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            const QString error = obkLibarchiveErrorText(handle);
            if (entryName.isNull()) {
                qCWarning(OBKlibarchiveLog) << what << error;
            } else {
                qCWarning(OBKlibarchiveLog) << what << entryName << error;
            }
            return obkLibarchiveFail(OBKCompression::InvalidArchive, error);
        }
        if (!sink(chunk.constData(), static_cast<qint64>(n))) {
            return false;
        }
    }
}


// Hands the current entry's data blocks to the sink until the entry ends.
// Damaged data is a failure: the readers report a checksum mismatch as a
// warning. The sink returns false (after recording why) to stop.
template<typename Sink>
static bool obkLibarchiveForEachBlock(struct archive *handle, const char *readError, Sink &&sink)
{
    for (;;) {
        const void *block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(handle, &block, &length, &offset);
        if (result == ARCHIVE_EOF) {
            return true;
        }
        if (result != ARCHIVE_OK) {
            const QString error = obkLibarchiveErrorText(handle);
            qCWarning(OBKlibarchiveLog) << readError << error;
            return obkLibarchiveFail(OBKCompression::InvalidArchive, error);
        }
        if (!sink(block, static_cast<qint64>(length), static_cast<qint64>(offset))) {
            return false;
        }
    }
}


QByteArray readAllData(struct archive *handle, qint64 maxBytes)
{
    const qint64 limit = effectiveLimit(maxBytes, OBKCompression::DefaultMaxMemoryBytes);
    QByteArray result;
    const bool read = obkLibarchiveForEachChunk(handle, "Read error:", QString(), [&](const char *data, qint64 n) {
        if (limit > 0 && result.size() + n > limit) {
            return obkLibarchiveSizeExceeded(limit);
        }
        result.append(data, n);
        return true;
    });
    return read ? result : QByteArray();
}

bool writeEntryToFile(struct archive *handle, const QString &outputPath, qint64 maxBytes)
{
    const qint64 limit = effectiveLimit(maxBytes, OBKCompression::DefaultMaxExtractBytes);
    QSaveFile out(outputPath);
    if (!obkLibarchiveOpenOutput(out)) {
        return false;
    }
    const bool read = obkLibarchiveForEachBlock(handle, "Read error:", [&](const void *block, qint64 length,
                                                                          qint64 offset) {
        if (limit > 0 && offset + length > limit) {
            return obkLibarchiveSizeExceeded(limit);
        }
        if (!out.seek(offset)) {
            qCWarning(OBKlibarchiveLog) << "Failed to seek:" << out.errorString();
            return obkLibarchiveFail(OBKCompression::IOError, out.errorString());
        }
        if (out.write(static_cast<const char *>(block), length) != length) {
            qCWarning(OBKlibarchiveLog) << "Failed to write output:" << out.errorString();
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Failed to write %1 - %2").arg(outputPath, out.errorString()));
        }
        return true;
    });
    return obkLibarchiveFinishOutput(out, read);
}

bool decompressToFile(struct archive *handle, const QString &outputPath,
                      const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes)
{
    obkLibarchiveClearFailure();
    const qint64 limit = effectiveLimit(maxBytes, OBKCompression::DefaultMaxExtractBytes);
    QSaveFile out(outputPath);
    if (!obkLibarchiveOpenOutput(out)) {
        return false;
    }
    qint64 total = 0;
    const bool read = obkLibarchiveForEachChunk(handle, "Decompression error:", QString(), [&](const char *data,
                                                                                             qint64 n) {
        total += n;
        if (limit > 0 && total > limit) {
            return obkLibarchiveSizeExceeded(limit);
        }
        if (out.write(data, n) != n) {
            qCWarning(OBKlibarchiveLog) << "Failed to write output:" << out.errorString();
            return obkLibarchiveFail(OBKCompression::IOError, out.errorString());
        }
        if (progress && !progress(archive_filter_bytes(handle, -1), totalBytes)) {
            qCDebug(OBKlibarchiveLog) << "Decompression cancelled by user";
            return obkLibarchiveFail(OBKCompression::Cancelled, OBKCompression::errorString(OBKCompression::Cancelled));
        }
        return true;
    });
    if (!obkLibarchiveFinishOutput(out, read)) {
        return false;
    }
    qCDebug(OBKlibarchiveLog) << "Decompressed" << total << "bytes to" << outputPath;
    return true;
}

QByteArray decompressData(const QByteArray &data, qint64 maxBytes)
{
    obkLibarchiveClearFailure();
    if (data.isEmpty()) {
        qCWarning(OBKlibarchiveLog) << "Cannot decompress empty data";
        return {};
    }
    ArchiveReader reader(ArchiveReader::RawFormat);
    if (!reader.isValid()) {
        return {};
    }
    if (archive_read_open_memory(reader.handle(), data.constData(), static_cast<size_t>(data.size())) != ARCHIVE_OK) {
        qCWarning(OBKlibarchiveLog) << "Failed to open compressed data:" << obkLibarchiveErrorText(reader.handle());
        obkLibarchiveFail(OBKCompression::InvalidArchive, obkLibarchiveErrorText(reader.handle()));
        return {};
    }
    struct archive_entry *entry = nullptr;
    if (archive_read_next_header(reader.handle(), &entry) != ARCHIVE_OK) {
        qCWarning(OBKlibarchiveLog) << "Failed to read header:" << obkLibarchiveErrorText(reader.handle());
        obkLibarchiveFail(OBKCompression::InvalidArchive, obkLibarchiveErrorText(reader.handle()));
        return {};
    }
    logDetectedFormat(reader.handle());
    QByteArray result = readAllData(reader.handle(), maxBytes);
    qCDebug(OBKlibarchiveLog) << "Decompressed" << data.size() << "bytes to" << result.size() << "bytes";
    return result;
}

// ---------------------------------------------------------------------------
// Extraction

static bool obkLibarchiveIsInside(const QString &root, const QString &path)
{
    if (path == root) {
        return true;
    }
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

static QString obkLibarchiveReadLink(const QString &path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), static_cast<size_t>(buffer.size()));
    return n < 0 ? QString() : QFile::decodeName(buffer.left(n));
}

// Where an absolute path really leads: walks it component by component and
// follows the symbolic links that exist on disk (a lexical clean-up would
// take "link/.." for the link's folder, the file system does not). Empty
// when links loop.
static QString obkLibarchiveResolve(const QString &absolutePath, int depth = 0)
{
    if (depth > 40) {
        return QString();
    }
    QString current;
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            current.truncate(qMax<qsizetype>(0, current.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = current + QLatin1Char('/') + part;
        if (QFileInfo(next).isSymLink()) {
            const QString link = obkLibarchiveReadLink(next);
            current = obkLibarchiveResolve(link.startsWith(QLatin1Char('/')) ? link : current + QLatin1Char('/') + link,
                                           depth + 1);
            if (current.isNull()) {
                return QString();
            }
            if (current == QLatin1String("/")) {
                current.clear();
            }
        } else {
            current = next;
        }
    }
    return current.isEmpty() ? QStringLiteral("/") : current;
}

namespace {
// Named after this file: unity builds merge translation units.
struct ObkLibarchiveExtraction {
    QString root;
    QSet<QString> knownDirectories;
    QStringList extractedFiles;
    QSet<QString> extractedRegularFiles;
    QStringList createdDirectories;
    QStringList symlinks;
};
} // namespace

static void obkLibarchiveRollback(const ObkLibarchiveExtraction &state)
{
    for (const QString &file : state.extractedFiles) {
        QFile::remove(file);
    }
    for (auto it = state.createdDirectories.crbegin(); it != state.createdDirectories.crend(); ++it) {
        QDir().rmdir(*it);
    }
}

// Links are checked as they arrive, but a later entry may change what an
// earlier link resolves to; check them all again once everything is on disk.
static void obkLibarchiveSweepSymlinks(const ObkLibarchiveExtraction &state)
{
    for (const QString &link : state.symlinks) {
        if (!QFileInfo(link).isSymLink()) {
            continue;
        }
        const QString target = obkLibarchiveReadLink(link);
        const QString resolved = obkLibarchiveResolve(QFileInfo(link).path() + QLatin1Char('/') + target);
        if (resolved.isEmpty() || !obkLibarchiveIsInside(state.root, resolved)) {
            qCWarning(OBKlibarchiveLog) << "Removed symlink escaping output directory:" << link << "->" << target;
            QFile::remove(link);
        }
    }
}

// Decides whether an entry may be written and rewrites its path (and link
// target) to the contained absolute form. False: skip the entry.
static bool obkLibarchivePrepareEntry(ObkLibarchiveExtraction &state, struct archive_entry *entry,
                                      QString &absoluteTarget)
{
    const QString name = obkLibarchiveEntryName(entry);
    const QString target = state.root.isEmpty() ? name : OBKFileHelper::joinPath(state.root, name);
    absoluteTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const mode_t type = archive_entry_filetype(entry);

    if (!obkLibarchiveIsInside(state.root, absoluteTarget) || (absoluteTarget == state.root && type != AE_IFDIR)) {
        qCWarning(OBKlibarchiveLog) << "Skipping path traversal attempt:" << name;
        return false;
    }

    const char *hardlink = archive_entry_hardlink_utf8(entry);
    if (!hardlink) {
        hardlink = archive_entry_hardlink(entry);
    }
    if (hardlink) {
        // Only a link to a file this extraction wrote itself: a link to
        // anything else would let the entry's data overwrite that file.
        const QString linkName = QString::fromUtf8(hardlink);
        const QString linkTarget = QDir::cleanPath(OBKFileHelper::joinPath(state.root, linkName));
        if (!obkLibarchiveIsInside(state.root, linkTarget) || !state.extractedRegularFiles.contains(linkTarget)) {
            qCWarning(OBKlibarchiveLog) << "Skipping hard link to a file outside this extraction:" << name << "->"
                                        << linkName;
            return false;
        }
        archive_entry_set_hardlink_utf8(entry, linkTarget.toUtf8().constData());
    } else if (type == AE_IFLNK) {
        const char *rawLink = archive_entry_symlink_utf8(entry);
        if (!rawLink) {
            rawLink = archive_entry_symlink(entry);
        }
        const QString link = QString::fromUtf8(rawLink ? rawLink : "");
        if (link.isEmpty() || link.startsWith(QLatin1Char('/'))) {
            qCWarning(OBKlibarchiveLog) << "Skipping symlink with absolute target:" << name << "->" << link;
            return false;
        }
        const QString resolved = obkLibarchiveResolve(QFileInfo(absoluteTarget).path() + QLatin1Char('/') + link);
        if (resolved.isEmpty() || !obkLibarchiveIsInside(state.root, resolved)) {
            qCWarning(OBKlibarchiveLog) << "Skipping symlink escaping output directory:" << name << "->" << link;
            return false;
        }
    } else if (type == AE_IFDIR) {
        archive_entry_set_perm(entry, 0755);
    } else if (type == AE_IFREG) {
        archive_entry_set_perm(entry, 0644);
    } else {
        qCWarning(OBKlibarchiveLog) << "Skipping special file:" << name;
        return false;
    }
    archive_entry_set_pathname_utf8(entry, absoluteTarget.toUtf8().constData());
    return true;
}

// Folders between the root and the entry that don't exist yet, outermost
// first. The disk writer creates them (refusing to pass through links); we
// note them so a rollback can remove them again.
static QStringList obkLibarchiveMissingParents(ObkLibarchiveExtraction &state, const QString &absoluteTarget)
{
    QStringList missing;
    QString dir = QFileInfo(absoluteTarget).path();
    while (!dir.isEmpty() && dir != state.root && obkLibarchiveIsInside(state.root, dir)) {
        if (state.knownDirectories.contains(dir)) {
            break;
        }
        const QFileInfo info(dir);
        if (info.exists() || info.isSymLink()) {
            state.knownDirectories.insert(dir);
            break;
        }
        missing.prepend(dir);
        dir = info.path();
    }
    return missing;
}

static bool obkLibarchiveExtractEntries(struct archive *reader, struct archive *writer, ObkLibarchiveExtraction &state,
                                        const OBKCompression::ProgressCallback &progress, qint64 totalBytes,
                                        qint64 limit)
{
    qint64 written = 0;
    qint64 declared = 0;
    bool first = true;
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int header = obkLibarchiveNextHeader(reader, &entry);
        if (header == ARCHIVE_EOF) {
            return true;
        }
        if (header != ARCHIVE_OK) {
            return false;
        }
        if (first) {
            logDetectedFormat(reader);
            first = false;
        }

        QString absoluteTarget;
        if (!obkLibarchivePrepareEntry(state, entry, absoluteTarget)) {
            continue;
        }
        const mode_t type = archive_entry_filetype(entry);
        const bool isHardlink = archive_entry_hardlink(entry) != nullptr;
        // Sizes count as well as data: a sparse entry writes little data but
        // becomes a file of its full size.
        if (type == AE_IFREG && archive_entry_size_is_set(entry)) {
            declared += archive_entry_size(entry);
            if (limit > 0 && declared > limit) {
                return obkLibarchiveSizeExceeded(limit);
            }
        }
        const QStringList missingParents = obkLibarchiveMissingParents(state, absoluteTarget);
        const bool existedBefore = QFileInfo::exists(absoluteTarget) || QFileInfo(absoluteTarget).isSymLink();

        const int written_header = archive_write_header(writer, entry);
        if (written_header == ARCHIVE_WARN) {
            qCWarning(OBKlibarchiveLog) << "Warning for" << absoluteTarget << ":" << obkLibarchiveErrorText(writer);
        } else if (written_header != ARCHIVE_OK) {
            const QString error = obkLibarchiveErrorText(writer);
            qCWarning(OBKlibarchiveLog) << "Failed to write header for" << absoluteTarget << ":" << error;
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Failed to write %1 - %2").arg(absoluteTarget, error));
        }
        for (const QString &dir : missingParents) {
            if (QFileInfo(dir).isDir()) {
                state.createdDirectories.append(dir);
                state.knownDirectories.insert(dir);
            }
        }
        if (type == AE_IFDIR && !isHardlink) {
            if (!state.knownDirectories.contains(absoluteTarget)) {
                state.knownDirectories.insert(absoluteTarget);
                if (!existedBefore) {
                    state.createdDirectories.append(absoluteTarget);
                }
            }
        } else {
            state.extractedFiles.append(absoluteTarget);
            if (type == AE_IFLNK && !isHardlink) {
                state.symlinks.append(absoluteTarget);
            } else {
                state.extractedRegularFiles.insert(absoluteTarget);
            }
        }

        // Sizes in some headers (streamed zip entries) are unknown until the
        // data has been read: read whenever the entry may carry data.
        const bool mayHaveData = type == AE_IFREG || isHardlink;
        if (mayHaveData && (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry))) {
            const bool read = obkLibarchiveForEachBlock(reader, "Failed to read data:", [&](const void *block,
                                                                                          qint64 length, qint64 offset) {
                if (limit > 0 && written + length > limit) {
                    return obkLibarchiveSizeExceeded(limit);
                }
                if (archive_write_data_block(writer, block, static_cast<size_t>(length), offset) < ARCHIVE_WARN) {
                    const QString error = obkLibarchiveErrorText(writer);
                    qCWarning(OBKlibarchiveLog) << "Failed to write data:" << error;
                    return obkLibarchiveFail(OBKCompression::IOError,
                                             QStringLiteral("Failed to write %1 - %2").arg(absoluteTarget, error));
                }
                if (progress && !progress(archive_filter_bytes(reader, -1), totalBytes)) {
                    qCDebug(OBKlibarchiveLog) << "Extraction cancelled by user";
                    return obkLibarchiveFail(OBKCompression::Cancelled,
                                             OBKCompression::errorString(OBKCompression::Cancelled));
                }
                written += length;
                return true;
            });
            if (!read) {
                return false;
            }
        }
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
            const QString error = obkLibarchiveErrorText(writer);
            qCWarning(OBKlibarchiveLog) << "Failed to finish entry:" << error;
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Failed to write %1 - %2").arg(absoluteTarget, error));
        }
    }
}

bool extractAll(ArchiveReader &reader, const QString &outputDirectoryPath,
                const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes)
{
    obkLibarchiveClearFailure();
    if (!reader.isValid()) {
        return obkLibarchiveFail(OBKCompression::InternalError, QStringLiteral("Failed to create archive reader"));
    }
    struct archive *writer = archive_write_disk_new();
    if (!writer) {
        reader.reset();
        return obkLibarchiveFail(OBKCompression::InternalError, QStringLiteral("Failed to create disk writer"));
    }
    // Restore times; refuse to write through links or along ".." paths.
    // Owners, set-id bits, ACLs, flags and extended attributes stay off.
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                               | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(writer);

    // The canonical root holds no links, so the writer's link check never
    // trips over the path leading to the output.
    ObkLibarchiveExtraction state;
    OBKFileHelper::ensureDirectoryExists(outputDirectoryPath);
    state.root = QFileInfo(outputDirectoryPath).canonicalFilePath();
    if (state.root.isEmpty()) {
        state.root = QDir::cleanPath(QFileInfo(outputDirectoryPath).absoluteFilePath());
    }
    state.knownDirectories.insert(state.root);

    const bool ok = obkLibarchiveExtractEntries(reader.handle(), writer, state, progress, totalBytes,
                                                effectiveLimit(maxBytes, OBKCompression::DefaultMaxExtractBytes));
    reader.reset();
    archive_write_close(writer);
    archive_write_free(writer);

    if (!ok) {
        // A damaged, oversized or cancelled archive leaves nothing of itself.
        obkLibarchiveRollback(state);
        return false;
    }
    obkLibarchiveSweepSymlinks(state);
    return true;
}

bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const OBKCompression::ProgressCallback &progress, qint64 maxBytes)
{
    obkLibarchiveClearFailure();
    const QFileInfo output(outputDirectoryPath);
    const QString outputName = output.fileName();
    if (outputName.isEmpty()) {
        qCWarning(OBKlibarchiveLog) << "Invalid output directory path:" << outputDirectoryPath;
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Invalid output directory path: %1").arg(outputDirectoryPath));
    }
    const QString parent = output.absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) {
        qCWarning(OBKlibarchiveLog) << "Failed to create output parent directory:" << parent;
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Failed to create output parent directory: %1").arg(parent));
    }

    const OBKCompression::ArchiveStats stats = getArchiveStats(archivePath);
    if (stats.totalEntries == 0) {
        qCWarning(OBKlibarchiveLog) << "Archive is empty or invalid:" << archivePath;
        return obkLibarchiveFail(OBKCompression::InvalidArchive,
                                 QStringLiteral("Archive is empty or invalid: %1").arg(archivePath));
    }
    if (stats.totalUncompressedSize >= 1
        && !OBKFileHelper::hasSufficientDiskSpace(outputDirectoryPath, 2 * stats.totalUncompressedSize, 1.1)) {
        return obkLibarchiveFail(OBKCompression::IOError, QStringLiteral("Insufficient disk space"));
    }

    QTemporaryDir staging(OBKFileHelper::joinPath(parent, QStringLiteral("%1.obk_stage_XXXXXX").arg(outputName)));
    staging.setAutoRemove(false);
    if (!staging.isValid()) {
        qCWarning(OBKlibarchiveLog) << "Failed to create staging directory:" << staging.errorString();
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Failed to create staging directory: %1").arg(staging.errorString()));
    }
    const QString stagingPath = staging.path();
    qCDebug(OBKlibarchiveLog) << "Atomic extraction: staging to" << stagingPath;
    const auto dropStaging = [&stagingPath] { QDir(stagingPath).removeRecursively(); };

    ArchiveReader reader;
    if (!reader.isValid() || !openArchive(reader, archivePath)) {
        dropStaging();
        return false;
    }
    const qint64 totalBytes = reader.sourceSize();
    if (!extractAll(reader, stagingPath, progress, totalBytes, maxBytes)) {
        qCDebug(OBKlibarchiveLog) << "Staged extraction failed, cleaning up";
        const Failure failure = lastFailure();
        dropStaging();
        obkLibarchiveFailure = failure;
        return false;
    }

    QDir parentDir(parent);
    QString backupName;
    if (output.exists() || output.isSymLink()) {
        if (!output.isDir() || output.isSymLink()) {
            qCWarning(OBKlibarchiveLog) << "Output path exists and is not a directory:" << outputDirectoryPath;
            dropStaging();
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Output path exists and is not a directory: %1").arg(outputDirectoryPath));
        }
        QTemporaryDir placeholder(OBKFileHelper::joinPath(parent, QStringLiteral("%1.obk_backup_XXXXXX").arg(outputName)));
        placeholder.setAutoRemove(false);
        if (!placeholder.isValid()) {
            qCWarning(OBKlibarchiveLog) << "Failed to create backup directory placeholder:" << placeholder.errorString();
            dropStaging();
            return obkLibarchiveFail(OBKCompression::IOError, placeholder.errorString());
        }
        backupName = QFileInfo(placeholder.path()).fileName();
        parentDir.rmdir(backupName);
        if (!parentDir.rename(outputName, backupName)) {
            qCWarning(OBKlibarchiveLog) << "Failed to move existing output to backup:" << outputDirectoryPath;
            dropStaging();
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Failed to move existing output to backup: %1").arg(outputDirectoryPath));
        }
    }

    if (!parentDir.rename(QFileInfo(stagingPath).fileName(), outputName)) {
        qCWarning(OBKlibarchiveLog) << "Failed to commit staged extraction for" << outputDirectoryPath;
        dropStaging();
        if (!backupName.isEmpty() && !parentDir.rename(backupName, outputName)) {
            qCWarning(OBKlibarchiveLog) << "Failed to rollback backup for" << outputDirectoryPath;
        }
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Failed to commit staged extraction for %1").arg(outputDirectoryPath));
    }
    if (!backupName.isEmpty()) {
        QDir(parentDir.filePath(backupName)).removeRecursively();
    }
    qCDebug(OBKlibarchiveLog) << "Atomic extraction committed:" << outputDirectoryPath;
    return true;
}

// ---------------------------------------------------------------------------
// Listing, validation, statistics

// Opens the archive and hands every entry to the visitor, in archive order,
// until the archive's real end. False when the archive can't be opened, a
// header is damaged or the visitor stops.
template<typename Visitor>
static bool obkLibarchiveWalkEntries(const QString &archivePath, Visitor &&visitor)
{
    obkLibarchiveClearFailure();
    ArchiveReader reader;
    if (!reader.isValid() || !openArchive(reader, archivePath)) {
        return false;
    }
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int header = obkLibarchiveNextHeader(reader.handle(), &entry);
        if (header == ARCHIVE_EOF) {
            return true;
        }
        if (header != ARCHIVE_OK || !visitor(reader.handle(), entry)) {
            return false;
        }
    }
}

QList<OBKCompression::ArchiveEntry> listEntriesWithMetadata(const QString &archivePath, bool *ok)
{
    QList<OBKCompression::ArchiveEntry> entries;
    const bool walked = obkLibarchiveWalkEntries(archivePath, [&entries](struct archive *handle,
                                                                         struct archive_entry *entry) {
        OBKCompression::ArchiveEntry record;
        record.name = obkLibarchiveEntryName(entry);
        record.size = archive_entry_size(entry);
        const time_t mtime = archive_entry_mtime(entry);
        if (mtime > 0) {
            record.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(mtime));
        }
        record.isDirectory = archive_entry_filetype(entry) == AE_IFDIR;
        record.permissions = static_cast<quint32>(archive_entry_mode(entry)) & 07777u;
        entries.append(record);
        archive_read_data_skip(handle);
        return true;
    });
    if (ok) {
        *ok = walked;
    }
    if (!walked) {
        return {};
    }
    qCDebug(OBKlibarchiveLog) << "Listed" << entries.size() << "entries with metadata in" << archivePath;
    return entries;
}

bool validateArchive(const QString &archivePath)
{
    return obkLibarchiveWalkEntries(archivePath, [](struct archive *handle, struct archive_entry *entry) {
        return obkLibarchiveForEachChunk(handle, "Validation failed for entry:", obkLibarchiveEntryName(entry),
                                         [](const char *, qint64) { return true; });
    });
}

OBKCompression::ArchiveStats getArchiveStats(const QString &archivePath)
{
    OBKCompression::ArchiveStats stats;
    const bool walked = obkLibarchiveWalkEntries(archivePath, [&stats](struct archive *handle,
                                                                       struct archive_entry *entry) {
        ++stats.totalEntries;
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            ++stats.directoryCount;
        } else {
            ++stats.fileCount;
            const qint64 size = archive_entry_size(entry);
            stats.totalUncompressedSize += size;
            if (size > stats.largestFileSize) {
                stats.largestFileSize = size;
                stats.largestFileName = obkLibarchiveEntryName(entry);
            }
        }
        archive_read_data_skip(handle);
        return true;
    });
    if (!walked) {
        return {};
    }
    qCDebug(OBKlibarchiveLog) << "Archive stats:" << stats.fileCount << "files," << stats.directoryCount << "dirs,"
                              << stats.totalUncompressedSize << "bytes total";
    return stats;
}

// ---------------------------------------------------------------------------
// Callbacks over a QIODevice

la_ssize_t deviceReadCallback(struct archive *handle, void *clientData, const void **buffer)
{
    auto *source = static_cast<DeviceSource *>(clientData);
    if (source->buffer.size() != kObkReadChunk) {
        source->buffer.resize(kObkReadChunk);
    }
    const qint64 n = source->device->read(source->buffer.data(), kObkReadChunk);
    if (n < 0) {
        archive_set_error(handle, EIO, "%s", source->device->errorString().toUtf8().constData());
        return ARCHIVE_FATAL;
    }
    *buffer = source->buffer.constData();
    return static_cast<la_ssize_t>(n);
}

la_int64_t deviceSkipCallback(struct archive *, void *clientData, la_int64_t request)
{
    auto *source = static_cast<DeviceSource *>(clientData);
    QIODevice *device = source->device;
    if (!device->isSequential() && device->seek(device->pos() + request)) {
        return request;
    }
    char scratch[8192];
    la_int64_t skipped = 0;
    while (skipped < request) {
        const qint64 want = qMin<qint64>(static_cast<qint64>(sizeof scratch), request - skipped);
        const qint64 n = device->read(scratch, want);
        if (n <= 0) {
            break;
        }
        skipped += n;
    }
    return skipped;
}

la_int64_t deviceSeekCallback(struct archive *, void *clientData, la_int64_t offset, int whence)
{
    QIODevice *device = static_cast<DeviceSource *>(clientData)->device;
    if (device->isSequential()) {
        return ARCHIVE_FATAL;
    }
    qint64 target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = device->pos() + offset;
        break;
    case SEEK_END:
        target = device->size() + offset;
        break;
    default:
        return ARCHIVE_FATAL;
    }
    return device->seek(target) ? target : ARCHIVE_FATAL;
}

int deviceCloseCallback(struct archive *, void *)
{
    // The device belongs to its owner and stays open.
    return ARCHIVE_OK;
}

} // namespace OBKlibarchive
