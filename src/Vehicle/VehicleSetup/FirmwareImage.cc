#include "FirmwareImage.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>

#include <cctype>

#include <zlib.h>

OBK_LOGGING_CATEGORY(FirmwareImageLog, "Vehicle.VehicleSetup.FirmwareImage")
OBK_LOGGING_CATEGORY(FirmwareImageVerboseLog, "Vehicle.VehicleSetup.FirmwareImage.Verbose")

namespace {

// The metadata caches sit beside the settings file, where the application looks for them.
QString settingsDirFile(const QString &name)
{
    return QFileInfo(QSettings().fileName()).dir().filePath(name);
}

} // namespace

FirmwareImage::FirmwareImage(QObject *parent)
    : QObject(parent)
{
}

FirmwareImage::~FirmwareImage() = default;

bool FirmwareImage::_fail(const QString &text)
{
    emit statusMessage(text);
    return false;
}

bool FirmwareImage::hexBlock(int index, uint16_t &address, QByteArray &bytes) const
{
    if (index < 0 || index >= _hexBlocks.size()) {
        return false;
    }
    address = _hexBlocks.at(index).address;
    bytes = _hexBlocks.at(index).bytes;
    return true;
}

bool FirmwareImage::load(const QString &imageFilename, uint32_t boardId)
{
    _boardId = boardId;
    _imageSize = 0;
    if (imageFilename.endsWith(QStringLiteral(".bin"))) {
        return _binaryLoad(imageFilename);
    }
    if (imageFilename.endsWith(QStringLiteral(".px4")) || imageFilename.endsWith(QStringLiteral(".apj"))) {
        return _jsonLoad(imageFilename);
    }
    if (imageFilename.endsWith(QStringLiteral(".ihx"))) {
        return _ihxLoad(imageFilename);
    }
    return _fail(QStringLiteral("Unsupported file format"));
}

bool FirmwareImage::_binaryLoad(const QString &path)
{
    _binaryFormat = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return _fail(tr("Unabled to open firmware file %1, %2").arg(path, file.errorString()));
    }
    _imageSize = uint32_t(file.size());
    file.close();
    _binaryFilePath = path;
    return true;
}

bool FirmwareImage::_jsonLoad(const QString &path)
{
    _binaryFormat = true;
    _imageSize = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return _fail(tr("Unable to open firmware file %1, error: %2").arg(path, file.errorString()));
    }
    const QByteArray raw = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(raw, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return _fail(tr("Supplied file is not a valid JSON document"));
    }
    const QJsonObject root = document.object();

    QString error;
    if (!JsonParsing::validateRequiredKeys(root, {QStringLiteral("board_id"), QStringLiteral("image"), QStringLiteral("image_size")}, error)) {
        return _fail(tr("Firmware file missing required key: %1").arg(error));
    }
    const QStringList keys = {QStringLiteral("board_id"), QStringLiteral("parameter_xml_size"), QStringLiteral("parameter_xml"),
                              QStringLiteral("airframe_xml_size"), QStringLiteral("airframe_xml"), QStringLiteral("image_size"),
                              QStringLiteral("image"), QStringLiteral("mav_autopilot")};
    const QList<QJsonValue::Type> types = {QJsonValue::Double, QJsonValue::Double, QJsonValue::String, QJsonValue::Double,
                                           QJsonValue::String, QJsonValue::Double, QJsonValue::String, QJsonValue::Double};
    if (!JsonParsing::validateKeyTypes(root, keys, types, error)) {
        return _fail(tr("Firmware file has invalid key: %1").arg(error));
    }

    const uint32_t imageBoardId = uint32_t(root.value(QStringLiteral("board_id")).toInt());
    // A board reporting 255 is a large-flash board 9 and runs images built for 9.
    if (imageBoardId != _boardId && !(_boardId == 255 && imageBoardId == 9)) {
        return _fail(tr("Downloaded firmware board id does not match hardware board id: %1 != %2").arg(imageBoardId).arg(_boardId));
    }
    const int autopilotType = root.value(QStringLiteral("mav_autopilot")).toInt(12);

    QByteArray section;
    if (_decodeCompressedSection(document, raw, QStringLiteral("parameter_xml_size"), QStringLiteral("parameter_xml"), kMaxMetadataBytes, section)) {
        const QString metadataPath = settingsDirFile(QStringLiteral("ParameterFactMetaData.json"));
        _writeMetadata(section, metadataPath, tr("Unable to open parameter meta data file %1 for writing, error: %2"),
                       tr("Write failed for parameter meta data file, error: %1"));
        if (FirmwarePluginManager *manager = FirmwarePluginManager::instance()) {
            if (FirmwarePlugin *plugin = manager->firmwarePluginForAutopilot(autopilotType, 0)) {
                plugin->cacheParameterMetaDataFile(metadataPath);
            }
        }
    }
    if (_decodeCompressedSection(document, raw, QStringLiteral("airframe_xml_size"), QStringLiteral("airframe_xml"), kMaxMetadataBytes, section)) {
        _writeMetadata(section, settingsDirFile(QStringLiteral("PX4AirframeFactMetaData.xml")),
                       tr("Unable to open airframe meta data file %1 for writing, error: %2"),
                       tr("Write failed for airframe meta data file, error: %1"));
    }

    _imageSize = uint32_t(root.value(QStringLiteral("image_size")).toInt());
    QByteArray image;
    if (!_decodeCompressedSection(document, raw, QStringLiteral("image_size"), QStringLiteral("image"), kMaxImageBytes, image)) {
        return false;
    }
    while (image.size() % 4 != 0) {
        image.append(char(0xFF));
    }

    const QString binaryPath = QFileInfo(path).dir().filePath(QStringLiteral("PX4FlashUpgrade.bin"));
    QFile binary(binaryPath);
    if (!binary.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return _fail(tr("Unable to open decompressed file %1 for writing, error: %2").arg(binaryPath, binary.errorString()));
    }
    if (binary.write(image) != image.size()) {
        return _fail(tr("Write failed for decompressed image file, error: %1").arg(binary.errorString()));
    }
    binary.close();
    _binaryFilePath = binaryPath;
    return true;
}

void FirmwareImage::_writeMetadata(const QByteArray &bytes, const QString &path, const QString &openError, const QString &writeError)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit statusMessage(openError.arg(path, file.errorString()));
        return;
    }
    if (file.write(bytes) != bytes.size()) {
        emit statusMessage(writeError.arg(file.errorString()));
        file.close();
        file.remove();
    }
}

bool FirmwareImage::_decodeCompressedSection(const QJsonDocument &document, const QByteArray &raw, const QString &sizeKey,
                                             const QString &bytesKey, uint32_t maxBytes, QByteArray &section)
{
    section.clear();
    const QJsonObject root = document.object();
    if (!root.contains(sizeKey)) {
        return _fail(QStringLiteral("Firmware file missing %1 key").arg(sizeKey));
    }
    const qint64 storedSize = qint64(root.value(sizeKey).toDouble());
    if (storedSize == 0) {
        return _fail(tr("Firmware file has invalid decompressed size for %1").arg(sizeKey));
    }
    if (storedSize < 0 || storedSize > qint64(maxBytes)) {
        return _fail(tr("Firmware file states %1 bytes for %2, more than the %3 allowed").arg(storedSize).arg(sizeKey).arg(maxBytes));
    }

    const QString text = QString::fromUtf8(raw);
    const QString marker = QStringLiteral("\"%1\": \"").arg(bytesKey);
    const QStringList pieces = text.split(marker, Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (pieces.size() < 2) {
        return _fail(tr("Could not find compressed bytes for %1 in Firmware file").arg(bytesKey));
    }
    const QString &last = pieces.last();
    const qsizetype quote = last.indexOf(QLatin1Char('"'));
    if (quote < 0) {
        return _fail(tr("Incorrectly formed compressed bytes section for %1 in Firmware file").arg(bytesKey));
    }
    const QByteArray compressed = QByteArray::fromBase64(last.left(quote).toLatin1());

    // Inflate into exactly the stated size: a stream that holds more does not fit and is refused
    // without ever growing the buffer.
    section.resize(qsizetype(storedSize));
    uLongf length = uLongf(storedSize);
    const int result = uncompress(reinterpret_cast<Bytef *>(section.data()), &length,
                                  reinterpret_cast<const Bytef *>(compressed.constData()), uLong(compressed.size()));
    if (result == Z_BUF_ERROR && length == uLongf(storedSize)) {
        section.clear();
        return _fail(tr("Firmware file size mismatch for %1: stated %2, actual larger").arg(bytesKey).arg(storedSize));
    }
    if (result != Z_OK || length == 0) {
        section.clear();
        return _fail(tr("Firmware file has 0 length %1").arg(bytesKey));
    }
    section.resize(qsizetype(length));
    if (qint64(length) != storedSize) {
        const qsizetype actual = section.size();
        section.clear();
        return _fail(tr("Firmware file size mismatch for %1: stated %2, actual %3").arg(bytesKey).arg(storedSize).arg(actual));
    }
    return true;
}

bool FirmwareImage::_ihxLoad(const QString &path)
{
    _binaryFormat = false;
    _imageSize = 0;
    _hexBlocks.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return _fail(QStringLiteral("Unable to open firmware file %1, error: %2").arg(path, file.errorString()));
    }
    const QByteArray text = file.readAll();
    file.close();

    const auto failLoad = [this](const QString &text) {
        _hexBlocks.clear();
        _imageSize = 0;
        return _fail(text);
    };
    qsizetype pos = 0;
    const auto readHex = [&](int digits, uint32_t &value) {
        if (pos + digits > text.size()) {
            return false;
        }
        bool ok = false;
        value = text.mid(pos, digits).toUInt(&ok, 16);
        // toUInt accepts a sign or blanks: only hexadecimal digits count.
        for (int i = 0; i < digits; ++i) {
            if (!std::isxdigit(uchar(text.at(pos + i)))) {
                ok = false;
            }
        }
        pos += digits;
        return ok;
    };

    while (true) {
        if (pos >= text.size() || text.at(pos) != ':') {
            return failLoad(QStringLiteral("Incorrectly formatted .ihx file, line does not begin with :"));
        }
        ++pos;
        uint32_t count = 0, address = 0, type = 0, checksum = 0;
        QByteArray data;
        bool ok = readHex(2, count) && readHex(4, address) && readHex(2, type);
        uint8_t sum = uint8_t(count + (address >> 8) + (address & 0xFF) + type);
        for (uint32_t i = 0; ok && i < count; ++i) {
            uint32_t byte = 0;
            ok = readHex(2, byte);
            data.append(char(byte));
            sum = uint8_t(sum + byte);
        }
        ok = ok && readHex(2, checksum);
        if (!ok) {
            return failLoad(tr("Incorrectly formatted line in .ihx file, line too short"));
        }
        // A record whose bytes do not sum to zero is damaged: flashing it would write garbage.
        if (uint8_t(sum + checksum) != 0) {
            return failLoad(tr("Checksum mismatch in .ihx file at address 0x%1").arg(address, 4, 16, QLatin1Char('0')));
        }

        if (type == 0) {
            if (!_hexBlocks.isEmpty() && uint32_t(_hexBlocks.last().address) + uint32_t(_hexBlocks.last().bytes.size()) == address) {
                _hexBlocks.last().bytes.append(data);
            } else {
                _hexBlocks.append(HexBlock{uint16_t(address), data});
                qCDebug(FirmwareImageVerboseLog) << QStringLiteral("_ihxLoad - new block - address:%1 size:%2 block:%3")
                                                        .arg(address).arg(count).arg(_hexBlocks.size());
            }
            _imageSize += count;
        } else if (type == 1) {
            qCDebug(FirmwareImageLog) << "_ihxLoad - EOF";
            // The flash steps count a block in 16 bits: a block filling all 64 KiB cannot be sent.
            for (const HexBlock &block : std::as_const(_hexBlocks)) {
                if (block.bytes.size() > 0xFFFF) {
                    return failLoad(tr("Intel hex block at 0x%1 is larger than 65535 bytes").arg(block.address, 4, 16, QLatin1Char('0')));
                }
            }
            return true;
        } else {
            return failLoad(QStringLiteral("Unsupported record type in file: %1").arg(type));
        }
        const qsizetype lineEnd = text.indexOf('\n', pos);
        pos = lineEnd < 0 ? text.size() : lineEnd + 1;
    }
}
