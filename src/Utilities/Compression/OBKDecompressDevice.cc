/*
 * Opens a file as one compressed stream and, before any reading, steps to the single entry that
 * libarchive's raw format presents; the base class does the rest.
 */
#include "OBKDecompressDevice.h"

#include "OBKlibarchive.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(OBKDecompressDeviceLog, "Utilities.OBKDecompressDevice")

OBKDecompressDevice::OBKDecompressDevice(const QString &filePath)
    : OBKArchiveDeviceBase(filePath)
{
}

bool OBKDecompressDevice::open(QIODevice::OpenMode mode)
{
    return openReadOnly(mode, QStringLiteral("OBKDecompressDevice only supports ReadOnly mode"));
}

bool OBKDecompressDevice::initArchive()
{
    // The raw format reads any single compressed stream as one entry.
    return openHandle(true);
}

bool OBKDecompressDevice::prepareForReading()
{
    if (!OBKlibarchive::firstEntry(_archive)) {
        // Copied into the device before the handle goes, so the caller finds libarchive's reason
        // in errorString().
        setErrorString(OBKlibarchive::lastFailure().reason);
        freeHandle();
        return false;
    }
    _headerRead = true;
    setFormatNames();
    qCDebug(OBKDecompressDeviceLog) << "Opened compressed stream, format:" << _formatName << "filter:" << _filterName;
    return true;
}

bool OBKDecompressDevice::isReadyToRead() const
{
    // Data can be read only after the entry's header, so this header flag is the readiness test.
    return _headerRead;
}

void OBKDecompressDevice::resetState()
{
    OBKArchiveDeviceBase::resetState();
    _headerRead = false;
}
