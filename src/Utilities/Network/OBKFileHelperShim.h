#pragma once

// TEMPORARY: stands in for the file helpers of Utilities/FileSystem until they
// land; only the functions the downloads call. Remove with the merge.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QUrl;

namespace OBKFileHelper {
bool isLocalPath(const QString &path);
QString toLocalPath(const QString &path);
bool ensureParentDirectoryExists(const QString &filePath);
bool atomicWrite(const QString &filePath, const QByteArray &data);
QString computeFileHash(const QString &filePath);
QString uniqueTempPath(const QString &nameTemplate);
}
