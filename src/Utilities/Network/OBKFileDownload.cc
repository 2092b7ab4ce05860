/*
 * Refuses each download: start stores an error text and returns false, without a transfer or a
 * finished signal.
 */
#include "OBKFileDownload.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(OBKFileDownloadLog, "Utilities.OBKFileDownload")

OBKFileDownload::OBKFileDownload(QObject *parent)
    : QObject(parent)
{
}

bool OBKFileDownload::start(const QString &remoteFile)
{
    Q_UNUSED(remoteFile);
    _errorString = tr("Downloads are not available in this build");
    return false;
}
