/*
 * Stores a raw value under a mutex and leaves conversion, limits, enum lists and texts to the
 * metadata object it points at. User changes run from the cooked or enum setters through
 * setRawValue into _setRawValue, which converts, compares, stores and then signals; owner reports
 * enter through containerSetRawValue, which stores the value as given. Both share
 * _sendValueChangedOrDefer, which emits valueChanged or only notes that it is due. Readers take a
 * copy of the raw value under the lock and translate or format it, and most metadata getters give
 * a neutral answer when the pointer is null.
 */
#include "Fact.h"

#include "FactValueSliderListModel.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QMutexLocker>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <QtQml/QQmlEngine>

#include <array>
#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(FactLog, "FactSystem.Fact")

Fact::Fact(QObject *parent)
    : QObject(parent)
{
    // A child of this fact, so it lives until the fact is destroyed, even after setMetaData points
    // the fact at other metadata.
    FactMetaData *metaData = new FactMetaData(_type, this);
    setMetaData(metaData);
}

Fact::Fact(int componentId, const QString &name, FactMetaData::ValueType_t type, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _componentId(componentId)
    , _type(type)
{
    FactMetaData *metaData = new FactMetaData(_type, this);
    setMetaData(metaData);
}

// Sets the pointer directly instead of through setMetaData, so nothing is allocated and no
// valueChanged is emitted.
Fact::Fact(int componentId, const QString &name, FactMetaData::ValueType_t type, SharedDefault, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _componentId(componentId)
    , _type(type)
    , _metaData(_sharedDefaultMetaData(type))
{
}

// One per value type, made together once (assignments on any thread ask) and kept for the life of
// the process: facts destroyed at exit still point at them.
FactMetaData *Fact::_sharedDefaultMetaData(FactMetaData::ValueType_t type)
{
    // Counts on valueTypeCustom being the highest value type. A type beyond it would get nullptr
    // below, and its fact would act as one without metadata.
    constexpr int kTypeCount = FactMetaData::valueTypeCustom + 1;
    static const std::array<FactMetaData *, kTypeCount> shared = [] {
        std::array<FactMetaData *, kTypeCount> metaData {};
        for (int index = 0; index < kTypeCount; ++index) {
            metaData.at(size_t(index)) = new FactMetaData(FactMetaData::ValueType_t(index));
        }
        return metaData;
    }();
    return type >= 0 && type < kTypeCount ? shared.at(size_t(type)) : nullptr;
}

// The metadata must not be null: name and type are read from it before the body runs. It is not
// reparented, so the caller keeps ownership.
Fact::Fact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent)
    : QObject(parent)
    , _name(metaData->name())
    , _componentId(0)
    , _type(metaData->type())
{
    bool visible = true;
    // Must come before setMetaData, which copies the default into the value; an override applied
    // later would change the metadata but not the value.
    FactMetaData::adjustSetting(settingsGroup, *metaData, visible);
    setMetaData(metaData, true /* setDefaultFromMetaData */);
    // The overrides can also hide the setting. Its value is then the default exactly as the
    // metadata holds it, stored without conversion or signals.
    if (metaData->defaultValueAvailable() && !visible) {
        _setRawValueSilently(metaData->rawDefaultValue());
    }
}

Fact::Fact(const Fact &other, QObject *parent)
    : QObject(parent)
{
    *this = other;
}

Fact::~Fact() = default;

const Fact &Fact::operator=(const Fact &other)
{
    if (this == &other) {
        return *this;
    }
    // Source first, then target: the same order everywhere avoids lock inversions.
    QMutexLocker otherLocker(&other._valueMutex);
    QMutexLocker locker(&_valueMutex);
    _name = other._name;
    _componentId = other._componentId;
    _rawValue = other._rawValue;
    _type = other._type;
    _sendValueChangedSignals = other._sendValueChangedSignals;
    _deferredValueChangeSignal = other._deferredValueChangeSignal;
    // The model was built for the old contents. It remains a child of this fact, and the next
    // valueSliderModel call makes a new one.
    _valueSliderModel = nullptr;
    // The shared metadata must not be written to, since that would change every other fact still
    // using it, so this fact gets a copy of its own. Metadata that is not shared in this way is
    // overwritten in place, and pointers handed out by metaData() then see the new contents.
    if (_metaData && other._metaData && _metaData == _sharedDefaultMetaData(_metaData->type())) {
        _metaData = new FactMetaData(*other._metaData, this);
    } else if (_metaData && other._metaData) {
        *_metaData = *other._metaData;
    } else {
        _metaData = nullptr;
    }
    return *this;
}

// Guard for the members that need metadata: it logs on each call, and the caller then returns its
// fallback.
bool Fact::_metaDataMissing() const
{
    if (!_metaData) {
        qCWarning(FactLog) << "Meta data pointer missing" << _name;
        return true;
    }
    return false;
}

// Only the fact that a change happened is remembered, not the value, so any number of held changes
// end in one signal.
void Fact::_sendValueChangedOrDefer(const QVariant &cookedValue)
{
    if (_sendValueChangedSignals) {
        _deferredValueChangeSignal = false;
        emit valueChanged(cookedValue);
    } else {
        _deferredValueChangeSignal = true;
    }
}

void Fact::_setRawValue(const QVariant &value, bool force)
{
    if (_metaDataMissing()) {
        return;
    }
    QVariant typedValue;
    QString errorString;
    // A value the metadata cannot convert is dropped here: the old value stays, nothing is emitted
    // and the caller is not told.
    if (!_metaData->convertAndValidateRaw(value, true /* convertOnly */, typedValue, errorString)) {
        return;
    }
    {
        QMutexLocker locker(&_valueMutex);
        // The converted value is compared, not the one passed in: text "5" set on an integer fact
        // that holds 5 is no change once converted. With force, equal values go on and are
        // signalled again.
        if (!force && typedValue == _rawValue) {
            return;
        }
        _rawValue = typedValue;
    }
    // Runs after the lock is released, so a slot may use this fact while other threads do too. The
    // local copy is sent, so each signal carries the value this call set even if another thread
    // has replaced it since.
    _sendValueChangedOrDefer(_metaData->rawTranslator()(typedValue));
    // Called, not connected: a connection of its own cost every fact more than its value.
    if (!signalsBlocked()) {
        // With signals blocked the reboot message is held back as well, as it would be if this
        // were a connected slot.
        _checkForRebootMessaging();
    }
    // containerSetRawValue does not emit this one, so its listeners hear changes made through the
    // setters and not the owner's own reports.
    emit containerRawValueChanged(typedValue);
    emit rawValueChanged(typedValue);
}

void Fact::setRawValue(const QVariant &value)
{
    _setRawValue(value, false);
}

void Fact::forceSetRawValue(const QVariant &value)
{
    _setRawValue(value, true);
}

void Fact::setCookedValue(const QVariant &value)
{
    if (_metaDataMissing()) {
        return;
    }
    // Whether anything changed is therefore decided on the raw value, after the translation back
    // from cooked.
    setRawValue(_metaData->cookedTranslator()(value));
}

void Fact::containerSetRawValue(const QVariant &value)
{
    const QVariant newValue = value;
    bool changed = false;
    QVariant rawCopy;
    QVariant cookedCopy;
    {
        QMutexLocker locker(&_valueMutex);
        // No conversion takes place on this path: the variant is stored with the type the owner
        // gave it.
        if (_rawValue != newValue) {
            _rawValue = newValue;
            changed = true;
        }
        rawCopy = _rawValue;
        // Translated under the same lock as the copy above, so both belong to one value. Without
        // metadata the raw value serves as the cooked one.
        cookedCopy = _metaData ? _metaData->rawTranslator()(_rawValue) : _rawValue;
    }
    if (changed) {
        _sendValueChangedOrDefer(cookedCopy);
        emit rawValueChanged(rawCopy);
    }
    // Sent for an unchanged value too, so a listener learns that a report arrived even if it only
    // repeats the known value.
    emit vehicleUpdated(rawCopy);
}

void Fact::_setRawValueSilently(const QVariant &value)
{
    QMutexLocker locker(&_valueMutex);
    _rawValue = value;
}

void Fact::setEnumIndex(int index)
{
    if (_metaDataMissing()) {
        return;
    }
    const QVariantList values = _metaData->enumValues();
    // The value list gives no answer for an index outside it.
    if (index < 0 || index >= values.count()) {
        qCWarning(FactLog) << "Enum index out of range" << _name << index << values.count();
        return;
    }
    setCookedValue(values[index]);
}

void Fact::setEnumStringValue(const QString &value)
{
    const int index = valueIndex(value);
    if (index != -1) {
        // Metadata is certain to exist here, because valueIndex returns -1 without it. An unknown
        // string changes nothing.
        setCookedValue(_metaData->enumValues()[index]);
    }
}

void Fact::setEnumInfo(const QStringList &strings, const QVariantList &values)
{
    if (_metaDataMissing()) {
        return;
    }
    // The lists are kept in the metadata, so other facts pointing at the same object get them as
    // well, but only this fact emits enumsChanged.
    _metaData->setEnumInfo(strings, values);
    emit enumsChanged();
}

void Fact::setMetaData(FactMetaData *metaData, bool setDefaultFromMetaData)
{
    _metaData = metaData;
    if (setDefaultFromMetaData && metaData && metaData->defaultValueAvailable()) {
        // Goes through the normal setter, so the default is converted by the new metadata, which
        // must already be in place.
        setRawValue(metaData->rawDefaultValue());
    }
    // Emitted even if the raw value stayed the same, since other metadata may translate it to
    // another cooked value. It does not wait for _sendValueChangedSignals.
    emit valueChanged(cookedValue());
}

void Fact::setSendValueChangedSignals(bool sendValueChangedSignals)
{
    if (sendValueChangedSignals != _sendValueChangedSignals) {
        // Switching the signals back on does not send a change held meanwhile; that takes a call
        // to sendDeferredValueChangedSignal.
        _sendValueChangedSignals = sendValueChangedSignals;
        emit sendValueChangedSignalsChanged(_sendValueChangedSignals);
    }
}

void Fact::sendDeferredValueChangedSignal()
{
    if (_deferredValueChangeSignal) {
        // Cleared before emitting, so a slot that changes the value again can mark a new held
        // change. The signal carries the current value: after held changes to 1, 2 and 3,
        // listeners get a single 3.
        _deferredValueChangeSignal = false;
        emit valueChanged(cookedValue());
    }
}

QVariant Fact::rawValue() const
{
    QMutexLocker locker(&_valueMutex);
    return _rawValue;
}

QVariant Fact::cookedValue() const
{
    QMutexLocker locker(&_valueMutex);
    if (!_metaData) {
        qCWarning(FactLog) << "Meta data pointer missing" << _name;
        return _rawValue;
    }
    // The translator runs with the lock held, so it should be short.
    return _metaData->rawTranslator()(_rawValue);
}

QString Fact::_invalidValueString(int decimalPlaces) const
{
    static const QChar dash(0x2013);
    switch (_type) {
    case FactMetaData::valueTypeFloat:
    case FactMetaData::valueTypeDouble:
        // Two decimal places give a dash, a point and two dashes, so the placeholder keeps the
        // shape of a formatted number.
        if (decimalPlaces > 0) {
            return QString(dash) + QLatin1Char('.') + QString(decimalPlaces, dash);
        }
        return QString(dash);
    case FactMetaData::valueTypeElapsedTimeInSeconds:
        return QString(2, dash) + QLatin1Char(':') + QString(2, dash) + QLatin1Char(':') + QString(2, dash);
    default:
        return QString(dash);
    }
}

QString Fact::_variantToString(const QVariant &value, int decimalPlaces) const
{
    // Matches a negative number whose shown digits are all zero. With two places, -0.004 is
    // formatted as "-0.00" and becomes "0.00", while "-0.40" keeps its sign.
    static const QRegularExpression negativeZero(QStringLiteral("^-0\\.0+$"));
    auto removeNegativeZero = [](QString text) {
        // The cheap test first: formatting runs for every telemetry redraw.
        if (!text.startsWith(QLatin1Char('-'))) {
            return text;
        }
        if (text == QLatin1String("-0") || negativeZero.match(text).hasMatch()) {
            text.remove(0, 1);
        }
        return text;
    };

    switch (_type) {
    case FactMetaData::valueTypeFloat: {
        const float f = value.toFloat();
        // NaN means there is no value to show, so dashes appear instead of the text "nan".
        if (std::isnan(f)) {
            return _invalidValueString(decimalPlaces);
        }
        return removeNegativeZero(QString::number(f, 'f', decimalPlaces));
    }
    case FactMetaData::valueTypeDouble: {
        const double d = value.toDouble();
        if (std::isnan(d)) {
            return _invalidValueString(decimalPlaces);
        }
        return removeNegativeZero(QString::number(d, 'f', decimalPlaces));
    }
    case FactMetaData::valueTypeBool:
        return value.toBool() ? tr("true") : tr("false");
    case FactMetaData::valueTypeElapsedTimeInSeconds: {
        const double d = value.toDouble();
        if (std::isnan(d)) {
            return _invalidValueString(decimalPlaces);
        }
        // QTime wraps at 24 hours, as a clock does.
        const qint64 seconds = static_cast<qint64>(std::trunc(std::fmod(d, 86400.0)));
        // For example, 90061 seconds leave 3661 after the modulo and show as 01:01:01. The modulo
        // also keeps the count within the range of an int.
        return QTime(0, 0, 0).addSecs(static_cast<int>(seconds)).toString(QStringLiteral("hh:mm:ss"));
    }
    default:
        // The remaining types use QVariant's own text, and decimalPlaces has no effect on them.
        return value.toString();
    }
}

QString Fact::rawValueString() const
{
    return _variantToString(rawValue(), decimalPlaces());
}

QString Fact::cookedValueString() const
{
    return _variantToString(cookedValue(), decimalPlaces());
}

QString Fact::invalidValueString() const
{
    return _invalidValueString(decimalPlaces());
}

QString Fact::enumOrValueString() const
{
    if (_metaDataMissing()) {
        return QString();
    }
    if (!_metaData->enumStrings().isEmpty()) {
        // The cast is needed because enumStringValue is not const: looking up a value outside the
        // list adds an entry to the metadata.
        return const_cast<Fact *>(this)->enumStringValue();
    }
    return cookedValueString();
}

QStringList Fact::bitmaskStrings() const
{
    return _metaDataMissing() ? QStringList() : _metaData->bitmaskStrings();
}

QVariantList Fact::bitmaskValues() const
{
    return _metaDataMissing() ? QVariantList() : _metaData->bitmaskValues();
}

QStringList Fact::selectedBitmaskStrings() const
{
    if (_metaDataMissing()) {
        return QStringList();
    }
    const QVariantList values = _metaData->bitmaskValues();
    const QStringList strings = _metaData->bitmaskStrings();
    // Strings are picked by the position of their value, so lists of different length cannot be
    // matched up.
    if (values.count() != strings.count()) {
        qCWarning(FactLog) << "Size of bitmask value and string is different." << _name;
        return QStringList();
    }
    QStringList selected;
    for (qsizetype i = 0; i < values.count(); ++i) {
        // A raw value of 5 with the values 1, 2 and 4 selects the first and third strings. An
        // entry that covers several bits counts as selected when any one of them is set.
        if (rawValue().toInt() & values[i].toInt()) {
            selected.append(strings[i]);
        }
    }
    if (selected.isEmpty()) {
        selected.append(QStringLiteral("Not value selected"));
    }
    return selected;
}

int Fact::decimalPlaces() const
{
    return _metaDataMissing() ? 3 : _metaData->decimalPlaces();
}

int Fact::maxStringLength() const
{
    return _metaDataMissing() ? 0 : _metaData->maxStringLength();
}

QVariant Fact::rawDefaultValue() const
{
    if (_metaDataMissing()) {
        return QVariant(0);
    }
    // Only logged: whatever the metadata holds is returned all the same, so callers that care ask
    // defaultValueAvailable first.
    if (!_metaData->defaultValueAvailable()) {
        qCDebug(FactLog) << "Access to unavailable default value";
    }
    return _metaData->rawDefaultValue();
}

QVariant Fact::cookedDefaultValue() const
{
    if (_metaDataMissing()) {
        return QVariant(0);
    }
    if (!_metaData->defaultValueAvailable()) {
        qCDebug(FactLog) << "Access to unavailable default value";
    }
    return _metaData->cookedDefaultValue();
}

QString Fact::cookedDefaultValueString() const
{
    return _variantToString(cookedDefaultValue(), decimalPlaces());
}

bool Fact::defaultValueAvailable() const
{
    return _metaDataMissing() ? false : _metaData->defaultValueAvailable();
}

int Fact::enumIndex()
{
    if (_metaDataMissing()) {
        return -1;
    }
    const QVariantList values = _metaData->enumValues();
    if (values.isEmpty()) {
        return -1;
    }
    const bool floating = _type == FactMetaData::valueTypeFloat || _type == FactMetaData::valueTypeDouble;
    for (qsizetype i = 0; i < values.count(); ++i) {
        const QVariant raw = rawValue();
        if (values[i] == raw) {
            return static_cast<int>(i);
        }
        // A decimal kept as a float is not quite the same number as a double: for 0.1 they differ
        // by about 1.5e-9, well within this tolerance.
        if (floating && std::fabs(values[i].toDouble() - raw.toDouble()) < 1e-6) {
            return static_cast<int>(i);
        }
    }
    // A value outside the list joins it, so the view can still show something;
    // the list change is announced from the event loop, not during this read.
    const QVariant raw = rawValue();
    _metaData->addEnumInfo(tr("Unknown: %1").arg(raw.toString()), raw);
    QMetaObject::invokeMethod(this, &Fact::enumsChanged, Qt::QueuedConnection);
    // The list was copied before the entry was added, so its old count is the new entry's index:
    // with three entries before, the unknown value is number 3. Later calls find it in the loop.
    return static_cast<int>(values.count());
}

QStringList Fact::enumStrings() const
{
    return _metaDataMissing() ? QStringList() : _metaData->enumStrings();
}

QString Fact::enumStringValue()
{
    if (_metaDataMissing()) {
        return QString();
    }
    // Has to come before the strings are fetched, because enumIndex may add the entry whose text
    // is wanted.
    const int index = enumIndex();
    const QStringList strings = _metaData->enumStrings();
    if (index >= 0 && index < strings.count()) {
        return strings[index];
    }
    return QString();
}

QVariantList Fact::enumValues() const
{
    return _metaDataMissing() ? QVariantList() : _metaData->enumValues();
}

QString Fact::category() const
{
    return _metaDataMissing() ? QString() : _metaData->category();
}

QString Fact::group() const
{
    return _metaDataMissing() ? QString() : _metaData->group();
}

QString Fact::longDescription() const
{
    return _metaDataMissing() ? QString() : _metaData->longDescription();
}

// Without metadata the limits here and below read as 0, which can also be a real limit; only the
// logged warning tells the two apart.
QVariant Fact::rawMax() const
{
    return _metaDataMissing() ? QVariant(0) : _metaData->rawMax();
}

QVariant Fact::cookedMax() const
{
    return _metaDataMissing() ? QVariant(0) : _metaData->cookedMax();
}

QString Fact::cookedMaxString() const
{
    return _variantToString(cookedMax(), decimalPlaces());
}

bool Fact::maxIsDefaultForType() const
{
    return _metaDataMissing() ? false : _metaData->maxIsDefaultForType();
}

QVariant Fact::rawMin() const
{
    return _metaDataMissing() ? QVariant(0) : _metaData->rawMin();
}

QVariant Fact::cookedMin() const
{
    return _metaDataMissing() ? QVariant(0) : _metaData->cookedMin();
}

QString Fact::cookedMinString() const
{
    return _variantToString(cookedMin(), decimalPlaces());
}

bool Fact::minIsDefaultForType() const
{
    return _metaDataMissing() ? false : _metaData->minIsDefaultForType();
}

QVariant Fact::cookedUserMin() const
{
    return _metaDataMissing() ? QVariant(0) : _metaData->cookedUserMin();
}

QString Fact::cookedUserMinString() const
{
    return _variantToString(cookedUserMin(), decimalPlaces());
}

QVariant Fact::cookedUserMax() const
{
    return _metaDataMissing() ? QVariant(0) : _metaData->cookedUserMax();
}

QString Fact::cookedUserMaxString() const
{
    return _variantToString(cookedUserMax(), decimalPlaces());
}

bool Fact::vehicleRebootRequired() const
{
    return _metaDataMissing() ? false : _metaData->vehicleRebootRequired();
}

bool Fact::obkRebootRequired() const
{
    return _metaDataMissing() ? false : _metaData->obkRebootRequired();
}

QString Fact::shortDescription() const
{
    return _metaDataMissing() ? QString() : _metaData->shortDescription();
}

QString Fact::label() const
{
    if (_metaDataMissing()) {
        return QString();
    }
    // The first text that is not empty wins: label, then short description, then the fact's name.
    if (!_metaData->label().isEmpty()) {
        return _metaData->label();
    }
    if (!_metaData->shortDescription().isEmpty()) {
        return _metaData->shortDescription();
    }
    return _name;
}

QString Fact::cookedUnits() const
{
    return _metaDataMissing() ? QString() : _metaData->cookedUnits();
}

bool Fact::valueEqualsDefault() const
{
    // A fact without a default never counts as being at its default.
    if (_metaDataMissing() || !_metaData->defaultValueAvailable()) {
        return false;
    }
    // Compared in raw form, so rounding in the cooked translation plays no part.
    return _metaData->rawDefaultValue() == rawValue();
}

double Fact::rawIncrement() const
{
    // NaN marks a missing step, which a caller could not tell from a real number if 0 were
    // returned.
    return _metaDataMissing() ? std::numeric_limits<double>::quiet_NaN() : _metaData->rawIncrement();
}

double Fact::cookedIncrement() const
{
    return _metaDataMissing() ? std::numeric_limits<double>::quiet_NaN() : _metaData->cookedIncrement();
}

bool Fact::hasControl() const
{
    return _metaDataMissing() ? false : _metaData->hasControl();
}

bool Fact::readOnly() const
{
    return _metaDataMissing() ? false : _metaData->readOnly();
}

bool Fact::writeOnly() const
{
    return _metaDataMissing() ? false : _metaData->writeOnly();
}

bool Fact::volatileValue() const
{
    return _metaDataMissing() ? false : _metaData->volatileValue();
}

int Fact::valueIndex(const QString &value) const
{
    if (_metaDataMissing()) {
        return -1;
    }
    // The match is exact, including case, and the first of several equal strings wins.
    return static_cast<int>(_metaData->enumStrings().indexOf(value));
}

QString Fact::validate(const QString &cookedValue, bool convertOnly)
{
    // Checked here rather than through _metaDataMissing, because the caller is to get the reason
    // as text.
    if (!_metaData) {
        return QStringLiteral("Internal error: Meta data pointer missing");
    }
    QVariant typedValue;
    QString errorString;
    // The typed value is discarded and the fact stays as it is; the error text is the whole
    // answer.
    _metaData->convertAndValidateCooked(cookedValue, convertOnly, typedValue, errorString);
    return errorString;
}

QVariant Fact::clamp(const QString &cookedValue)
{
    if (_metaDataMissing()) {
        return QVariant();
    }
    QVariant typedValue;
    // The result is only returned, not stored. If the metadata cannot clamp the text, the caller
    // gets the current raw value instead.
    if (_metaData->clampValue(cookedValue, typedValue)) {
        return typedValue;
    }
    return rawValue();
}

QVariant Fact::rawToCooked(const QVariant &rawValue)
{
    if (_metaDataMissing()) {
        return rawValue;
    }
    return _metaData->rawTranslator()(rawValue);
}

FactValueSliderListModel *Fact::valueSliderModel()
{
    if (!_valueSliderModel) {
        // Made on first use, so facts that never show a slider do without one. As a child it is
        // deleted with the fact.
        _valueSliderModel = new FactValueSliderListModel(*this, this);
    }
    return _valueSliderModel;
}

void Fact::_checkForRebootMessaging()
{
    if (!_metaData) {
        return;
    }
    // The vehicle comes first: if both flags are set, only the vehicle message is requested.
    if (_metaData->vehicleRebootRequired()) {
        showRebootVehicleMessage(tr("Reboot vehicle for changes to take effect."));
    } else if (_metaData->obkRebootRequired()) {
        // Shown unless a reboot message of either kind was asked for in the last two minutes.
        showRebootAppMessage(tr("Restart application for changes to take effect."));
    }
}

// The fact controls default to an empty fact of their own, so QML must be able to make one.
static void obkRegisterFactQmlType()
{
    qmlRegisterType<Fact>("OBK", 1, 0, "Fact");
}
// Qt runs this while the QCoreApplication is being constructed, so the type is registered before
// the application loads its QML.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterFactQmlType)
