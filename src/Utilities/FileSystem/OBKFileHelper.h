#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

class QUrl;

// Stateless file-system helpers shared by the whole program. Failures come back
// through the result; the messages are log lines, never shown to the operator.
namespace OBKFileHelper {

bool exists(const QString &path);
QString joinPath(const QString &directory, const QString &name);
bool ensureDirectoryExists(const QString &directoryPath);
bool ensureParentDirectoryExists(const QString &filePath);

// Writes through a save file: readers never see a half-written file and a
// failure leaves the previous content in place.
bool atomicWrite(const QString &filePath, const QByteArray &data);

// Bytes available to the user on the volume of path; -1 when unknown.
qint64 availableDiskSpace(const QString &path);
bool hasSufficientDiskSpace(const QString &path, qint64 requiredBytes, double margin = 1.1);

bool isQtResource(const QString &path);
bool isLocalPath(const QString &pathOrUrl);
QString toLocalPath(const QString &pathOrUrl);
QString toLocalPath(const QUrl &url);

// SHA-256 of the file as 64 lowercase hex digits; empty on failure.
QString computeFileHash(const QString &filePath);

// The per-user folder for the program's temporary files: created exclusively
// with mode 0700 inside the system's temporary location, and checked to be a
// real folder owned by this user before every use. Nothing of the program is
// created directly in the shared temporary folder. Empty on failure.
QString privateTempDir();

// A path, inside privateTempDir(), that did not exist at return. The template
// may hold "XXXXXX" for the generated part. Empty on failure.
QString uniqueTempPath(const QString &nameTemplate = QString());

// Largest result readFile() builds from a compressed file by default: a
// decompression bomb fails instead of filling the memory.
constexpr qint64 DefaultMaxReadBytes = 256LL * 1024 * 1024;

// Reads the whole file, decompressing it on the way when its name or content
// says it is compressed. On failure the result is empty and *errorString (when
// given) says why; a damaged compressed file is a failure, never a part of it.
// maxBytes caps the decompressed size: 0 takes DefaultMaxReadBytes, a negative
// value means no cap.
QByteArray readFile(const QString &filePath, QString *errorString = nullptr, qint64 maxBytes = 0);
QByteArray readFile(const QString &filePath, QString &errorString);

} // namespace OBKFileHelper

// Short byte-count text for the interface: "512B", "1.5KB", "1.0MB".
QString formatByteSize(quint64 bytes);
