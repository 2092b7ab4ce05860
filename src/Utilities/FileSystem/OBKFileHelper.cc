#include "OBKFileHelper.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

OBK_LOGGING_CATEGORY(OBKFileHelperLog, "Utilities.OBKFileHelper")

namespace OBKFileHelper {

bool ensureDirectoryExists(const QString &directoryPath)
{
    return QDir().mkpath(directoryPath);
}

QByteArray readFile(const QString &filePath, QString &errorString)
{
    if (filePath.isEmpty()) {
        errorString = QObject::tr("File path is empty");
        return QByteArray();
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorString = QObject::tr("Failed to open file: %1 - %2").arg(filePath, file.errorString());
        return QByteArray();
    }
    return file.readAll();
}

} // namespace OBKFileHelper
