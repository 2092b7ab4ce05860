/*
 * Reads archives and compressed streams through libarchive and turns them into memory, files or
 * whole folders. Every walk goes through forEachEntry, and entry data flows block by block into a
 * sink that stores, writes or discards it. Functions signal failure by their return value and
 * leave the reason in a per-thread record, which must be read on the same thread. Extraction to
 * disk checks each entry's path first, meters the output with one guard per operation, and notes
 * what it creates so that a failure can be rolled back. The atomic variant builds on this by
 * extracting into a neighbouring folder and renaming it into place.
 */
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
#include <sys/statvfs.h>
#include <unistd.h>

OBK_LOGGING_CATEGORY(OBKlibarchiveLog, "Utilities.OBKlibarchive")

namespace OBKlibarchive {

// Reads from a device, and the first step of an in-memory result, are this size.
static constexpr qsizetype kObkReadChunk = 131072;
// Outputs look at the disk's free space once per this many bytes written:
// often enough for the reserve, rare enough to cost nothing.
static constexpr qint64 kObkDiskCheckInterval = 1 << 20;

// One record per thread, so that parallel operations don't overwrite each other's reason.
static thread_local Failure obkLibarchiveFailure;
// Shared by the whole process; 0 means that no block size has been worked out yet.
static std::atomic<qint64> obkLibarchiveBlockSize{0};

Failure lastFailure()
{
    return obkLibarchiveFailure;
}

static void obkLibarchiveClearFailure()
{
    // Run at the start of operations such as extractAll and decompressData, so that a reason left
    // by an earlier call is not taken for theirs.
    obkLibarchiveFailure = Failure();
}

// The result is false in every case, so a caller can record the reason and leave in one return
// statement. A later failure replaces an earlier one.
static bool obkLibarchiveFail(OBKCompression::Error code, const QString &reason)
{
    obkLibarchiveFailure.code = code;
    obkLibarchiveFailure.reason = reason;
    return false;
}

static QString obkLibarchiveErrorText(struct archive *handle)
{
    // The text belongs to the handle, so it has to be copied out before the handle is freed;
    // libarchive returns null when it has recorded no error.
    const char *text = handle ? archive_error_string(handle) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown libarchive error");
}

QString entryName(struct archive_entry *entry)
{
    const char *name = archive_entry_pathname_utf8(entry);
    // The UTF-8 form is null when libarchive can't convert the stored name. The raw bytes are then
    // read as UTF-8, which may replace some characters but still gives the entry a name.
    if (!name) {
        name = archive_entry_pathname(entry);
    }
    return name ? QString::fromUtf8(name) : QString();
}

qint64 effectiveLimit(qint64 maxBytes, qint64 defaultLimit)
{
    // With a default of 256: 500 gives 500, 0 gives 256 and -1 gives 0. Callers test for limit >
    // 0, so the 0 returned here means no cap, unlike the 0 passed in.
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
    // The constructor can't report failure, so users of a reader check isValid() before they touch
    // the handle.
    if (!_handle) {
        qCWarning(OBKlibarchiveLog) << "Failed to create archive reader";
        return;
    }
    archive_read_support_filter_all(_handle);
    // Raw has to be asked for explicitly: libarchive leaves it out of "all" because it would
    // accept any input as a single entry.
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
    // May be called repeatedly, and the destructor calls it again. A reset reader has no handle
    // and can't be opened a second time.
    if (_handle) {
        archive_read_close(_handle);
        archive_read_free(_handle);
        _handle = nullptr;
    }
    // Cleared after the handle is freed, since an archive opened from memory reads straight from
    // these bytes.
    _resourceData.clear();
}

qint64 ArchiveReader::sourceSize() const
{
    // Resource archives are measured by their loaded bytes, others by the file on disk. A file
    // that doesn't exist gives 0, which progress callbacks take as an unknown total.
    if (!_resourceData.isEmpty()) {
        return _resourceData.size();
    }
    return QFileInfo(_sourcePath).size();
}

// ---------------------------------------------------------------------------
// Opening

qint64 readBlockSize(const QString &path)
{
    // The first answer is kept for the life of the process and reused for other paths. Threads
    // that arrive together may each compute it; whichever value is stored last remains.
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
    // Falls back to the root file system when the path is empty or its storage can't be
    // determined.
    if (block <= 0) {
        block = QStorageInfo::root().blockSize();
    }
    // Sixteen file system blocks, kept between 16 KiB and 128 KiB: blocks of 4096 give 65536,
    // blocks of 512 would give 8192 and are raised to 16384. With no block size known it is 65536.
    const qint64 value = block > 0 ? qBound(qint64(16384), 16LL * block, qint64(131072)) : 65536;
    obkLibarchiveBlockSize.store(value);
    return value;
}

bool openArchive(ArchiveReader &reader, const QString &path)
{
    if (!reader.isValid()) {
        return obkLibarchiveFail(OBKCompression::InternalError, QStringLiteral("Failed to create archive reader"));
    }
    // Remembered before opening because sourceSize() measures this path later.
    reader._sourcePath = path;
    // Qt resources exist only inside the program, where libarchive's file functions can't reach
    // them, so they are loaded whole and opened from memory.
    if (OBKFileHelper::isQtResource(path)) {
        QFile file(OBKFileHelper::toLocalPath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(OBKlibarchiveLog) << "Failed to open file:" << path << file.errorString();
            return obkLibarchiveFail(OBKCompression::FileNotFound, file.errorString());
        }
        // Kept in the reader rather than in a local, because libarchive doesn't copy the buffer
        // and reads from it for as long as the handle is open.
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
    // The path is converted to the file system's own byte encoding, since libarchive passes it to
    // the system unchanged.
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
    // libarchive settles the format while reading the first header, so this has something to log
    // only after that.
    const char *format = archive_format_name(handle);
    const char *filter = archive_filter_name(handle, 0);
    if (format && *format) {
        qCDebug(OBKlibarchiveLog) << "Detected format:" << format << "filter:" << (filter ? filter : "none");
    }
}

// ---------------------------------------------------------------------------
// Entries

Walk forEachEntry(struct archive *handle, const EntryVisitor &visitor)
{
    for (;;) {
        // The entry belongs to the handle and is reused for the next header: a visitor may use it
        // during its call but must not keep the pointer. Data the visitor leaves unread is skipped
        // by the next header read.
        struct archive_entry *entry = nullptr;
        const int result = archive_read_next_header(handle, &entry);
        if (result == ARCHIVE_EOF) {
            return Walk::End;
        }
        // A warning still delivers a usable entry, so the walk logs it and goes on; any other
        // result except success ends the walk.
        if (result == ARCHIVE_WARN) {
            qCWarning(OBKlibarchiveLog) << "Archive warning:" << obkLibarchiveErrorText(handle);
        } else if (result != ARCHIVE_OK) {
            const QString error = obkLibarchiveErrorText(handle);
            qCWarning(OBKlibarchiveLog) << "Failed to read header:" << error;
            obkLibarchiveFail(OBKCompression::InvalidArchive, error);
            return Walk::Failed;
        }
        // Stopping leaves the handle positioned on this entry. findEntry and firstEntry rely on
        // that, since their callers read the entry's data next.
        if (!visitor(entry)) {
            return Walk::Stopped;
        }
    }
}

bool findEntry(struct archive *handle, const QString &name)
{
    // The visitor asks to go on while the names differ, so Stopped means found. The comparison is
    // exact and case-sensitive, and of several entries with the same name the first is taken.
    const Walk walk = forEachEntry(handle, [&name](struct archive_entry *entry) { return entryName(entry) != name; });
    if (walk == Walk::End) {
        qCWarning(OBKlibarchiveLog) << "File not found in archive:" << name;
        return obkLibarchiveFail(OBKCompression::FileNotFoundInArchive,
                                 QStringLiteral("File not found in archive: ") + name);
    }
    // If the walk failed, forEachEntry has already recorded why.
    return walk == Walk::Stopped;
}

bool firstEntry(struct archive *handle, struct archive_entry **entry)
{
    const Walk walk = forEachEntry(handle, [entry](struct archive_entry *first) {
        // Callers that want just the position may pass null. A pointer handed out stays valid only
        // until the next header is read.
        if (entry) {
            *entry = first;
        }
        return false;
    });
    if (walk == Walk::End) {
        qCWarning(OBKlibarchiveLog) << "No data in stream";
        return obkLibarchiveFail(OBKCompression::InvalidArchive, QStringLiteral("No data in stream"));
    }
    if (walk == Walk::Stopped) {
        logDetectedFormat(handle);
        return true;
    }
    return false;
}

// Hands the current entry's data blocks to the sink until the entry ends. The
// sink returns false (after recording why) to stop.
template<typename Sink>
static bool obkLibarchiveForEachBlock(struct archive *handle, Sink &&sink, const char *readErrorText = "Read error:")
{
    for (;;) {
        const void *block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        // The block is libarchive's own buffer and is valid until the next read. Offset is its
        // place within the entry and may jump ahead where a sparse file has a hole.
        const int result = archive_read_data_block(handle, &block, &length, &offset);
        if (result == ARCHIVE_EOF) {
            return true;
        }
        // Stricter than the header walk: even a warning ends the read as a failure, so doubtful
        // data is not passed on as complete.
        if (result != ARCHIVE_OK) {
            const QString error = obkLibarchiveErrorText(handle);
            qCWarning(OBKlibarchiveLog) << readErrorText << error;
            return obkLibarchiveFail(OBKCompression::InvalidArchive, error);
        }
        if (!sink(static_cast<const char *>(block), static_cast<qint64>(length), static_cast<qint64>(offset))) {
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Limits

static bool obkLibarchiveSizeExceeded(qint64 limit)
{
    qCWarning(OBKlibarchiveLog) << "Size limit exceeded:" << limit << "bytes";
    return obkLibarchiveFail(OBKCompression::SizeLimitExceeded,
                             QStringLiteral("Size limit exceeded: %1 bytes").arg(limit));
}

static DiskSpace obkLibarchiveStatDisk(const QString &directoryPath)
{
    struct statvfs info {};
    // When the query fails, the default value is returned in place of measured numbers.
    if (::statvfs(QFile::encodeName(directoryPath).constData(), &info) != 0) {
        return {};
    }
    // f_bavail counts the blocks ordinary users may still take, without those kept back for the
    // superuser. Both factors are widened before multiplying, so large disks don't overflow a
    // narrower type.
    return {static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize),
            static_cast<qint64>(info.f_blocks) * static_cast<qint64>(info.f_frsize)};
}

// Null selects the real statvfs query. A probe set here replaces it for the whole process and may
// be swapped while other threads extract.
static std::atomic<DiskSpaceProbe> obkLibarchiveDiskProbe{nullptr};

void setDiskSpaceProbe(DiskSpaceProbe probe)
{
    obkLibarchiveDiskProbe.store(probe);
}

bool hasRoomFor(const QString &directoryPath, qint64 bytes)
{
    const DiskSpaceProbe probe = obkLibarchiveDiskProbe.load();
    const DiskSpace space = probe ? probe(directoryPath) : obkLibarchiveStatDisk(directoryPath);
    // Negative free space means unknown, and an unknown disk does not block the output.
    if (space.available < 0) {
        return true;
    }
    // A 100 GiB disk keeps 5 GiB free, while on a 10 GiB disk 5 percent is just 0.5 GiB and the
    // fixed 1 GiB applies. Dividing before multiplying keeps the product small, at the cost of
    // rounding the total down to a multiple of 100 bytes.
    const qint64 reserve = qMax(OBKCompression::MinFreeDiskBytes,
                                qMax<qint64>(0, space.total) / 100 * OBKCompression::MinFreeDiskPercent);
    // With 8 GiB available and a reserve of 5 GiB, 2 GiB more is accepted because 6 remain, and 4
    // GiB more is refused. A negative size counts as nothing.
    if (space.available - qMax<qint64>(0, bytes) >= reserve) {
        return true;
    }
    qCWarning(OBKlibarchiveLog) << "Insufficient disk space in" << directoryPath << "- available" << space.available
                                << "bytes, needed" << bytes << "bytes and a reserve of" << reserve << "bytes";
    return obkLibarchiveFail(OBKCompression::InsufficientDiskSpace,
                             QStringLiteral("Insufficient disk space: the output would leave less than %1 free")
                                 .arg(formatByteSize(static_cast<quint64>(reserve))));
}

qsizetype grownCapacity(qsizetype capacity, qsizetype required, qint64 cap)
{
    if (required <= capacity) {
        return capacity;
    }
    // Doubling keeps the total copying proportional to the final size. An empty buffer starts at
    // one read chunk, so small results settle in one allocation.
    qsizetype grown = qMax(required, capacity > 0 ? 2 * capacity : qsizetype(kObkReadChunk));
    if (cap > 0) {
        // The cap trims the doubling but never goes below what is required: from 131072 with
        // 131073 required the result is 262144, or 200000 under a cap of 200000.
        grown = qMin(grown, qMax<qsizetype>(required, cap));
    }
    return grown;
}

namespace {
// Watches everything one operation writes to disk: the caller's cap, the
// expansion ratio against the compressed bytes read, and the disk's reserve.
struct ObkLibarchiveGuard {
    // Asked for the compressed bytes consumed so far. It is borrowed, so the guard must not be
    // used after the reader has been reset.
    struct archive *reader = nullptr;
    QString directory;
    // 0 or less means no cap; effectiveLimit has already turned the caller's maxBytes into this
    // form.
    qint64 limit = 0;
    qint64 written = 0;
    // Sum of the sizes announced by headers, kept apart from written so that an entry isn't
    // counted twice against the same cap.
    qint64 declared = 0;
    // Starts at 0 so that the first non-empty block already triggers a look at the disk.
    qint64 nextDiskCheck = 0;

    // Sizes from headers count as well as data: a sparse entry writes little
    // data but becomes a file of its full size.
    bool admitDeclared(qint64 size)
    {
        declared += size;
        // The sum runs over the whole operation: under a limit of 100, an entry of 60 passes and a
        // following one of 50 is refused at 110, before its file is created.
        return limit <= 0 || declared <= limit || obkLibarchiveSizeExceeded(limit);
    }

    // Called before length more bytes are written.
    bool admit(qint64 length)
    {
        const qint64 after = written + length;
        // The test precedes the write, so the output may reach the limit exactly but never passes
        // it.
        if (limit > 0 && after > limit) {
            return obkLibarchiveSizeExceeded(limit);
        }
        // Filter -1 stands for the raw input side, so this is the compressed count. The minimum of
        // 1 keeps the ratio test meaningful before anything has been counted.
        const qint64 consumed = qMax<qint64>(1, archive_filter_bytes(reader, -1));
        // Both bounds must be passed. After 1 MiB of input up to 200 MiB may be written; after 300
        // KiB the ratio alone would allow about 58 MiB, so the 64 MiB grace decides.
        if (after > OBKCompression::ExpansionGraceBytes && after > OBKCompression::MaxExpansionRatio * consumed) {
            qCWarning(OBKlibarchiveLog) << "Expansion limit exceeded:" << after << "bytes from" << consumed
                                        << "compressed bytes";
            return obkLibarchiveFail(OBKCompression::ExpansionLimitExceeded,
                                     QStringLiteral("Expansion limit exceeded: past its first %1 the output grew "
                                                    "beyond %2 times the compressed size")
                                         .arg(formatByteSize(static_cast<quint64>(OBKCompression::ExpansionGraceBytes)))
                                         .arg(OBKCompression::MaxExpansionRatio));
        }
        if (after > nextDiskCheck) {
            // Asks for room for this block alone, since the free space is measured anew at each
            // check.
            if (!hasRoomFor(directory, length)) {
                return false;
            }
            nextDiskCheck = after + kObkDiskCheckInterval;
        }
        // Advanced only for accepted blocks; a refusal leaves the count as it was.
        written = after;
        return true;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Single streams and entries

// Commits a complete output; an incomplete one is discarded, so the target
// keeps its previous content.
static bool obkLibarchiveFinishOutput(QSaveFile &out, bool complete)
{
    if (!complete) {
        // QSaveFile writes to a temporary file, which is thrown away here. No reason is recorded
        // because whoever stopped the writing has done so already.
        out.cancelWriting();
        return false;
    }
    // Commit moves the temporary file over the target in one step, so readers see the old or the
    // new content and no mixture.
    if (!out.commit()) {
        qCWarning(OBKlibarchiveLog) << "Failed to commit output file:" << out.errorString();
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Failed to write %1 - %2").arg(out.fileName(), out.errorString()));
    }
    return true;
}

static bool obkLibarchiveCancelled(const OBKCompression::ProgressCallback &progress, struct archive *handle,
                                   qint64 totalBytes, const char *cancelText)
{
    // True means stop, the reverse of the callback's own answer. The callback is invoked here even
    // if nobody wants to cancel, because the same call reports progress.
    if (!progress || progress(archive_filter_bytes(handle, -1), totalBytes)) {
        return false;
    }
    qCDebug(OBKlibarchiveLog) << cancelText;
    obkLibarchiveFail(OBKCompression::Cancelled, OBKCompression::errorString(OBKCompression::Cancelled));
    return true;
}

QByteArray readAllData(struct archive *handle, qint64 maxBytes, qint64 declaredSize)
{
    const qint64 limit = effectiveLimit(maxBytes, OBKCompression::DefaultMaxMemoryBytes);
    QByteArray result;
    // The declared size is just a hint for one allocation. One above the limit is ignored here and
    // not refused, since the blocks that really arrive are measured below.
    if (declaredSize > 0 && (limit <= 0 || declaredSize <= limit)) {
        result.reserve(declaredSize);
    }
    const bool read = obkLibarchiveForEachBlock(handle, [&](const char *data, qint64 length, qint64 offset) {
        // Where the result will end after this block. With 100 bytes held, a block of 20 at offset
        // 150 ends at 170: 50 zeros fill the gap, then the data follows.
        const qint64 end = qMax<qint64>(offset, result.size()) + length;
        // Checked before memory is reserved or zeros are filled in, so a huge hole can't cause a
        // huge allocation under a cap.
        if (limit > 0 && end > limit) {
            return obkLibarchiveSizeExceeded(limit);
        }
        if (end > result.capacity()) {
            result.reserve(grownCapacity(result.capacity(), end, limit));
        }
        // Holes of sparse data read as zeros.
        if (offset > result.size()) {
            result.append(offset - result.size(), '\0');
        }
        result.append(data, length);
        return true;
    });
    if (!read) {
        // Partial data is dropped. An entry without content gives an empty array as well, so the
        // array alone doesn't tell the two apart.
        return {};
    }
    return result;
}

bool writeEntryToFile(struct archive *handle, const QString &outputPath,
                      const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes)
{
    // The target is not touched until the commit at the end; until then the data goes to a
    // temporary file.
    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly)) {
        qCWarning(OBKlibarchiveLog) << "Failed to open output file:" << outputPath << out.errorString();
        return obkLibarchiveFail(OBKCompression::IOError, QStringLiteral("Failed to open output file: %1 - %2")
                                                              .arg(outputPath, out.errorString()));
    }
    ObkLibarchiveGuard guard;
    guard.reader = handle;
    // The free space is checked in the target's folder, where the temporary file grows.
    guard.directory = QFileInfo(outputPath).absolutePath();
    guard.limit = effectiveLimit(maxBytes, OBKCompression::DefaultMaxExtractBytes);
    // The furthest byte written so far, which is the file's size even if blocks don't arrive in
    // order.
    qint64 end = 0;
    const bool read = obkLibarchiveForEachBlock(handle, [&](const char *data, qint64 length, qint64 offset) {
        // Counts how far the file grows, holes included: a first block of 24 bytes at offset 1000
        // is admitted as 1024. A block that lies wholly within what exists adds 0.
        if (!guard.admit(qMax<qint64>(0, offset + length - end))) {
            return false;
        }
        // Seeking past the end leaves a hole that reads as zeros, so sparse content comes out
        // right without writing the zeros.
        if (offset != out.pos() && !out.seek(offset)) {
            qCWarning(OBKlibarchiveLog) << "Failed to seek:" << out.errorString();
            return obkLibarchiveFail(OBKCompression::IOError, out.errorString());
        }
        // A short write counts as a failure too, so a full disk can't leave a truncated file that
        // looks complete.
        if (out.write(data, length) != length) {
            qCWarning(OBKlibarchiveLog) << "Failed to write output:" << out.errorString();
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Failed to write %1 - %2").arg(outputPath, out.errorString()));
        }
        end = qMax(end, offset + length);
        // The progress call comes after the write, so a cancel takes effect at block boundaries
        // and the block just written is discarded with the rest.
        return !obkLibarchiveCancelled(progress, handle, totalBytes, "Decompression cancelled by user");
    }, archive_format(handle) == ARCHIVE_FORMAT_RAW ? "Decompression error:" : "Read error:");
    if (!obkLibarchiveFinishOutput(out, read)) {
        return false;
    }
    qCDebug(OBKlibarchiveLog) << "Wrote" << end << "bytes to" << outputPath;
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
    // The input is read in place, not copied; it outlives the reader, which is destroyed when this
    // function returns.
    if (archive_read_open_memory(reader.handle(), data.constData(), static_cast<size_t>(data.size())) != ARCHIVE_OK) {
        qCWarning(OBKlibarchiveLog) << "Failed to open compressed data:" << obkLibarchiveErrorText(reader.handle());
        obkLibarchiveFail(OBKCompression::InvalidArchive, obkLibarchiveErrorText(reader.handle()));
        return {};
    }
    struct archive_entry *entry = nullptr;
    if (!firstEntry(reader.handle(), &entry)) {
        return {};
    }
    // A stream whose header names no size passes -1, which skips the early reservation and lets
    // the buffer grow as data arrives.
    QByteArray result = readAllData(reader.handle(), maxBytes,
                                    archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1);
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
    // The slash keeps neighbours apart: for root "/out", "/out/a" is inside and "/output" is not.
    // A root of "/" already ends in one. The comparison is purely textual, so both paths must be
    // resolved or cleaned beforehand.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

static QString obkLibarchiveReadLink(const QString &path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), static_cast<size_t>(buffer.size()));
    // readlink adds no terminating zero, so the count it returns decides the length. A failure
    // gives a null text.
    return n < 0 ? QString() : QFile::decodeName(buffer.left(n));
}

// Where an absolute path really leads: walks it component by component and
// follows the symbolic links that exist on disk (a lexical clean-up would
// take "link/.." for the link's folder, the file system does not). Empty
// when links loop.
static QString obkLibarchiveResolve(const QString &absolutePath, int depth = 0)
{
    // Counts nested links, not path parts. Links that point at each other deepen the recursion
    // until this ends it, and the null result passes up through every level.
    if (depth > 40) {
        return QString();
    }
    // Holds the resolved path so far without a trailing slash; empty stands for the file system
    // root.
    QString current;
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            // Drops the last part: "/a/b" becomes "/a", and "/a" becomes empty. At the root
            // lastIndexOf gives -1, so the length is held at 0 and \"..\" stays at the root, as it
            // does on disk.
            current.truncate(qMax<qsizetype>(0, current.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = current + QLatin1Char('/') + part;
        // Parts that don't exist yet are not links and are appended as they stand, so a path can
        // be judged before it is created.
        if (QFileInfo(next).isSymLink()) {
            const QString link = obkLibarchiveReadLink(next);
            // A relative target starts from the folder holding the link, which is already
            // resolved. For "/out/l" pointing to "../x" this resolves "/out/../x" and continues
            // from "/x".
            current = obkLibarchiveResolve(link.startsWith(QLatin1Char('/')) ? link : current + QLatin1Char('/') + link,
                                           depth + 1);
            if (current.isNull()) {
                return QString();
            }
            // Back to the empty form, otherwise the next part would be appended as "//part" and
            // the text comparison with the output folder would fail.
            if (current == QLatin1String("/")) {
                current.clear();
            }
        } else {
            current = next;
        }
    }
    return current.isEmpty() ? QStringLiteral("/") : current;
}

// The one containment rule: the place path leads to on disk, links that
// already exist followed, is the output folder or below it.
static bool obkLibarchiveLeadsInside(const QString &root, const QString &path)
{
    const QString resolved = obkLibarchiveResolve(path);
    // An empty result comes from a link loop and is refused. The root must itself be free of
    // links, which obkLibarchiveSetRoot arranges, or nothing would match it.
    return !resolved.isEmpty() && obkLibarchiveIsInside(root, resolved);
}

namespace {
// Named after this file: unity builds merge translation units.
struct ObkLibarchiveExtraction {
    // Absolute and, where the folder exists, canonical; every containment test compares against
    // it.
    QString root;
    // Folders already seen on disk or made here, so that an archive with many files in one folder
    // doesn't query the disk for it again and again.
    QSet<QString> knownDirectories;
    // Files and links alike, noted as soon as their header has been written, because a rollback
    // must also remove a half-written one.
    QStringList extractedFiles;
    // The paths a hard link entry may point to.
    QSet<QString> extractedRegularFiles;
    // Kept in order of creation, a parent before its children, so the reverse order empties a tree
    // from the bottom up.
    QStringList createdDirectories;
    QStringList symlinks;
    // Only these entry names, when set; each one refused is a failure.
    QSet<QString> selection;
    // Names already written. It tells when the selection is complete, which names are missing at
    // the end, and which later duplicates to pass over.
    QSet<QString> selected;
};
} // namespace

// The one rollback: what this extraction created goes again, files first,
// then its folders from the deepest up. Folders that existed before stay.
static void obkLibarchiveRollback(const ObkLibarchiveExtraction &state)
{
    for (const QString &file : state.extractedFiles) {
        QFile::remove(file);
    }
    for (auto it = state.createdDirectories.crbegin(); it != state.createdDirectories.crend(); ++it) {
        // rmdir removes empty folders only, so a folder that meanwhile holds something else stays.
        QDir().rmdir(*it);
    }
}

// Links are checked as they arrive, but a later entry may change what an
// earlier link resolves to; check them all again once everything is on disk.
static void obkLibarchiveSweepSymlinks(const ObkLibarchiveExtraction &state)
{
    for (const QString &link : state.symlinks) {
        // A later entry of the same name may have replaced the link with a file or folder, which
        // must not be removed here.
        if (!QFileInfo(link).isSymLink()) {
            continue;
        }
        const QString target = obkLibarchiveReadLink(link);
        // The target is relative, as absolute ones were refused on arrival, so it is judged from
        // the link's own folder. An escaping link is removed without failing the extraction.
        if (!obkLibarchiveLeadsInside(state.root, QFileInfo(link).path() + QLatin1Char('/') + target)) {
            qCWarning(OBKlibarchiveLog) << "Removed symlink escaping output directory:" << link << "->" << target;
            QFile::remove(link);
        }
    }
}

// Decides whether an entry may be written and rewrites its path (and link
// target) to the contained absolute form. An empty result means yes, else it
// says why not. Nothing is created here: the whole path is checked before the
// writer makes any folder of it.
static QString obkLibarchivePrepareEntry(ObkLibarchiveExtraction &state, struct archive_entry *entry,
                                         QString &absoluteTarget)
{
    const QString name = entryName(entry);
    const QString target = state.root.isEmpty() ? name : OBKFileHelper::joinPath(state.root, name);
    // Cleaning resolves \"..\" in the text: under "/out" the name "a/../../x" becomes "/x" and
    // fails the check below, while "a/../x" becomes "/out/x" and passes.
    absoluteTarget = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const mode_t type = archive_entry_filetype(entry);

    // The entry itself may replace a link; the folders leading to it may not
    // lead elsewhere. The output folder itself ("./") is only a folder.
    const bool isRoot = absoluteTarget == state.root;
    // Three tests in turn: the cleaned text must lie inside, the root itself may only be a folder,
    // and the parent must still lie inside once links on disk are followed. Only the parent is
    // followed, since the last part may be a link that this entry replaces.
    if (!obkLibarchiveIsInside(state.root, absoluteTarget) || (isRoot && type != AE_IFDIR)
        || (!isRoot && !obkLibarchiveLeadsInside(state.root, QFileInfo(absoluteTarget).path()))) {
        qCWarning(OBKlibarchiveLog) << "Skipping path traversal attempt:" << name;
        return QStringLiteral("Refusing to extract outside the output directory: ") + name;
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
            return QStringLiteral("Refusing to link to a file outside this extraction: ") + name;
        }
        // Rewritten to the absolute path because the disk writer would look up a relative one from
        // the process's current folder.
        archive_entry_set_hardlink_utf8(entry, linkTarget.toUtf8().constData());
    } else if (type == AE_IFLNK) {
        const char *rawLink = archive_entry_symlink_utf8(entry);
        if (!rawLink) {
            rawLink = archive_entry_symlink(entry);
        }
        const QString link = QString::fromUtf8(rawLink ? rawLink : "");
        // A missing target ends up here too, as an empty text. Absolute targets are refused even
        // if they point into the output, since they would break once the folder is moved.
        if (link.isEmpty() || link.startsWith(QLatin1Char('/'))) {
            qCWarning(OBKlibarchiveLog) << "Skipping symlink with absolute target:" << name << "->" << link;
            return QStringLiteral("Refusing a link to an absolute path: ") + name;
        }
        // Seen from "/out/sub", a link to "../a" leads to "/out/a" and is accepted; "../../etc"
        // leads to "/etc" and is refused.
        if (!obkLibarchiveLeadsInside(state.root, QFileInfo(absoluteTarget).path() + QLatin1Char('/') + link)) {
            qCWarning(OBKlibarchiveLog) << "Skipping symlink escaping output directory:" << name << "->" << link;
            return QStringLiteral("Refusing a link that leads outside the output directory: ") + name;
        }
    } else if (type == AE_IFDIR) {
        // Archived modes are replaced by fixed ones. A folder archived as read-only would
        // otherwise keep later entries from being created in it.
        archive_entry_set_perm(entry, 0755);
    } else if (type == AE_IFREG) {
        // Files lose their execute bits along with set-id bits, whatever the archive says.
        archive_entry_set_perm(entry, 0644);
    } else {
        // What remains are devices, pipes, sockets and unknown types, none of which belongs in
        // extracted content.
        qCWarning(OBKlibarchiveLog) << "Skipping special file:" << name;
        return QStringLiteral("Refusing to extract a special file: ") + name;
    }
    // From here on the entry carries an absolute path, which is why the disk writer isn't told to
    // reject absolute ones.
    archive_entry_set_pathname_utf8(entry, absoluteTarget.toUtf8().constData());
    return QString();
}

// Folders between the root and the entry that don't exist yet, outermost
// first. The disk writer creates them (refusing to pass through links); we
// note them so a rollback can remove them again.
static QStringList obkLibarchiveMissingParents(ObkLibarchiveExtraction &state, const QString &absoluteTarget)
{
    QStringList missing;
    QString dir = QFileInfo(absoluteTarget).path();
    // Climbs from the entry towards the root and stops at the first folder that exists. For
    // "/out/a/b/f" with just "/out" present the result is "/out/a", "/out/a/b".
    while (!dir.isEmpty() && dir != state.root && obkLibarchiveIsInside(state.root, dir)) {
        if (state.knownDirectories.contains(dir)) {
            break;
        }
        const QFileInfo info(dir);
        // exists() follows links and is false for a dangling one, so links are asked about
        // separately; neither is ours to remove in a rollback.
        if (info.exists() || info.isSymLink()) {
            state.knownDirectories.insert(dir);
            break;
        }
        // Prepending turns the upward climb into an outermost-first list, the order
        // createdDirectories depends on.
        missing.prepend(dir);
        dir = info.path();
    }
    return missing;
}

static bool obkLibarchiveWriterFailed(struct archive *writer, const QString &target, const char *what,
                                      bool namesTarget = true)
{
    // Fetched first, while the writer still holds the text. The flag changes just the log line;
    // the recorded reason names the target either way.
    const QString error = obkLibarchiveErrorText(writer);
    if (namesTarget) {
        qCWarning(OBKlibarchiveLog) << what << target << ":" << error;
    } else {
        qCWarning(OBKlibarchiveLog) << what << error;
    }
    return obkLibarchiveFail(OBKCompression::IOError, QStringLiteral("Failed to write %1 - %2").arg(target, error));
}

// Writes one prepared entry: header, data, finish. Records what it created.
static bool obkLibarchiveWriteEntry(struct archive *reader, struct archive *writer, ObkLibarchiveExtraction &state,
                                    struct archive_entry *entry, const QString &absoluteTarget,
                                    ObkLibarchiveGuard &guard, const OBKCompression::ProgressCallback &progress,
                                    qint64 totalBytes)
{
    const mode_t type = archive_entry_filetype(entry);
    const bool isHardlink = archive_entry_hardlink(entry) != nullptr;
    // Tested before the header is written, so an entry announcing too much leaves no file behind.
    if (type == AE_IFREG && archive_entry_size_is_set(entry) && !guard.admitDeclared(archive_entry_size(entry))) {
        return false;
    }
    // This and the next check must come before the header, because writing the header creates the
    // entry and its parents, after which old and new can't be told apart.
    const QStringList missingParents = obkLibarchiveMissingParents(state, absoluteTarget);
    const bool existedBefore = QFileInfo::exists(absoluteTarget) || QFileInfo(absoluteTarget).isSymLink();

    const int header = archive_write_header(writer, entry);
    if (header == ARCHIVE_WARN) {
        qCWarning(OBKlibarchiveLog) << "Warning for" << absoluteTarget << ":" << obkLibarchiveErrorText(writer);
    } else if (header != ARCHIVE_OK) {
        return obkLibarchiveWriterFailed(writer, absoluteTarget, "Failed to write header for");
    }
    for (const QString &dir : missingParents) {
        // Noted only if the folder is really there now, so a rollback doesn't try to remove
        // something that was never made.
        if (QFileInfo(dir).isDir()) {
            state.createdDirectories.append(dir);
            state.knownDirectories.insert(dir);
        }
    }
    if (type == AE_IFDIR && !isHardlink) {
        if (!state.knownDirectories.contains(absoluteTarget)) {
            state.knownDirectories.insert(absoluteTarget);
            // A folder that was there before the extraction is remembered as known but not as
            // created, so a rollback leaves it alone.
            if (!existedBefore) {
                state.createdDirectories.append(absoluteTarget);
            }
        }
    } else {
        // Recorded before any data is written, so a read error, limit or cancel further down still
        // gets this file removed.
        state.extractedFiles.append(absoluteTarget);
        if (type == AE_IFLNK && !isHardlink) {
            state.symlinks.append(absoluteTarget);
        } else {
            // Hard links count as well, so a later hard link may point to this one.
            state.extractedRegularFiles.insert(absoluteTarget);
        }
    }

    // Sizes in some headers (streamed zip entries) are unknown until the data
    // has been read: read whenever the entry may carry data.
    const bool mayHaveData = type == AE_IFREG || isHardlink;
    if (mayHaveData && (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry))) {
        const bool read = obkLibarchiveForEachBlock(reader, [&](const char *block, qint64 length, qint64 offset) {
            if (!guard.admit(length)) {
                return false;
            }
            // libarchive's error codes are negative and grow worse downwards, so below
            // ARCHIVE_WARN means a real failure; plain warnings pass.
            if (archive_write_data_block(writer, block, static_cast<size_t>(length), offset) < ARCHIVE_WARN) {
                return obkLibarchiveWriterFailed(writer, absoluteTarget, "Failed to write data:", false);
            }
            // Checked after each block, so even a single very large entry can be cancelled midway.
            return !obkLibarchiveCancelled(progress, reader, totalBytes, "Extraction cancelled by user");
        }, "Failed to read data:");
        if (!read) {
            return false;
        }
    }
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
        return obkLibarchiveWriterFailed(writer, absoluteTarget, "Failed to finish entry:", false);
    }
    return true;
}

static bool obkLibarchiveExtract(ArchiveReader &reader, ObkLibarchiveExtraction &state,
                                 const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes)
{
    if (!reader.isValid()) {
        return obkLibarchiveFail(OBKCompression::InternalError, QStringLiteral("Failed to create archive reader"));
    }
    struct archive *writer = archive_write_disk_new();
    if (!writer) {
        // The reader is closed on this path too: callers can rely on it being used up when this
        // function returns.
        reader.reset();
        return obkLibarchiveFail(OBKCompression::InternalError, QStringLiteral("Failed to create disk writer"));
    }
    // Restore times; refuse to write through links or along ".." paths.
    // Owners, set-id bits, ACLs, flags and extended attributes stay off.
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                               | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(writer);

    // One guard for the whole operation, so the cap and the expansion ratio apply to the sum of
    // the entries and can't be dodged by many small files.
    ObkLibarchiveGuard guard;
    guard.reader = reader.handle();
    guard.directory = state.root;
    guard.limit = effectiveLimit(maxBytes, OBKCompression::DefaultMaxExtractBytes);

    // Needed beside the walk's result, because Stopped may mean either an error or a selection
    // that is complete.
    bool failed = false;
    bool first = true;
    const Walk walk = forEachEntry(reader.handle(), [&](struct archive_entry *entry) {
        if (first) {
            logDetectedFormat(reader.handle());
            first = false;
        }
        const bool selective = !state.selection.isEmpty();
        const QString name = entryName(entry);
        // The first entry with a selected name wins and later duplicates are passed over. A whole
        // extraction has no such test, so there a later duplicate replaces the earlier one.
        if (selective && (!state.selection.contains(name) || state.selected.contains(name))) {
            return true;
        }
        QString absoluteTarget;
        const QString refusal = obkLibarchivePrepareEntry(state, entry, absoluteTarget);
        if (!refusal.isEmpty()) {
            // Skipped in a whole extraction; a selected entry must be written.
            if (!selective) {
                return true;
            }
            failed = true;
            // Returns false, which both records the refusal and stops the walk.
            return obkLibarchiveFail(OBKCompression::PermissionDenied, refusal);
        }
        if (!obkLibarchiveWriteEntry(reader.handle(), writer, state, entry, absoluteTarget, guard, progress,
                                     totalBytes)) {
            failed = true;
            return false;
        }
        if (selective) {
            state.selected.insert(name);
            // Stops as soon as the last wanted name is written, so the rest of the archive isn't
            // read.
            return state.selected.size() < state.selection.size();
        }
        return true;
    });
    reader.reset();
    // Closing applies what libarchive put off until the end, such as folder times. It must happen
    // before a caller rolls back or sweeps links, which expect the writer to be finished.
    archive_write_close(writer);
    archive_write_free(writer);
    return walk != Walk::Failed && !failed;
}

// Prepares the output folder. The canonical root holds no links, so the
// writer's link check never trips over the path leading to the output.
static void obkLibarchiveSetRoot(ObkLibarchiveExtraction &state, const QString &outputDirectoryPath)
{
    // Comes first because a canonical path can be determined only for something that exists; for a
    // missing folder it is empty and the cleaned absolute path is used.
    OBKFileHelper::ensureDirectoryExists(outputDirectoryPath);
    state.root = QFileInfo(outputDirectoryPath).canonicalFilePath();
    if (state.root.isEmpty()) {
        state.root = QDir::cleanPath(QFileInfo(outputDirectoryPath).absoluteFilePath());
    }
    // Marking the root as known keeps it out of createdDirectories, so a rollback empties the
    // output folder but doesn't remove it.
    state.knownDirectories.insert(state.root);
}

// Consumes the reader: it is closed afterwards, whatever the outcome. Refused entries are skipped
// with a log line and don't make the result false, whereas damage, limits, write errors and
// cancelling do.
bool extractAll(ArchiveReader &reader, const QString &outputDirectoryPath,
                const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes)
{
    obkLibarchiveClearFailure();
    ObkLibarchiveExtraction state;
    obkLibarchiveSetRoot(state, outputDirectoryPath);
    if (!obkLibarchiveExtract(reader, state, progress, totalBytes, maxBytes)) {
        // A damaged, oversized or cancelled archive leaves nothing of itself.
        obkLibarchiveRollback(state);
        return false;
    }
    obkLibarchiveSweepSymlinks(state);
    return true;
}

bool extractSelected(ArchiveReader &reader, const QStringList &names, const QString &outputDirectoryPath,
                     const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes)
{
    obkLibarchiveClearFailure();
    ObkLibarchiveExtraction state;
    obkLibarchiveSetRoot(state, outputDirectoryPath);
    // As a set, repeated names count once; otherwise the size comparisons that detect completion
    // could never match.
    state.selection = QSet<QString>(names.cbegin(), names.cend());
    // Has to return here, because to obkLibarchiveExtract an empty selection means the whole
    // archive.
    if (state.selection.isEmpty()) {
        reader.reset();
        return true;
    }
    // A name that can only land outside is refused before anything is read.
    for (const QString &name : std::as_const(state.selection)) {
        if (!obkLibarchiveLeadsInside(state.root, QDir::cleanPath(OBKFileHelper::joinPath(state.root, name)))) {
            qCWarning(OBKlibarchiveLog) << "Skipping path traversal attempt:" << name;
            reader.reset();
            return obkLibarchiveFail(OBKCompression::PermissionDenied,
                                     QStringLiteral("Refusing to extract outside the output directory: ") + name);
        }
    }
    bool ok = obkLibarchiveExtract(reader, state, progress, totalBytes, maxBytes);
    // A clean walk to the end may still have missed names. That fails the whole call, so the
    // entries that were found are rolled back too.
    if (ok && state.selected.size() < state.selection.size()) {
        QStringList missing;
        // Goes through the caller's list and not the set, so the message names the missing entries
        // in the order they were asked for, each once.
        for (const QString &name : names) {
            if (!state.selected.contains(name) && !missing.contains(name)) {
                qCWarning(OBKlibarchiveLog) << "File not found in archive:" << name;
                missing.append(name);
            }
        }
        ok = obkLibarchiveFail(OBKCompression::FileNotFoundInArchive,
                               QStringLiteral("File not found in archive: ") + missing.join(QStringLiteral(", ")));
    }
    if (!ok) {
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
    // A path ending in a slash has no last part, and without a name there is nothing to rename the
    // staged folder to.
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

    // A first pass over the headers, made before anything is staged. It finds unreadable archives
    // early and supplies the total for the disk check.
    const OBKCompression::ArchiveStats stats = getArchiveStats(archivePath);
    if (stats.totalEntries == 0) {
        qCWarning(OBKlibarchiveLog) << "Archive is empty or invalid:" << archivePath;
        return obkLibarchiveFail(OBKCompression::InvalidArchive,
                                 QStringLiteral("Archive is empty or invalid: %1").arg(archivePath));
    }
    // Asks for room for the whole content at once. The extraction still checks as it writes,
    // because headers may not state every size.
    if (!hasRoomFor(parent, stats.totalUncompressedSize)) {
        return false;
    }

    // Placed beside the output so that both share a parent folder and the final step can be a
    // rename instead of a copy. Qt replaces the X characters with a unique part.
    QTemporaryDir staging(OBKFileHelper::joinPath(parent, QStringLiteral("%1.obk_stage_XXXXXX").arg(outputName)));
    // The folder becomes the output by being renamed, so its object must not delete it on
    // destruction. In return, each failure from here on has to call dropStaging.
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
    // The output has not been touched up to this point; a failure here costs just the staging
    // folder, and the reason recorded by extractAll stays in place.
    if (!extractAll(reader, stagingPath, progress, totalBytes, maxBytes)) {
        qCDebug(OBKlibarchiveLog) << "Staged extraction failed, cleaning up";
        dropStaging();
        return false;
    }

    QDir parentDir(parent);
    QString backupName;
    // A dangling link doesn't count as existing, so it is asked about separately. Links are
    // refused even if they lead to a folder, as the rename would move the link and not its
    // content.
    if (output.exists() || output.isSymLink()) {
        if (!output.isDir() || output.isSymLink()) {
            qCWarning(OBKlibarchiveLog) << "Output path exists and is not a directory:" << outputDirectoryPath;
            dropStaging();
            return obkLibarchiveFail(OBKCompression::IOError,
                                     QStringLiteral("Output path exists and is not a directory: %1").arg(outputDirectoryPath));
        }
        // Creating a temporary folder is used just to obtain a name that is not taken.
        QTemporaryDir placeholder(OBKFileHelper::joinPath(parent, QStringLiteral("%1.obk_backup_XXXXXX").arg(outputName)));
        placeholder.setAutoRemove(false);
        if (!placeholder.isValid()) {
            qCWarning(OBKlibarchiveLog) << "Failed to create backup directory placeholder:" << placeholder.errorString();
            dropStaging();
            return obkLibarchiveFail(OBKCompression::IOError, placeholder.errorString());
        }
        backupName = QFileInfo(placeholder.path()).fileName();
        // The placeholder makes way again so that the old output can be renamed to its name.
        parentDir.rmdir(backupName);
        // The old content is moved aside and not deleted, so it can be put back if the next rename
        // fails.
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
        // Puts the previous content back under its name. If that fails as well, it remains in the
        // backup folder and the log says so.
        if (!backupName.isEmpty() && !parentDir.rename(backupName, outputName)) {
            qCWarning(OBKlibarchiveLog) << "Failed to rollback backup for" << outputDirectoryPath;
        }
        return obkLibarchiveFail(OBKCompression::IOError,
                                 QStringLiteral("Failed to commit staged extraction for %1").arg(outputDirectoryPath));
    }
    if (!backupName.isEmpty()) {
        // Deleted only once the new folder is in place. A failure to delete it doesn't change the
        // result, since the output is complete by then.
        QDir(parentDir.filePath(backupName)).removeRecursively();
    }
    qCDebug(OBKlibarchiveLog) << "Atomic extraction committed:" << outputDirectoryPath;
    return true;
}

// ---------------------------------------------------------------------------
// Listing, validation, statistics

// Opens the archive and walks its entries; false when it can't be opened, a
// header is damaged or the visitor stops.
static bool obkLibarchiveWalkFile(const QString &archivePath, const std::function<bool(struct archive *,
                                                                                       struct archive_entry *)> &visitor)
{
    obkLibarchiveClearFailure();
    ArchiveReader reader;
    if (!reader.isValid() || !openArchive(reader, archivePath)) {
        return false;
    }
    struct archive *handle = reader.handle();
    // Only a walk that reaches the end counts, so a visitor that stops early makes the whole call
    // false.
    return forEachEntry(handle, [&](struct archive_entry *entry) { return visitor(handle, entry); }) == Walk::End;
}

QList<OBKCompression::ArchiveEntry> listEntriesWithMetadata(const QString &archivePath, bool *ok)
{
    QList<OBKCompression::ArchiveEntry> entries;
    const bool walked = obkLibarchiveWalkFile(archivePath, [&entries](struct archive *, struct archive_entry *entry) {
        OBKCompression::ArchiveEntry record;
        record.name = entryName(entry);
        record.size = archive_entry_size(entry);
        const time_t mtime = archive_entry_mtime(entry);
        // Entries without a time, or with one at or before 1970, keep an invalid date instead of
        // showing the epoch.
        if (mtime > 0) {
            record.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(mtime));
        }
        record.isDirectory = archive_entry_filetype(entry) == AE_IFDIR;
        // Strips the file type bits and keeps the permission, set-id and sticky bits: 0100644
        // becomes 0644.
        record.permissions = static_cast<quint32>(archive_entry_mode(entry)) & 07777u;
        entries.append(record);
        return true;
    });
    if (ok) {
        *ok = walked;
    }
    // Entries read before a damaged header are not returned. The ok flag tells this empty list
    // from that of an archive without entries.
    if (!walked) {
        return {};
    }
    qCDebug(OBKlibarchiveLog) << "Listed" << entries.size() << "entries with metadata in" << archivePath;
    return entries;
}

bool validateArchive(const QString &archivePath)
{
    return obkLibarchiveWalkFile(archivePath, [](struct archive *handle, struct archive_entry *entry) {
        // Reading the data and throwing it away makes libarchive decompress it and verify the
        // checksums the format provides, which the headers alone don't show. Nothing is stored, so
        // no size limit applies.
        const bool read = obkLibarchiveForEachBlock(handle, [](const char *, qint64, qint64) { return true; });
        if (!read) {
            qCWarning(OBKlibarchiveLog) << "Validation failed for entry:" << entryName(entry);
        }
        return read;
    });
}

OBKCompression::ArchiveStats getArchiveStats(const QString &archivePath)
{
    OBKCompression::ArchiveStats stats;
    const bool walked = obkLibarchiveWalkFile(archivePath, [&stats](struct archive *, struct archive_entry *entry) {
        ++stats.totalEntries;
        // Everything that isn't a folder counts as a file, symbolic links included.
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            ++stats.directoryCount;
        } else {
            ++stats.fileCount;
            const qint64 size = archive_entry_size(entry);
            stats.totalUncompressedSize += size;
            // Strictly greater, so the first of several equally large files is named; if no file
            // has a size above 0 the name stays empty.
            if (size > stats.largestFileSize) {
                stats.largestFileSize = size;
                stats.largestFileName = entryName(entry);
            }
        }
        return true;
    });
    if (!walked) {
        // All counts are 0 after a failure, which extractArchiveAtomic treats the same as an
        // archive without entries.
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
    // Sized on the first call and then reused. libarchive reads from this buffer after the
    // callback returns, so it lives in the source and not on the stack.
    if (source->buffer.size() != kObkReadChunk) {
        source->buffer.resize(kObkReadChunk);
    }
    const qint64 n = source->device->read(source->buffer.data(), kObkReadChunk);
    if (n < 0) {
        // The text goes through "%s" so that percent signs in it aren't taken as format codes.
        archive_set_error(handle, EIO, "%s", source->device->errorString().toUtf8().constData());
        return ARCHIVE_FATAL;
    }
    *buffer = source->buffer.constData();
    // A count of 0 tells libarchive that the input has ended.
    return static_cast<la_ssize_t>(n);
}

la_int64_t deviceSkipCallback(struct archive *, void *clientData, la_int64_t request)
{
    auto *source = static_cast<DeviceSource *>(clientData);
    QIODevice *device = source->device;
    // Random-access devices jump in one step. Sequential ones, and those whose seek fails, go
    // through the loop below, which reads and discards.
    if (!device->isSequential() && device->seek(device->pos() + request)) {
        return request;
    }
    char scratch[8192];
    la_int64_t skipped = 0;
    while (skipped < request) {
        // Never asks for more than is left to skip: a request of 20000 reads 8192, 8192 and 3616
        // bytes, so the next read starts exactly behind it.
        const qint64 want = qMin<qint64>(static_cast<qint64>(sizeof scratch), request - skipped);
        const qint64 n = device->read(scratch, want);
        if (n <= 0) {
            break;
        }
        skipped += n;
    }
    // May be less than requested when the device ends or fails; the return value tells libarchive
    // how far the skip really got.
    return skipped;
}

la_int64_t deviceSeekCallback(struct archive *, void *clientData, la_int64_t offset, int whence)
{
    QIODevice *device = static_cast<DeviceSource *>(clientData)->device;
    // A sequential device can't go back, so the seek is refused outright.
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
    // Success returns the new absolute position and not the distance moved: offset -22 from the
    // end of a 1000-byte device gives 978.
    return device->seek(target) ? target : ARCHIVE_FATAL;
}

int deviceCloseCallback(struct archive *, void *)
{
    // The device belongs to its owner and stays open.
    return ARCHIVE_OK;
}

} // namespace OBKlibarchive
