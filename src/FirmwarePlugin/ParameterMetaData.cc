#include "ParameterMetaData.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QFutureWatcher>
#include <QtCore/QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>
#include <utility>

OBK_LOGGING_CATEGORY(ParameterMetaDataLog, "FirmwarePlugin.ParameterMetaData")

ParameterMetaData::ParameterMetaData(QObject *parent)
    : QObject(parent)
{
    qCDebug(ParameterMetaDataLog) << this;
}

ParameterMetaData::~ParameterMetaData()
{
    qCDebug(ParameterMetaDataLog) << this;
}

QJsonDocument ParameterMetaData::_readDocument(const QString &path, QString *errorString)
{
    const QByteArray bytes = OBKFileHelper::readFile(path, errorString);
    if (bytes.isEmpty() && !errorString->isEmpty()) {
        return {};
    }
    QJsonDocument document;
    if (!JsonParsing::parseJsonData(bytes, document, *errorString)) {
        return {};
    }
    if (!document.isObject()) {
        errorString->clear();
        return {};
    }
    return document;
}

void ParameterMetaData::_takeDocument(const QString &path, const QJsonDocument &document, const QString &errorString)
{
    if (_loaded) {
        return;
    }
    if (!document.isObject()) {
        if (errorString.isEmpty()) {
            qCWarning(ParameterMetaDataLog) << "JSON root is not an object:" << path;
        } else {
            qCWarning(ParameterMetaDataLog) << "Unable to open parameter meta data file:" << path << errorString;
        }
        return;
    }
    _loaded = true;
    parseParameterJson(document.object());
}

void ParameterMetaData::loadParameterFactMetaDataFile(const QString &path)
{
    if (QThread::currentThread() != thread()) {
        qCCritical(ParameterMetaDataLog) << "loadParameterFactMetaDataFile called from wrong thread";
        return;
    }
    if (_loaded) {
        return;
    }
    qCDebug(ParameterMetaDataLog) << "Loading parameter meta data:" << path;
    QString errorString;
    const QJsonDocument document = _readDocument(path, &errorString);
    _takeDocument(path, document, errorString);
}

void ParameterMetaData::loadParameterFactMetaDataFileInBackground(const QString &path, QObject *context,
                                                                  std::function<void()> ready)
{
    if (_loaded || (path.isEmpty() && _backgroundPath.isEmpty())) {
        ready();
        return;
    }
    _whenLoaded.append({QPointer<QObject>(context), std::move(ready)});
    if (!_backgroundPath.isEmpty()) {
        return;
    }
    qCDebug(ParameterMetaDataLog) << "Loading parameter meta data in the background:" << path;
    _backgroundPath = path;
    using Result = std::pair<QJsonDocument, QString>;
    // Owned by this object: gone with it, the result is dropped unseen.
    auto *watcher = new QFutureWatcher<Result>(this);
    (void) connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        const Result result = watcher->result();
        _takeDocument(path, result.first, result.second);
        _backgroundPath.clear();
        _runWhenLoaded();
    });
    watcher->setFuture(QtConcurrent::run([path] {
        QString errorString;
        QJsonDocument document = _readDocument(path, &errorString);
        return Result(std::move(document), errorString);
    }));
}

void ParameterMetaData::_runWhenLoaded()
{
    const auto waiting = std::exchange(_whenLoaded, {});
    for (const auto &[context, ready] : waiting) {
        if (context) {
            ready();
        }
    }
}

FactMetaData *ParameterMetaData::getMetaDataForFact(const QString &name, FactMetaData::ValueType_t type)
{
    if (QThread::currentThread() != thread()) {
        qCCritical(ParameterMetaDataLog) << "getMetaDataForFact called from wrong thread";
        return nullptr;
    }
    if (!_loaded && !_backgroundPath.isEmpty()) {
        // Asked before the worker is done: the file is read here, once (a parser may fill the
        // table as it reads); the worker's copy is dropped when it comes.
        loadParameterFactMetaDataFile(std::exchange(_backgroundPath, QString()));
    }
    if (FactMetaData *const known = _metaDataByName.value(name)) {
        return known;
    }

    FactMetaData *metaData = _createKnownMetaData(name, type);
    if (!metaData) {
        metaData = _createDefaultMetaData(name, type);
    }
    _adjustMetaData(name, metaData);
    _metaDataByName.insert(name, metaData);
    return metaData;
}

FactMetaData *ParameterMetaData::_createKnownMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    Q_UNUSED(name)
    Q_UNUSED(type)
    return nullptr;
}

FactMetaData *ParameterMetaData::_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    Q_UNUSED(name)
    return new FactMetaData(type, this);
}

void ParameterMetaData::_adjustMetaData(const QString &name, FactMetaData *metaData)
{
    Q_UNUSED(name)
    Q_UNUSED(metaData)
}

QVersionNumber ParameterMetaData::versionFromJsonData(const QByteArray &data, bool *ok)
{
    QJsonDocument document;
    QString errorString;
    const bool parsed = JsonParsing::parseJsonData(data, document, errorString);
    if (ok) {
        *ok = parsed;
    }
    if (!parsed) {
        qCDebug(ParameterMetaDataLog) << "JSON parse error extracting version:" << errorString;
        return QVersionNumber();
    }

    const QJsonObject root = document.object();
    const int major = root.value(QStringLiteral("parameter_version_major")).toInt(-1);
    const int minor = root.value(QStringLiteral("parameter_version_minor")).toInt(0);
    if (major < 0) {
        return QVersionNumber();
    }
    return QVersionNumber(major, minor);
}

QVersionNumber ParameterMetaData::versionFromFileName(const QString &fileName)
{
    static const QRegularExpression versionPattern(QStringLiteral("\\.(\\d+)\\.(\\d+)\\.json$"));
    const QRegularExpressionMatch match = versionPattern.match(fileName);
    if (!match.hasMatch()) {
        return QVersionNumber();
    }
    return QVersionNumber(match.captured(1).toInt(nullptr, 10), match.captured(2).toInt(nullptr, 10));
}

QVersionNumber ParameterMetaData::versionFromMetaDataFile(const QString &path)
{
    QString errorString;
    const QByteArray bytes = OBKFileHelper::readFile(path, &errorString);
    if (bytes.isEmpty()) {
        qCWarning(ParameterMetaDataLog) << "Failed to read parameter meta data file:" << path << errorString;
        return QVersionNumber();
    }
    return versionFromJsonData(bytes);
}

bool ParameterMetaData::setRawConvertedValue(FactMetaData *metaData, const QString &rawValueString,
                                             RawValueSetter setter)
{
    QVariant typedValue;
    QString errorString;
    if (!metaData->convertAndValidateRaw(rawValueString, false /* convertOnly */, typedValue, errorString)) {
        qCDebug(ParameterMetaDataLog) << "Invalid value for" << metaData->name() << "raw:" << rawValueString
                                      << "error:" << errorString;
        return false;
    }
    (metaData->*setter)(typedValue);
    return true;
}

void ParameterMetaData::setEnumFromPairs(FactMetaData *metaData, const QList<ValueDescPair> &pairs)
{
    QStringList strings;
    QVariantList values;
    for (const ValueDescPair &pair : pairs) {
        QVariant typedValue;
        QString errorString;
        if (metaData->convertAndValidateRaw(pair.value, false /* convertOnly */, typedValue, errorString)) {
            strings.append(pair.description);
            values.append(typedValue);
        } else {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid enum value for" << metaData->name()
                                            << "code:" << pair.value << "error:" << errorString;
        }
    }
    if (!strings.isEmpty()) {
        metaData->setEnumInfo(strings, values);
    }
}

namespace {

// The most negative value of a signed type when `bit` is its sign bit; invalid otherwise.
QVariant signBitValue(FactMetaData::ValueType_t type, unsigned bit)
{
    switch (type) {
    case FactMetaData::valueTypeInt8:
        return bit == 7 ? QVariant(qint64(std::numeric_limits<qint8>::min())) : QVariant();
    case FactMetaData::valueTypeInt16:
        return bit == 15 ? QVariant(qint64(std::numeric_limits<qint16>::min())) : QVariant();
    case FactMetaData::valueTypeInt32:
        return bit == 31 ? QVariant(qint64(std::numeric_limits<qint32>::min())) : QVariant();
    case FactMetaData::valueTypeInt64:
        return bit == 63 ? QVariant(std::numeric_limits<qint64>::min()) : QVariant();
    default:
        return QVariant();
    }
}

} // namespace

void ParameterMetaData::setBitmaskFromPairs(FactMetaData *metaData, const QList<ValueDescPair> &pairs)
{
    QStringList strings;
    QVariantList values;
    for (const ValueDescPair &pair : pairs) {
        bool isNumber = false;
        const uint bit = pair.value.toUInt(&isNumber, 10);
        if (!isNumber) {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid bitmask index for" << metaData->name()
                                            << "value:" << pair.value;
            continue;
        }
        if (bit >= 64) {
            qCWarning(ParameterMetaDataLog) << "Skipping out-of-range bitmask index for" << metaData->name()
                                            << "bit:" << bit;
            continue;
        }

        QVariant typedValue;
        QString errorString;
        bool accepted = metaData->convertAndValidateRaw(QVariant(quint64(1) << bit), false /* convertOnly */,
                                                        typedValue, errorString);
        if (!accepted) {
            const QVariant signedValue = signBitValue(metaData->type(), bit);
            QString signedError;
            accepted = signedValue.isValid() &&
                       metaData->convertAndValidateRaw(signedValue, false /* convertOnly */, typedValue, signedError);
        }
        if (!accepted) {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid bitmask value for" << metaData->name() << "bit:" << bit
                                            << "error:" << errorString;
            continue;
        }
        strings.append(pair.description);
        values.append(typedValue);
    }
    if (!strings.isEmpty()) {
        metaData->setBitmaskInfo(strings, values);
    }
}
