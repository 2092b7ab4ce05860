#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <memory>

struct archive;
namespace OBKlibarchive {
struct DeviceSource;
}

// Read-only, sequential device over a libarchive handle: the shared part of
// the devices that read through libarchive (source, handle, decoded buffer,
// end-of-data and error state). The error text is QIODevice::errorString().
class OBKArchiveDeviceBase : public QIODevice
{
    Q_OBJECT

public:
    ~OBKArchiveDeviceBase() override;

    bool isSequential() const override { return true; }
    void close() override;
    qint64 bytesAvailable() const override;

    QString formatName() const { return _formatName; }
    QString filterName() const { return _filterName; }

protected:
    explicit OBKArchiveDeviceBase(const QString &sourcePath);

    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

    virtual bool initArchive() = 0;
    virtual bool prepareForReading() = 0;
    virtual bool isReadyToRead() const = 0;
    virtual void resetState();

    // The open sequence shared by the subclasses: only exactly ReadOnly is
    // accepted (modeError is the text otherwise); reopening starts again
    // from the beginning of the source.
    bool openReadOnly(QIODevice::OpenMode mode, const QString &modeError);
    // Opens the source named by the path (a file or a Qt resource) and makes
    // it the device libarchive reads from.
    bool openSource();
    // Creates the handle with all filters and the given formats and opens it
    // on the source device.
    bool openHandle(bool rawFormat);
    void freeHandle();
    void setFormatNames();

    QString _sourcePath;
    QIODevice *_source = nullptr;
    bool _ownsSource = true;
    std::unique_ptr<QIODevice> _ownedSource;
    struct archive *_archive = nullptr;
    QByteArray _resourceData;
    bool _atEnd = false;
    QByteArray _buffer;
    QString _formatName;
    QString _filterName;

private:
    bool _fillBuffer();

    std::unique_ptr<OBKlibarchive::DeviceSource> _client;
};
