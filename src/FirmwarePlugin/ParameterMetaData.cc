/*
 * Loads parameter metadata from a JSON file and hands out one FactMetaData per parameter name,
 * built on first request. A load has two halves: reading, parsing and preparing touch no object
 * state and may run on a worker, while taking the result in happens on the object's own thread.
 * Subclasses decide what is prepared and how a name becomes metadata. While a background read is
 * pending, a direct load or a lookup waits for it instead of starting another. A successful load
 * is final; after a failed one a later call may try again.
 */
#include "ParameterMetaData.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>
#include <mutex>
#include <utility>

OBK_LOGGING_CATEGORY(ParameterMetaDataLog, "FirmwarePlugin.ParameterMetaData")

// What reading a file gave: what the preparer made of it, or why there is nothing.
struct ParameterMetaData::FileRead
{
    bool ok = false;
    std::any prepared;
    QString errorString;
};

namespace {
// The last built-in file read, as its parser prepared it. At start-up each offline-editing vehicle
// (the vehicle manager's, each plan controller's) reads the same built-in file, and a read means
// decompressing and parsing megabytes of JSON. Built-in files never change while the program runs;
// other files (the downloaded metadata) are always read again. One entry, so it holds at most one
// file beyond what the vehicles hold themselves.
struct LastBuiltInRead
{
    QString key;
    std::any prepared;
};
// Guards lastBuiltInRead, which workers and the owning threads of several objects reach through
// _readFile.
std::mutex lastBuiltInReadMutex;
LastBuiltInRead lastBuiltInRead;
} // namespace

struct ParameterMetaData::BackgroundRead
{
    // Kept with the read so that a warning names the file really read, whatever path a later
    // caller passed.
    QString path;
    QFuture<FileRead> future;
    // Tells a finished signal which read it belongs to.
    QObject *watcher = nullptr;
};

ParameterMetaData::ParameterMetaData(QObject *parent)
    : QObject(parent)
{
    qCDebug(ParameterMetaDataLog) << this;
}

ParameterMetaData::~ParameterMetaData()
{
    qCDebug(ParameterMetaDataLog) << this;
}

ParameterMetaData::Preparer ParameterMetaData::_preparer() const
{
    return [](const QJsonObject &json) { return std::any(json); };
}

void ParameterMetaData::_takePrepared(std::any prepared)
{
    // The cast throws unless the preparer returned a QJsonObject, so a subclass that overrides
    // _preparer with another type must override _takePrepared as well.
    parseParameterJson(std::any_cast<const QJsonObject &>(prepared));
}

ParameterMetaData::FileRead ParameterMetaData::_readFile(const QString &path, const Preparer &prepare, const char *parser)
{
    FileRead read;
    // The parser's name is part of the key: what a preparer makes is its own.
    const bool builtIn = path.startsWith(QLatin1Char(':'));
    // For example "PX4ParameterMetaData|:/params.json". The leading colon marks a path in Qt's
    // resource system; other paths get no key and bypass the cache.
    const QString key = builtIn ? QLatin1String(parser) + QLatin1Char('|') + path : QString();
    if (builtIn) {
        // The lock covers just the lookup, not the slow read below. Two threads that miss together
        // each read the file, and the later one's equal result stays in the cache.
        const std::lock_guard<std::mutex> lock(lastBuiltInReadMutex);
        if (lastBuiltInRead.key == key) {
            qCDebug(ParameterMetaDataLog) << "Parameter meta data taken from the last read of" << path;
            read.ok = true;
            // A copy, because _take moves the content out of its FileRead and the cached one has
            // to survive for the next object.
            read.prepared = lastBuiltInRead.prepared;
            return read;
        }
    }
    const QByteArray bytes = OBKFileHelper::readFile(path, &read.errorString);
    if (bytes.isEmpty() && !read.errorString.isEmpty()) {
        return read;
    }
    QJsonDocument document;
    if (!JsonParsing::parseJsonData(bytes, document, read.errorString)) {
        return read;
    }
    if (!document.isObject()) {
        // An empty error text together with ok == false tells _take that the JSON was valid but
        // its root was not an object.
        read.errorString.clear();
        return read;
    }
    read.ok = true;
    read.prepared = prepare(document.object());
    if (builtIn) {
        const std::lock_guard<std::mutex> lock(lastBuiltInReadMutex);
        lastBuiltInRead = {key, read.prepared};
    }
    return read;
}

void ParameterMetaData::_take(const QString &path, FileRead read)
{
    // A second result is dropped: metadata already handed out may have been built from the first.
    if (_loaded) {
        return;
    }
    if (!read.ok) {
        if (read.errorString.isEmpty()) {
            qCWarning(ParameterMetaDataLog) << "JSON root is not an object:" << path;
        } else {
            qCWarning(ParameterMetaDataLog) << "Unable to open parameter meta data file:" << path << read.errorString;
        }
        return;
    }
    // Set before the parser runs, so that a load or lookup made from within it sees the object as
    // loaded and does not start again.
    _loaded = true;
    _takePrepared(std::move(read.prepared));
}

void ParameterMetaData::loadParameterFactMetaDataFile(const QString &path)
{
    // The loaded flag, the name table and the pending read have no lock; they belong to the thread
    // this object lives in.
    if (QThread::currentThread() != thread()) {
        qCCritical(ParameterMetaDataLog) << "loadParameterFactMetaDataFile called from wrong thread";
        return;
    }
    if (_loaded) {
        return;
    }
    // The path of the pending read wins here; the one passed to this call is not used.
    if (_backgroundRead) {
        // A worker reads a file already: it is waited for, not read again.
        _takeBackgroundRead();
        return;
    }
    qCDebug(ParameterMetaDataLog) << "Loading parameter meta data:" << path;
    _take(path, _readFile(path, _preparer(), metaObject()->className()));
}

void ParameterMetaData::loadParameterFactMetaDataFileInBackground(const QString &path, QObject *context,
                                                                  std::function<void()> ready)
{
    // With nothing to wait for, the callback runs before this method returns, so callers must be
    // ready for that. The callback says nothing about success: it also runs for an empty path and
    // after a failed read.
    if (_loaded || (path.isEmpty() && !_backgroundRead)) {
        ready();
        return;
    }
    // The QPointer turns null when the context is destroyed, and _runWhenLoaded then skips the
    // callback. A context that was null from the start is skipped the same way.
    _whenLoaded.append({QPointer<QObject>(context), std::move(ready)});
    if (_backgroundRead) {
        return;
    }
    qCDebug(ParameterMetaDataLog) << "Loading parameter meta data in the background:" << path;
    _backgroundRead = std::make_unique<BackgroundRead>();
    _backgroundRead->path = path;
    // The preparer holds nothing of this object: gone before the worker ends, the read is dropped unseen.
    _backgroundRead->future = QtConcurrent::run(
        [path, prepare = _preparer(), parser = metaObject()->className()] { return _readFile(path, prepare, parser); });
    auto *watcher = new QFutureWatcher<FileRead>(this);
    _backgroundRead->watcher = watcher;
    (void) connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (_backgroundRead && _backgroundRead->watcher != watcher) {
            // Taken by a lookup and failed; a later read runs, and its end tells those waiting.
            return;
        }
        // Null when a direct load or a lookup has already taken the result; the callbacks still
        // have to run.
        if (_backgroundRead) {
            _takeBackgroundRead();
        }
        _runWhenLoaded();
    });
    // Set after the connection is made, so that a read that finishes at once cannot signal before
    // anyone listens.
    watcher->setFuture(_backgroundRead->future);
}

void ParameterMetaData::_takeBackgroundRead()
{
    // Moved out before the result is taken in, so a lookup from within the parser does not wait on
    // the same read again, and a failed read leaves room for a new one.
    const std::unique_ptr<BackgroundRead> background = std::move(_backgroundRead);
    // At once when the worker is done; otherwise this thread waits for it (or runs it, when no
    // worker has taken it up yet).
    background->future.waitForFinished();
    _take(background->path, background->future.result());
}

void ParameterMetaData::_runWhenLoaded()
{
    // The list is emptied before the callbacks run: one that starts another load appends to a
    // fresh list instead of changing the one being iterated.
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
    if (!_loaded && _backgroundRead) {
        // Asked before the worker is done: its read is waited for (a parser may fill the table as
        // it takes the file in), never made again here.
        _takeBackgroundRead();
    }
    // The first request for a name settles its metadata. A later call with another type gets the
    // same object, and a default stored before the file was loaded is not rebuilt from the file
    // afterwards.
    if (FactMetaData *const known = _metaDataByName.value(name)) {
        return known;
    }

    FactMetaData *metaData = _createKnownMetaData(name, type);
    if (!metaData) {
        metaData = _createDefaultMetaData(name, type);
    }
    // Adjusted before it is stored, so this runs once per name and callers never see unadjusted
    // metadata.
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

// The ok flag reports parsing alone: valid JSON without a major version sets it to true and still
// returns a null version.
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
    // The defaults differ on purpose of the check below: a missing major gives -1 and a null
    // version, while a missing minor counts as 0, so major 4 alone yields 4.0. A root that is not
    // an object reads as empty and also ends up null.
    const int major = root.value(QStringLiteral("parameter_version_major")).toInt(-1);
    const int minor = root.value(QStringLiteral("parameter_version_minor")).toInt(0);
    if (major < 0) {
        return QVersionNumber();
    }
    return QVersionNumber(major, minor);
}

QVersionNumber ParameterMetaData::versionFromFileName(const QString &fileName)
{
    // Takes the last two numbers before the extension: "params.4.12.json" gives 4.12, while
    // "params.4.json" has just one and gives a null version.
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
    // No ok flag is passed on, so a parse failure and a missing version both come back as a null
    // version.
    return versionFromJsonData(bytes);
}

// The setter is a pointer to a FactMetaData member, so one routine can fill different properties.
// It is called only after the text has been converted and validated; on failure the metadata is
// left as it was.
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
            // Description and value are appended together, so index n in one list always belongs
            // to index n in the other, even after a rejected pair.
            strings.append(pair.description);
            values.append(typedValue);
        } else {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid enum value for" << metaData->name()
                                            << "code:" << pair.value << "error:" << errorString;
        }
    }
    // When no pair was accepted, the existing enum information stays instead of being replaced by
    // empty lists.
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
        // Other types have no negative reading of their top bit, so the plain value tried by the
        // caller is the only candidate.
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
        // The pair holds a bit index in decimal, not a mask: "3" stands for the value 8. Text such
        // as "-1" or "0x3" fails the conversion and is skipped.
        const uint bit = pair.value.toUInt(&isNumber, 10);
        if (!isNumber) {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid bitmask index for" << metaData->name()
                                            << "value:" << pair.value;
            continue;
        }
        // Shifting a 64-bit value by 64 or more is undefined, so this check has to come before the
        // shift.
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
            // The top bit of a signed type does not fit as a positive number. For an Int8, bit 7
            // gives 128, above the maximum of 127, so -128, which has the same bit pattern, is
            // tried instead. Bit 8 has no such counterpart and is skipped.
            const QVariant signedValue = signBitValue(metaData->type(), bit);
            QString signedError;
            // The second attempt writes to its own error text, so the warning below still shows
            // why the plain value was refused.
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
