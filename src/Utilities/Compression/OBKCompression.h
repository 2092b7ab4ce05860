#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// Compression and archive support: formats and their detection, the input
// checks with a per-thread error record, decompression and extraction.
// Everything runs synchronously on the calling thread.
namespace OBKCompression {

enum Format {
    Auto = 0,
    Zip = 1,
    SevenZip = 2,
    Gzip = 3,
    Xz = 4,
    Zstd = 5,
    Bzip2 = 6,
    Lz4 = 7,
    Tar = 8,
    TarGz = 9,
    TarXz = 10,
    TarZstd = 11,
    TarBz2 = 12,
    TarLz4 = 13,
};

enum Error {
    NoError = 0,
    FileNotFound = 1,
    PermissionDenied = 2,
    InvalidArchive = 3,
    UnsupportedFormat = 4,
    SizeLimitExceeded = 5,
    Cancelled = 6,
    FileNotFoundInArchive = 7,
    IOError = 8,
    InternalError = 9,
    ExpansionLimitExceeded = 10,
    InsufficientDiskSpace = 11,
};

// Called after each block written: bytes read so far from the compressed
// input and the input's size (0 when unknown). Returning false stops the
// operation, which then fails.
using ProgressCallback = std::function<bool(qint64 bytesProcessed, qint64 totalBytes)>;

// Size limits (maxBytes) of every operation: a positive value caps the bytes
// written, 0 takes the operation's default cap below, a negative value means
// no cap. The defaults stop decompression bombs from filling disk or memory.
constexpr qint64 DefaultMaxExtractBytes = 4LL * 1024 * 1024 * 1024;
constexpr qint64 DefaultMaxMemoryBytes = 256LL * 1024 * 1024;

// What stops a bomb written to disk whatever maxBytes says. Past its first
// ExpansionGraceBytes, an output may not grow beyond MaxExpansionRatio times
// the compressed bytes read so far (ExpansionLimitExceeded). No output may
// leave its disk with less free space than MinFreeDiskBytes or
// MinFreeDiskPercent of the disk's size, whichever is more
// (InsufficientDiskSpace). Either stop rolls the output back.
constexpr qint64 ExpansionGraceBytes = 64LL * 1024 * 1024;
constexpr qint64 MaxExpansionRatio = 200;
constexpr qint64 MinFreeDiskBytes = 1024LL * 1024 * 1024;
constexpr qint64 MinFreeDiskPercent = 5;

struct ArchiveEntry {
    QString name;
    qint64 size = 0;
    QDateTime modified;
    bool isDirectory = false;
    quint32 permissions = 0;
};

struct ArchiveStats {
    int totalEntries = 0;
    int fileCount = 0;
    int directoryCount = 0;
    qint64 totalUncompressedSize = 0;
    qint64 largestFileSize = 0;
    QString largestFileName;
};

// Formats and detection
Format detectFormat(const QString &filePath);
Format detectFormatFromData(const QByteArray &data);
Format formatFromMimeType(const QString &mimeType);
QString formatName(Format format);
QString formatExtension(Format format);
bool isArchiveFormat(Format format);
bool isCompressionFormat(Format format);
QString stripCompressionExtension(const QString &filePath);

// The calling thread's record of the last failure
Error lastError();
QString lastErrorString();
QString errorString(Error error);

// Input checks; validateFileInput resets the error record first.
bool validateFileInput(const QString &filePath, Format &format);
bool validateArchiveInput(const QString &filePath, Format &format);

bool decompressFile(const QString &inputPath, const QString &outputPath, const ProgressCallback &progress,
                    qint64 maxBytes = 0);
// Returns the decompressed file's path, the input path when the input is not
// a compressed file, or an empty text on failure.
QString decompressFile(const QString &inputPath, const QString &outputPath = QString());
QByteArray decompressData(const QByteArray &data, qint64 maxBytes = 0);

bool extractArchive(const QString &archivePath, const QString &outputDirectoryPath, Format format = Auto,
                    const ProgressCallback &progress = ProgressCallback(), qint64 maxBytes = 0);

// Extracts into a staging folder beside the output and swaps it in, so the
// output holds either its old or its complete new content.
bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const ProgressCallback &progress = ProgressCallback(), qint64 maxBytes = 0);

// Extracts one named entry to outputPath (empty: the entry's file name in the
// current folder). maxBytes caps the entry's size as above.
bool extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath,
                 qint64 maxBytes = 0);

// Extracts the named entries below outputDirectoryPath, all or none: names
// that would land outside it, or lead there through links already in it, are
// refused (PermissionDenied) before anything is made. maxBytes caps the total
// written as above.
bool extractFiles(const QString &archivePath, const QStringList &fileNames, const QString &outputDirectoryPath,
                  qint64 maxBytes = 0);

// Records a failure in the calling thread's error record (used by the
// engine's callers in this folder).
void setLastError(Error error, const QString &message);

} // namespace OBKCompression

Q_DECLARE_METATYPE(OBKCompression::Format)
