/*
 * Detects compression and archive formats and runs decompression and extraction on top of the
 * OBKlibarchive engine. Operations on files pass through the validate functions, which clear the
 * error record and settle the format, before a reader is opened and entries are written. Failures
 * are signalled by false or an empty value, with details in a per-thread record read through
 * lastError() and lastErrorString(). Plain compressed files and archives are kept apart
 * throughout, and decompressFile() passes an archive on to extractArchive().
 */
#include "OBKCompression.h"

#include "OBKlibarchive.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>

OBK_LOGGING_CATEGORY(OBKCompressionLog, "Utilities.OBKCompression")

namespace OBKCompression {

// ---------------------------------------------------------------------------
// Formats

namespace {
// Suffixes must be lower case, because detectFormat() lower-cases the path before comparing.
struct ObkCompressionSuffix {
    const char *suffix;
    Format format;
};

// Order matters: double extensions before their last part.
constexpr ObkCompressionSuffix kObkCompressionSuffixes[] = {
    {".tar.gz", TarGz},     {".tgz", TarGz},     {".tar.xz", TarXz},    {".txz", TarXz},
    {".tar.zst", TarZstd},  {".tar.zstd", TarZstd}, {".tar.bz2", TarBz2}, {".tbz2", TarBz2},
    {".tbz", TarBz2},       {".tar.lz4", TarLz4}, {".zip", Zip},          {".7z", SevenZip},
    {".gz", Gzip},          {".gzip", Gzip},     {".xz", Xz},           {".lzma", Xz},
    {".zst", Zstd},         {".zstd", Zstd},     {".bz2", Bzip2},       {".bzip2", Bzip2},
    {".lz4", Lz4},          {".tar", Tar},
};

struct ObkCompressionMime {
    const char *name;
    Format format;
};

// Several names may lead to one format. Names are compared whole and none appears twice, so the
// order here does not matter.
constexpr ObkCompressionMime kObkCompressionMimeTypes[] = {
    {"application/zip", Zip},
    {"application/x-zip-compressed", Zip},
    {"application/x-7z-compressed", SevenZip},
    {"application/x-tar", Tar},
    {"application/gzip", Gzip},
    {"application/x-gzip", Gzip},
    {"application/x-xz", Xz},
    {"application/zstd", Zstd},
    {"application/x-zstd", Zstd},
    {"application/x-bzip2", Bzip2},
    {"application/bzip2", Bzip2},
    {"application/x-lz4", Lz4},
    {"application/x-compressed-tar", TarGz},
    {"application/x-xz-compressed-tar", TarXz},
    {"application/x-zstd-compressed-tar", TarZstd},
    {"application/x-bzip2-compressed-tar", TarBz2},
    {"application/x-bzip-compressed-tar", TarBz2},
    {"application/x-lz4-compressed-tar", TarLz4},
};

struct ObkCompressionFormatInfo {
    const char *name;
    const char *extension;
};

// Indexed by the numeric value of Format, so the rows must stay in the order of that enum and a
// new format needs its row at the matching position. A misplaced row would give wrong names and
// make suffix stripping cut the wrong extension.
constexpr ObkCompressionFormatInfo kObkCompressionFormats[] = {
    {"Auto", ""},          {"ZIP", ".zip"},         {"7-Zip", ".7z"},        {"GZIP", ".gz"},
    {"XZ/LZMA", ".xz"},    {"Zstandard", ".zst"},   {"BZip2", ".bz2"},       {"LZ4", ".lz4"},
    {"TAR", ".tar"},       {"TAR.GZ", ".tar.gz"},   {"TAR.XZ", ".tar.xz"},   {"TAR.ZSTD", ".tar.zst"},
    {"TAR.BZ2", ".tar.bz2"}, {"TAR.LZ4", ".tar.lz4"},
};

struct ObkCompressionErrorRecord {
    Error code = NoError;
    QString message;
};

// One record per thread: a failure has to be read on the thread that ran the operation, and
// operations on other threads cannot overwrite it.
thread_local ObkCompressionErrorRecord obkCompressionErrorRecord;
} // namespace

// Tries the name first, then the MIME database, then the leading bytes. A matching suffix ends the
// search without touching the disk, so "x.zip" yields Zip even if no such file exists. Auto means
// that nothing matched.
Format detectFormat(const QString &filePath)
{
    const QString lower = filePath.toLower();
    // The first match wins: "a.tar.gz" also ends in ".gz", and would be taken for a plain Gzip
    // file if that row came earlier.
    for (const auto &entry : kObkCompressionSuffixes) {
        if (lower.endsWith(QLatin1String(entry.suffix))) {
            return entry.format;
        }
    }

    // Qt resources skip both the file check and the MIME lookup by path, and are recognised by
    // their bytes alone.
    const bool resource = OBKFileHelper::isQtResource(filePath);
    if (!resource && !QFileInfo(filePath).isFile()) {
        return Auto;
    }

    Format format = Auto;
    if (!resource) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(filePath);
        // application/octet-stream is the database's answer for unknown content, so it counts as
        // no result and the byte check gets its turn.
        if (mime.isValid() && mime.name() != QLatin1String("application/octet-stream")) {
            format = formatFromMimeType(mime.name());
            if (format != Auto) {
                qCDebug(OBKCompressionLog) << "MIME detection:" << mime.name() << "->" << formatName(format);
            }
        }
    }
    if (format == Auto) {
        QFile file(resource ? OBKFileHelper::toLocalPath(filePath) : filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            return Auto;
        }
        // 512 bytes are enough for each signature tested, including the tar mark that occupies
        // bytes 257 to 261.
        format = detectFormatFromData(file.read(512));
    }
    if (format != Auto) {
        qCDebug(OBKCompressionLog) << "Format detected from content:" << formatName(format) << "for" << filePath;
    }
    return format;
}

Format detectFormatFromData(const QByteArray &data)
{
    // The longest signatures at the start of the data take six bytes; this check lets the
    // comparisons below index b[0] to b[5] without going past the end.
    if (data.size() < 6) {
        return Auto;
    }
    // Plain char may be signed, in which case a byte such as 0xBC would be negative and never
    // equal the constant.
    const auto *b = reinterpret_cast<const unsigned char *>(data.constData());
    if (b[0] == 'P' && b[1] == 'K' && (b[2] == 0x03 || b[2] == 0x05 || b[2] == 0x07)) {
        return Zip;
    }
    if (b[0] == 0x37 && b[1] == 0x7A && b[2] == 0xBC && b[3] == 0xAF && b[4] == 0x27 && b[5] == 0x1C) {
        return SevenZip;
    }
    // Only the outer layer is visible here: a gzip-compressed tar without a telling name comes out
    // as Gzip, not TarGz. The same holds for the other compressed tars.
    if (b[0] == 0x1F && b[1] == 0x8B) {
        return Gzip;
    }
    if (b[0] == 0xFD && b[1] == 0x37 && b[2] == 0x7A && b[3] == 0x58 && b[4] == 0x5A && b[5] == 0x00) {
        return Xz;
    }
    if (b[0] == 0x28 && b[1] == 0xB5 && b[2] == 0x2F && b[3] == 0xFD) {
        return Zstd;
    }
    if (b[0] == 'B' && b[1] == 'Z' && b[2] == 'h') {
        return Bzip2;
    }
    if (b[0] == 0x04 && b[1] == 0x22 && b[2] == 0x4D && b[3] == 0x18) {
        return Lz4;
    }
    // Tar has its mark at offset 257 and not at the start, so shorter data cannot be recognised
    // this way. Data without the mark goes on to the MIME lookup.
    if (data.size() >= 263 && data.mid(257, 5) == "ustar") {
        return Tar;
    }

    const QMimeType mime = QMimeDatabase().mimeTypeForData(data);
    if (!mime.isValid() || mime.name() == QLatin1String("application/octet-stream")) {
        return Auto;
    }
    const Format format = formatFromMimeType(mime.name());
    if (format != Auto) {
        qCDebug(OBKCompressionLog) << "MIME fallback detection:" << mime.name() << "->" << formatName(format);
    }
    return format;
}

// Needs the exact name, in the same case; any other name gives Auto.
Format formatFromMimeType(const QString &mimeType)
{
    for (const auto &entry : kObkCompressionMimeTypes) {
        if (mimeType == QLatin1String(entry.name)) {
            return entry.format;
        }
    }
    return Auto;
}

QString formatName(Format format)
{
    const int index = static_cast<int>(format);
    // Guards the table access against a Format value cast from an arbitrary integer; such a value
    // yields a null string.
    if (index < 0 || index >= static_cast<int>(std::size(kObkCompressionFormats))) {
        return QString();
    }
    return QString::fromLatin1(kObkCompressionFormats[index].name);
}

QString formatExtension(Format format)
{
    const int index = static_cast<int>(format);
    if (index < 0 || index >= static_cast<int>(std::size(kObkCompressionFormats))) {
        return QString();
    }
    return QString::fromLatin1(kObkCompressionFormats[index].extension);
}

// Compressed tars count as archives because they hold entries. No format satisfies both this and
// isCompressionFormat(), and Auto satisfies neither.
bool isArchiveFormat(Format format)
{
    switch (format) {
    case Zip:
    case SevenZip:
    case Tar:
    case TarGz:
    case TarXz:
    case TarZstd:
    case TarBz2:
    case TarLz4:
        return true;
    default:
        return false;
    }
}

bool isCompressionFormat(Format format)
{
    switch (format) {
    case Gzip:
    case Xz:
    case Zstd:
    case Bzip2:
    case Lz4:
        return true;
    default:
        return false;
    }
}

// Turns "notes.txt.gz" into "notes.txt" but leaves "a.tar.gz" whole, since TarGz is an archive
// format.
QString stripCompressionExtension(const QString &filePath)
{
    const Format format = detectFormat(filePath);
    if (!isCompressionFormat(format)) {
        return filePath;
    }
    // A file recognised by content alone may lack the extension; its path is then returned
    // unchanged.
    const QString extension = formatExtension(format);
    if (filePath.endsWith(extension, Qt::CaseInsensitive)) {
        return filePath.chopped(extension.size());
    }
    return filePath;
}

// ---------------------------------------------------------------------------
// Error record

Error lastError()
{
    return obkCompressionErrorRecord.code;
}

// Falls back to the general text for the code when no message was stored, so a cleared record
// reads "No error".
QString lastErrorString()
{
    const auto &record = obkCompressionErrorRecord;
    return record.message.isEmpty() ? errorString(record.code) : record.message;
}

QString errorString(Error error)
{
    // The switch has no default, so a compiler can warn when a new Error value lacks a text.
    // Values outside the enum reach the last return.
    switch (error) {
    case NoError:
        return QStringLiteral("No error");
    case FileNotFound:
        return QStringLiteral("File not found");
    case PermissionDenied:
        return QStringLiteral("Permission denied");
    case InvalidArchive:
        return QStringLiteral("Invalid or corrupt archive");
    case UnsupportedFormat:
        return QStringLiteral("Unsupported format");
    case SizeLimitExceeded:
        return QStringLiteral("Size limit exceeded");
    case Cancelled:
        return QStringLiteral("Operation cancelled");
    case FileNotFoundInArchive:
        return QStringLiteral("File not found in archive");
    case IOError:
        return QStringLiteral("I/O error");
    case InternalError:
        return QStringLiteral("Internal error");
    case ExpansionLimitExceeded:
        return QStringLiteral("Expansion limit exceeded");
    case InsufficientDiskSpace:
        return QStringLiteral("Insufficient disk space");
    }
    return QStringLiteral("Unknown error");
}

// Replaces code and message together, so an old message can never be paired with a new code.
void setLastError(Error error, const QString &message)
{
    obkCompressionErrorRecord.code = error;
    obkCompressionErrorRecord.message = message;
}

// Records a failed operation with the engine's reason, so the operator reads
// why (size limit, damaged data, cancellation) and not only what failed.
static bool obkCompressionRecordFailure(const QString &message)
{
    const OBKlibarchive::Failure failure = OBKlibarchive::lastFailure();
    // An engine that gives no code still failed here; IOError keeps the record from saying NoError
    // after a failed operation.
    const Error code = failure.code == NoError ? IOError : failure.code;
    // A refused or missing entry is about the request, and says so itself.
    if (code == FileNotFoundInArchive || code == PermissionDenied) {
        setLastError(code, failure.reason);
    } else {
        // With the message "Decompression failed: a.gz" and the reason "limit reached", the record
        // reads "Decompression failed: a.gz (limit reached)".
        setLastError(code, failure.reason.isEmpty() ? message
                                                    : message + QStringLiteral(" (") + failure.reason + QLatin1Char(')'));
    }
    // The constant false lets callers record the failure and return in one statement.
    return false;
}

// ---------------------------------------------------------------------------
// Input checks

bool validateFileInput(const QString &filePath, Format &format)
{
    // Cleared first, so an error left by an earlier call is not mistaken for the outcome of this
    // one.
    setLastError(NoError, QString());
    if (!OBKFileHelper::isQtResource(filePath) && !QFileInfo(filePath).isFile()) {
        qCWarning(OBKCompressionLog) << "File does not exist:" << filePath;
        setLastError(FileNotFound, QStringLiteral("File does not exist: ") + filePath);
        return false;
    }
    // A format chosen by the caller is kept without looking at the content. Only Auto starts
    // detection, and the result is handed back through the reference.
    if (format != Auto) {
        return true;
    }
    format = detectFormat(filePath);
    if (format == Auto) {
        qCWarning(OBKCompressionLog) << "Could not detect format for:" << filePath;
        setLastError(UnsupportedFormat, QStringLiteral("Could not detect format: ") + filePath);
        return false;
    }
    return true;
}

// Adds the archive check to validateFileInput(). It also applies to a format chosen by the caller,
// so passing Gzip, for example, is refused.
bool validateArchiveInput(const QString &filePath, Format &format)
{
    if (!validateFileInput(filePath, format)) {
        return false;
    }
    if (!isArchiveFormat(format)) {
        qCWarning(OBKCompressionLog) << "Not an archive format:" << formatName(format);
        setLastError(UnsupportedFormat, formatName(format) + QStringLiteral(" is not an archive format"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Decompression

static bool obkCompressionSameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // Canonical paths see through symbolic links, but they are empty for a missing file. Unless
    // both files exist, the cleaned absolute paths are compared instead, where "/d/./a" and "/d/a"
    // are equal.
    if (first.exists() && second.exists()) {
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

bool decompressFile(const QString &inputPath, const QString &outputPath, const ProgressCallback &progress,
                    qint64 maxBytes)
{
    Format format = Auto;
    if (!validateFileInput(inputPath, format)) {
        return false;
    }
    QString output = outputPath;
    if (output.isEmpty()) {
        // "data.gz" becomes "data", while a file without the extension, say "blob", becomes
        // "blob.decompressed", so the derived output never equals the input.
        const QString extension = formatExtension(format);
        output = inputPath.endsWith(extension, Qt::CaseInsensitive) ? inputPath.chopped(extension.size())
                                                                    : inputPath + QStringLiteral(".decompressed");
    }
    qCDebug(OBKCompressionLog) << "Decompressing" << inputPath << "to" << output << "using" << formatName(format);

    if (isArchiveFormat(format)) {
        qCWarning(OBKCompressionLog) << formatName(format) << "is an archive format; use extractArchive() instead";
        // Here the output path serves as a directory: "a.tar.gz" with no output path given is
        // extracted into a folder named "a".
        return extractArchive(inputPath, output, format, progress, maxBytes);
    }

    const QString failed = QStringLiteral("Decompression failed: ") + inputPath;
    // Writing the output over the input would destroy the input.
    if (obkCompressionSameFile(inputPath, output)) {
        qCWarning(OBKCompressionLog) << "Output path is the input file:" << output;
        setLastError(IOError, failed + QStringLiteral(" (output path is the input file)"));
        return false;
    }

    // In raw mode libarchive treats the input as a bare compressed stream and presents it as a
    // single entry, which is why moving to the first entry is enough.
    OBKlibarchive::ArchiveReader reader(OBKlibarchive::ArchiveReader::RawFormat);
    // The order matters: the reader must be valid before it opens the file, and open before the
    // first entry can be read. The || stops at the first failure.
    if (!reader.isValid() || !OBKlibarchive::openArchive(reader, inputPath)
        || !OBKlibarchive::firstEntry(reader.handle())) {
        return obkCompressionRecordFailure(failed);
    }
    OBKFileHelper::ensureDirectoryExists(QFileInfo(output).absolutePath());
    if (!OBKlibarchive::writeEntryToFile(reader.handle(), output, progress, reader.sourceSize(), maxBytes)) {
        return obkCompressionRecordFailure(failed);
    }
    return true;
}

// Gives back a usable path instead of a flag: the input path if there is nothing to decompress,
// which includes archives, the output path on success, and a null string on failure.
QString decompressFile(const QString &inputPath, const QString &outputPath)
{
    if (!isCompressionFormat(detectFormat(inputPath))) {
        return inputPath;
    }
    const QString output = outputPath.isEmpty() ? stripCompressionExtension(inputPath) : outputPath;
    // Passing all four arguments selects the bool overload above and not this function again.
    if (decompressFile(inputPath, output, ProgressCallback(), 0)) {
        return output;
    }
    qCWarning(OBKCompressionLog) << "Decompression failed:" << inputPath;
    return QString();
}

QByteArray decompressData(const QByteArray &data, qint64 maxBytes)
{
    if (data.isEmpty()) {
        qCWarning(OBKCompressionLog) << "Cannot decompress empty data";
        return {};
    }
    // The format only decides whether the data is accepted; the engine receives the bytes without
    // it.
    const Format format = detectFormatFromData(data);
    if (format == Auto) {
        qCWarning(OBKCompressionLog) << "Could not detect format from data";
        return {};
    }
    if (isCompressionFormat(format)) {
        QByteArray result = OBKlibarchive::decompressData(data, maxBytes);
        if (result.isEmpty()) {
            obkCompressionRecordFailure(QStringLiteral("Failed to decompress data"));
        }
        return result;
    }
    // Archive data may hold many entries, which a single byte array cannot represent.
    qCWarning(OBKCompressionLog) << "Invalid decompression format:" << formatName(format);
    setLastError(UnsupportedFormat, formatName(format) + QStringLiteral(" is not a compression format"));
    return {};
}

// ---------------------------------------------------------------------------
// Extraction

bool extractArchive(const QString &archivePath, const QString &outputDirectoryPath, Format format,
                    const ProgressCallback &progress, qint64 maxBytes)
{
    // format is the caller's value by copy: Auto is replaced by the detected format for this call
    // only.
    if (!validateArchiveInput(archivePath, format)) {
        return false;
    }
    qCDebug(OBKCompressionLog) << "Extracting" << formatName(format) << "archive" << archivePath << "to"
                               << outputDirectoryPath;
    const QString failed = QStringLiteral("Failed to extract archive: ") + archivePath;
    if (!OBKFileHelper::ensureDirectoryExists(outputDirectoryPath)) {
        setLastError(IOError, failed + QStringLiteral(" (cannot create ") + outputDirectoryPath + QLatin1Char(')'));
        return false;
    }
    const ArchiveStats stats = OBKlibarchive::getArchiveStats(archivePath);
    // Compares the unpacked total with the room at the target before extraction begins, so an
    // archive that cannot fit is refused without writing any entry.
    if (!OBKlibarchive::hasRoomFor(outputDirectoryPath, stats.totalUncompressedSize)) {
        return obkCompressionRecordFailure(failed);
    }
    OBKlibarchive::ArchiveReader reader;
    if (!reader.isValid() || !OBKlibarchive::openArchive(reader, archivePath)) {
        return obkCompressionRecordFailure(failed);
    }
    const qint64 totalBytes = reader.sourceSize();
    if (!OBKlibarchive::extractAll(reader, outputDirectoryPath, progress, totalBytes, maxBytes)) {
        return obkCompressionRecordFailure(failed);
    }
    return true;
}

bool extractArchiveAtomic(const QString &archivePath, const QString &outputDirectoryPath,
                          const ProgressCallback &progress, qint64 maxBytes)
{
    Format format = Auto;
    if (!validateArchiveInput(archivePath, format)) {
        return false;
    }
    qCDebug(OBKCompressionLog) << "Atomically extracting" << formatName(format) << "archive" << archivePath << "to"
                               << outputDirectoryPath;
    // The output directory is passed to the engine as it is; unlike extractArchive(), this
    // function neither creates it nor checks the free space itself.
    if (!OBKlibarchive::extractArchiveAtomic(archivePath, outputDirectoryPath, progress, maxBytes)) {
        return obkCompressionRecordFailure(QStringLiteral("Failed to atomically extract archive: ") + archivePath);
    }
    return true;
}

bool extractFile(const QString &archivePath, const QString &fileName, const QString &outputPath, qint64 maxBytes)
{
    // Tested before the archive, so an empty name is reported as such even when the archive is
    // missing too.
    if (fileName.isEmpty()) {
        qCWarning(OBKCompressionLog) << "File name cannot be empty";
        setLastError(FileNotFoundInArchive, QStringLiteral("File name cannot be empty"));
        return false;
    }
    Format format = Auto;
    if (!validateArchiveInput(archivePath, format)) {
        return false;
    }
    // Without an output path the entry goes to the current working directory under its bare name:
    // "docs/readme.txt" becomes "readme.txt".
    const QString target = outputPath.isEmpty() ? QFileInfo(fileName).fileName() : outputPath;
    qCDebug(OBKCompressionLog) << "Extracting" << fileName << "from" << archivePath << "to" << target;

    OBKlibarchive::ArchiveReader reader;
    if (!reader.isValid() || !OBKlibarchive::openArchive(reader, archivePath)) {
        return obkCompressionRecordFailure(QStringLiteral("Failed to open archive: ") + archivePath);
    }
    // The two-argument arg() fills both places in one pass, so a file name that itself contains
    // "%2" is not replaced again.
    const QString failed = QStringLiteral("Failed to extract %1 to %2").arg(fileName, target);
    // Leaves the reader at the wanted entry, whose data writeEntryToFile() then reads from the
    // same handle; nothing may advance the reader in between.
    if (!OBKlibarchive::findEntry(reader.handle(), fileName)) {
        return obkCompressionRecordFailure(failed);
    }
    OBKFileHelper::ensureParentDirectoryExists(target);
    if (!OBKlibarchive::writeEntryToFile(reader.handle(), target, ProgressCallback(), reader.sourceSize(), maxBytes)) {
        return obkCompressionRecordFailure(failed);
    }
    return true;
}

bool extractFiles(const QString &archivePath, const QStringList &fileNames, const QString &outputDirectoryPath,
                  qint64 maxBytes)
{
    // Nothing requested counts as success: the archive is not checked and no directory is created.
    if (fileNames.isEmpty()) {
        return true;
    }
    Format format = Auto;
    if (!validateArchiveInput(archivePath, format)) {
        return false;
    }
    qCDebug(OBKCompressionLog) << "Extracting" << fileNames.size() << "files from" << archivePath;
    if (!OBKFileHelper::ensureDirectoryExists(outputDirectoryPath)) {
        setLastError(IOError, QStringLiteral("Cannot create output directory: ") + outputDirectoryPath);
        return false;
    }
    OBKlibarchive::ArchiveReader reader;
    if (!reader.isValid() || !OBKlibarchive::openArchive(reader, archivePath)) {
        return obkCompressionRecordFailure(QStringLiteral("Failed to open archive: ") + archivePath);
    }
    const qint64 totalBytes = reader.sourceSize();
    // All requested names go to the engine in one call on one reader, so the archive is not
    // reopened for each file.
    if (!OBKlibarchive::extractSelected(reader, fileNames, outputDirectoryPath, ProgressCallback(), totalBytes,
                                        maxBytes)) {
        return obkCompressionRecordFailure(QStringLiteral("Failed to extract files from ") + archivePath);
    }
    return true;
}

} // namespace OBKCompression
