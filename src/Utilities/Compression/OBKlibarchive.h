#pragma once

#include "OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <archive.h>

class QIODevice;

OBK_DECLARE_LOGGING_CATEGORY(OBKlibarchiveLog)

// The engine beneath OBKCompression: opens archives from disk or resources,
// extracts them under path-safety rules with a size cap, progress and
// cancellation, decompresses single streams, and lists, validates and counts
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

// maxBytes: positive caps the result, 0 takes DefaultMaxMemoryBytes, negative
// means no cap.
QByteArray readAllData(struct archive *handle, qint64 maxBytes = 0);
// maxBytes: positive caps the entry, 0 takes DefaultMaxExtractBytes, negative
// means no cap.
bool writeEntryToFile(struct archive *handle, const QString &outputPath, qint64 maxBytes = 0);
bool decompressToFile(struct archive *handle, const QString &outputPath,
                      const OBKCompression::ProgressCallback &progress, qint64 totalBytes, qint64 maxBytes);
// Takes over the reader's handle and frees it. Only regular files, folders,
// hard links to files of this extraction and symbolic links that stay inside
// the output are created; anything else is skipped with a warning. Any
// failure removes what this extraction wrote.
bool extractAll(ArchiveReader &reader, const QString &outputDirectoryPath,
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
