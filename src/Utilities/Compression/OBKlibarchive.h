#pragma once

#include "OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <archive.h>

#include <functional>

class QIODevice;
struct archive_entry;

OBK_DECLARE_LOGGING_CATEGORY(OBKlibarchiveLog)

// The engine beneath OBKCompression: opens archives from disk or resources,
// extracts them under path-safety rules with the size, expansion and disk
// reserve guards, progress and cancellation, decompresses single streams, and lists, validates and counts
// entries. Functions log and return false or an empty result; the reason of
// the last failure on this thread is kept in lastFailure().
namespace OBKlibarchive {

// Owns one libarchive read handle, and the bytes of a Qt resource while the
// handle reads them from memory.
class ArchiveReader
{
public:
    enum Formats { AllFormats, RawFormat };

    explicit ArchiveReader(Formats formats = AllFormats);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    struct archive *handle() const { return _handle; }
    bool isValid() const { return _handle != nullptr; }
    // Size of what the handle reads: the resource bytes or the file.
    qint64 sourceSize() const;
    // Closes and frees the handle now.
    void reset();

private:
    friend bool openArchive(ArchiveReader &reader, const QString &path);

    struct archive *_handle = nullptr;
    QString _sourcePath;
    QByteArray _resourceData;
};

// Why the last engine operation on this thread failed.
struct Failure {
    OBKCompression::Error code = OBKCompression::NoError;
    QString reason;
};
Failure lastFailure();

bool openArchive(ArchiveReader &reader, const QString &path);
qint64 readBlockSize(const QString &path);
void logDetectedFormat(struct archive *handle);
QString entryName(struct archive_entry *entry);

// Every road through the entries of an archive goes through forEachEntry, and
// every read of entry data through one loop, under one rule for the readers'
// warnings: a warning on a header (a name that doesn't convert to the
// locale, a record the reader ignores) is logged and the entry is read; a
// warning while reading data is an error, since the readers report checksum
// mismatches that way.
enum class Walk { End, Stopped, Failed };
// Returns false to stop the walk.
using EntryVisitor = std::function<bool(struct archive_entry *entry)>;
// Hands every entry to the visitor in archive order. End is the archive's
// real end: a header that can't be read is Failed (recorded), never a shorter
// archive.
Walk forEachEntry(struct archive *handle, const EntryVisitor &visitor);
// Moves to the first entry named name; false when the archive is damaged or
// holds no such entry (FileNotFoundInArchive).
bool findEntry(struct archive *handle, const QString &name);
// Moves to the first entry: the stream of a single compressed file. The
// entry's header goes to *entry when given.
bool firstEntry(struct archive *handle, struct archive_entry **entry = nullptr);

// Free space on disk, for the reserve every output leaves. Either figure is
// -1 when unknown.
struct DiskSpace {
    qint64 available = -1;
    qint64 total = -1;
};
using DiskSpaceProbe = DiskSpace (*)(const QString &directoryPath);
// Replaces how free space is read, so tests can stand in for a full disk;
// nullptr restores the file system's figures.
void setDiskSpaceProbe(DiskSpaceProbe probe);
// False (InsufficientDiskSpace recorded) when writing bytes into the folder
// would leave its disk with less than the reserve of OBKCompression.
bool hasRoomFor(const QString &directoryPath, qint64 bytes);

// The capacity an in-memory result grows to so that it can hold required
// bytes: double the current one, clamped to cap (when positive) so that the
// buffer never holds much more than the cap allows.
qsizetype grownCapacity(qsizetype capacity, qsizetype required, qint64 cap);

// maxBytes: positive caps the result, 0 takes DefaultMaxMemoryBytes, negative
// means no cap. A declared size within the cap is reserved up front.
QByteArray readAllData(struct archive *handle, qint64 maxBytes = 0, qint64 declaredSize = -1);
// Writes the current entry (or single stream) to outputPath through a save
// file: the target changes only when the whole entry was written. maxBytes:
// positive caps the output, 0 takes DefaultMaxExtractBytes, negative means no
// cap; the expansion and disk reserve guards hold in any case.
bool writeEntryToFile(struct archive *handle, const QString &outputPath,
                      const OBKCompression::ProgressCallback &progress = {}, qint64 totalBytes = 0,
                      qint64 maxBytes = 0);
// Take over the reader's handle and free it. Only regular files, folders,
// hard links to files of this extraction and symbolic links that stay inside
// the output are created; anything else is skipped with a warning. Any
// failure removes what this extraction wrote.
bool extractAll(ArchiveReader &reader, const QString &outputDirectoryPath,
                const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes);
// Only the named entries, each of which must be written: a name that would
// land outside the output (PermissionDenied) or is missing
// (FileNotFoundInArchive) fails the whole extraction.
bool extractSelected(ArchiveReader &reader, const QStringList &names, const QString &outputDirectoryPath,
                     const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes);
bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const OBKCompression::ProgressCallback &progress, qint64 maxBytes);
QByteArray decompressData(const QByteArray &data, qint64 maxBytes = 0);

// A damaged archive is a failure: ok (when given) is false and the list empty.
QList<OBKCompression::ArchiveEntry> listEntriesWithMetadata(const QString &archivePath, bool *ok = nullptr);
bool validateArchive(const QString &archivePath);
// All zero when the archive can't be read to its end.
OBKCompression::ArchiveStats getArchiveStats(const QString &archivePath);

// Resolves maxBytes against a default cap: positive stays, 0 gives the
// default, negative gives 0 (no cap).
qint64 effectiveLimit(qint64 maxBytes, qint64 defaultLimit);

// libarchive callbacks over a QIODevice; the client data is a DeviceSource.
struct DeviceSource {
    QIODevice *device = nullptr;
    QByteArray buffer;
};
la_ssize_t deviceReadCallback(struct archive *handle, void *clientData, const void **buffer);
la_int64_t deviceSkipCallback(struct archive *handle, void *clientData, la_int64_t request);
la_int64_t deviceSeekCallback(struct archive *handle, void *clientData, la_int64_t offset, int whence);
int deviceCloseCallback(struct archive *handle, void *clientData);

} // namespace OBKlibarchive
