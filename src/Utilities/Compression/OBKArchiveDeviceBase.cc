/*
 * Makes a libarchive handle readable as a Qt device: the handle pulls packed bytes from a source
 * device through callbacks, and the decoded bytes collect in a buffer that readData() serves.
 * openReadOnly() runs the steps in a fixed order, first the source, then the handle and the
 * subclass's preparation, and opens the QIODevice itself last. close() undoes this with the handle
 * first, because its callbacks use the source.
 */
#include "OBKArchiveDeviceBase.h"

#include "OBKlibarchive.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>

OBK_LOGGING_CATEGORY(OBKArchiveDeviceBaseLog, "Utilities.OBKArchiveDeviceBase")

// Decoded bytes produced per fill of the buffer.
static constexpr qsizetype kObkArchiveDeviceFill = 131072;

OBKArchiveDeviceBase::OBKArchiveDeviceBase(const QString &sourcePath)
    : QIODevice(nullptr)
    , _sourcePath(sourcePath)
    , _client(std::make_unique<OBKlibarchive::DeviceSource>())
{
}

OBKArchiveDeviceBase::~OBKArchiveDeviceBase()
{
    // During destruction the subclass part is already gone, so the resetState() reached from here
    // is the one of this class.
    OBKArchiveDeviceBase::close();
}

void OBKArchiveDeviceBase::close()
{
    freeHandle();
    resetState();
    if (_ownsSource) {
        // The device goes before the bytes, since for a resource it is a QBuffer that points into
        // _resourceData. A source that is not owned is left as it is.
        _ownedSource.reset();
        _source = nullptr;
        _resourceData.clear();
    }
    QIODevice::close();
}

qint64 OBKArchiveDeviceBase::bytesAvailable() const
{
    // Decoded bytes waiting here plus those QIODevice holds itself; data not yet decoded is not
    // counted.
    return _buffer.size() + QIODevice::bytesAvailable();
}

qint64 OBKArchiveDeviceBase::writeData(const char *, qint64)
{
    return -1;
}

void OBKArchiveDeviceBase::resetState()
{
    _buffer.clear();
    _atEnd = false;
    _formatName.clear();
    _filterName.clear();
}

bool OBKArchiveDeviceBase::openReadOnly(QIODevice::OpenMode mode, const QString &modeError)
{
    if (mode != QIODevice::ReadOnly) {
        setErrorString(modeError);
        return false;
    }
    // The handle is checked too, because it exists before the device counts as open.
    if (isOpen() || _archive) {
        close();
    }
    if (!openSource() || !initArchive() || !prepareForReading()) {
        return false;
    }
    return QIODevice::open(mode);
}

bool OBKArchiveDeviceBase::openSource()
{
    // Without a path _source stays as it is, and openHandle() checks whether it can be read.
    if (_sourcePath.isEmpty()) {
        return true;
    }
    std::unique_ptr<QIODevice> device;
    if (OBKFileHelper::isQtResource(_sourcePath)) {
        QFile resource(OBKFileHelper::toLocalPath(_sourcePath));
        if (!resource.open(QIODevice::ReadOnly)) {
            setErrorString(QStringLiteral("Failed to open resource: ") + _sourcePath);
            return false;
        }
        // Held in a member because the QBuffer does not copy the bytes and reads them for as long
        // as the device is open.
        _resourceData = resource.readAll();
        resource.close();
        auto buffer = std::make_unique<QBuffer>();
        buffer->setBuffer(&_resourceData);
        if (!buffer->open(QIODevice::ReadOnly)) {
            setErrorString(QStringLiteral("Failed to open buffer for resource"));
            return false;
        }
        device = std::move(buffer);
    } else {
        auto file = std::make_unique<QFile>(_sourcePath);
        if (!file->open(QIODevice::ReadOnly)) {
            setErrorString(QStringLiteral("Failed to open file: ") + _sourcePath);
            return false;
        }
        device = std::move(file);
    }
    _ownedSource = std::move(device);
    _source = _ownedSource.get();
    return true;
}

bool OBKArchiveDeviceBase::openHandle(bool rawFormat)
{
    _archive = archive_read_new();
    if (!_archive) {
        setErrorString(QStringLiteral("Failed to create archive reader"));
        return false;
    }
    archive_read_support_filter_all(_archive);
    // Raw presents the decoded stream as a single entry, which fits data that is compressed but
    // not an archive.
    if (rawFormat) {
        archive_read_support_format_raw(_archive);
    } else {
        archive_read_support_format_all(_archive);
    }
    if (!_source || !_source->isOpen() || !_source->isReadable()) {
        setErrorString(QStringLiteral("Source device is not ready"));
        freeHandle();
        return false;
    }
    // Has to be set before archive_read_open2(), which already calls the read callback to detect
    // filters and format. The seek callback is registered for random-access sources only.
    _client->device = _source;
    if (!_source->isSequential()) {
        archive_read_set_seek_callback(_archive, OBKlibarchive::deviceSeekCallback);
    }
    if (archive_read_open2(_archive, _client.get(), nullptr, OBKlibarchive::deviceReadCallback,
                           OBKlibarchive::deviceSkipCallback, OBKlibarchive::deviceCloseCallback)
        != ARCHIVE_OK) {
        // The text belongs to the handle, so it is copied before the handle is freed.
        const char *error = archive_error_string(_archive);
        setErrorString(QString::fromUtf8(error ? error : "Failed to open archive"));
        freeHandle();
        return false;
    }
    return true;
}

void OBKArchiveDeviceBase::freeHandle()
{
    if (_archive) {
        archive_read_free(_archive);
        _archive = nullptr;
    }
}

void OBKArchiveDeviceBase::setFormatNames()
{
    const char *format = archive_format_name(_archive);
    const char *filter = archive_filter_name(_archive, 0);
    _formatName = QString::fromUtf8(format ? format : "");
    _filterName = QString::fromUtf8(filter ? filter : "none");
}

qint64 OBKArchiveDeviceBase::readData(char *data, qint64 maxSize)
{
    if (!isReadyToRead()) {
        return -1;
    }
    if (_atEnd && _buffer.isEmpty()) {
        return 0;
    }
    while (_buffer.size() < maxSize && !_atEnd) {
        if (!_fillBuffer()) {
            // After an error, bytes already decoded are delivered first; -1 is returned once a
            // call has nothing to give. An empty buffer at the regular end returns 0 instead.
            if (_buffer.isEmpty()) {
                return _atEnd ? 0 : -1;
            }
            break;
        }
    }
    const qint64 count = qMin<qint64>(_buffer.size(), maxSize);
    memcpy(data, _buffer.constData(), static_cast<size_t>(count));
    _buffer.remove(0, count);
    return count;
}

bool OBKArchiveDeviceBase::_fillBuffer()
{
    if (_atEnd || !_archive) {
        return false;
    }
    const qsizetype old = _buffer.size();
    // Grown by a full chunk, then cut to what arrived: with 1000 bytes present and 500 read, the
    // size goes to 132072 and back to 1500. An error cuts it back to the old size.
    _buffer.resize(old + kObkArchiveDeviceFill);
    const la_ssize_t n = archive_read_data(_archive, _buffer.data() + old, static_cast<size_t>(kObkArchiveDeviceFill));
    _buffer.resize(old + qMax<la_ssize_t>(0, n));
    if (n > 0) {
        return true;
    }
    if (n == 0) {
        _atEnd = true;
        return false;
    }
    const char *error = archive_error_string(_archive);
    setErrorString(QString::fromUtf8(error ? error : "Read error"));
    qCWarning(OBKArchiveDeviceBaseLog) << "Read error:" << errorString();
    return false;
}
