#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>

class QJsonDocument;

OBK_DECLARE_LOGGING_CATEGORY(FirmwareImageLog)
OBK_DECLARE_LOGGING_CATEGORY(FirmwareImageVerboseLog)

// A firmware file made ready for the bootloader: one binary file flashed from address 0
// (".bin", and ".px4"/".apj" after decompressing their image), or the address blocks of an
// Intel-hex file (".ihx", SiK radios). Problems are reported through statusMessage.
class FirmwareImage : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareImage(QObject *parent = nullptr);
    ~FirmwareImage() override;

    bool load(const QString &imageFilename, uint32_t boardId);

    bool isBinaryFormat() const { return _binaryFormat; }
    QString binaryFilePath() const { return _binaryFilePath; }
    uint32_t imageSize() const { return _imageSize; }
    int hexBlockCount() const { return int(_hexBlocks.size()); }
    bool hexBlock(int index, uint16_t &address, QByteArray &bytes) const;

    // Stated sizes past these are refused before anything is decompressed: no board has more
    // flash, and metadata is a few hundred KiB.
    static constexpr uint32_t kMaxImageBytes = 32u * 1024 * 1024;
    static constexpr uint32_t kMaxMetadataBytes = 16u * 1024 * 1024;

signals:
    void errorMessage(const QString &errorString);
    void statusMessage(const QString &text);

private:
    struct HexBlock
    {
        uint16_t address = 0;
        QByteArray bytes;
    };

    bool _binaryLoad(const QString &path);
    bool _jsonLoad(const QString &path);
    bool _ihxLoad(const QString &path);
    bool _decodeCompressedSection(const QJsonDocument &document, const QByteArray &raw, const QString &sizeKey,
                                  const QString &bytesKey, uint32_t maxBytes, QByteArray &section);
    void _writeMetadata(const QByteArray &bytes, const QString &path, const QString &openError, const QString &writeError);
    bool _fail(const QString &text);

    bool _binaryFormat = false;
    uint32_t _boardId = 0;
    QString _binaryFilePath;
    QList<HexBlock> _hexBlocks;
    uint32_t _imageSize = 0;
};
