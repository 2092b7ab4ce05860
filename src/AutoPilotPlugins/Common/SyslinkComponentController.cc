/*
 * Exposes the radio's channel, rate and address parameters as QML properties. The constructor
 * looks up the four facts and forwards their value changes as property signals, so the setters
 * emit nothing themselves. A parameter that was not found leaves its pointer null: getters then
 * return 0 or an empty string, and setters do nothing.
 */
#include "SyslinkComponentController.h"

#include "FactSystem/Fact.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(SyslinkComponentControllerLog, "AutoPilotPlugins.SyslinkComponentController")

namespace {
// The radio keeps its address words in signed 32-bit parameters: a word above 0x7fffffff is
// written as the same bits, or the default address E7E7E7E7E7 could not be stored.
QVariant addressWordFor(const Fact *fact, quint32 word)
{
    // 0xE7E7E7E7 is 3890735079 unsigned and goes into an Int32 parameter as -404232217, which has
    // the same bits.
    return fact->type() == FactMetaData::valueTypeInt32 ? QVariant(qint32(word)) : QVariant(word);
}
} // namespace

SyslinkComponentController::SyslinkComponentController(QObject *parent)
    : FactPanelController(parent)
    , _rates{QStringLiteral("750Kb/s"), QStringLiteral("1Mb/s"), QStringLiteral("2Mb/s")}
{
    _channel = getParameterFact(-1, QStringLiteral("SLNK_RADIO_CHAN"));
    _rate = getParameterFact(-1, QStringLiteral("SLNK_RADIO_RATE"));
    _address1 = getParameterFact(-1, QStringLiteral("SLNK_RADIO_ADDR1"));
    _address2 = getParameterFact(-1, QStringLiteral("SLNK_RADIO_ADDR2"));
    if (_channel) {
        connect(_channel, &Fact::valueChanged, this, &SyslinkComponentController::radioChannelChanged);
    }
    if (_rate) {
        connect(_rate, &Fact::valueChanged, this, &SyslinkComponentController::radioRateChanged);
    }
    // Either word changes the address text, so both lead to the same signal; setting a new address
    // may therefore emit it twice.
    for (Fact *fact : {_address1.data(), _address2.data()}) {
        if (fact) {
            connect(fact, &Fact::valueChanged, this, &SyslinkComponentController::radioAddressChanged);
        }
    }
}

int SyslinkComponentController::radioChannel() const
{
    return _channel ? int(_channel->rawValue().toUInt()) : 0;
}

void SyslinkComponentController::setRadioChannel(int channel)
{
    if (_channel) {
        _channel->setRawValue(channel);
    }
}

QString SyslinkComponentController::addressText(quint32 high, quint32 low)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 0xE7 and low 0xE7E7E7E7 give "e7e7e7e7e7".
    return QString::number((quint64(high) << 32) | low, 16);
}

QPair<quint32, quint32> SyslinkComponentController::addressWords(const QString &text)
{
    bool ok = false;
    // Spaces around the text are ignored. "e7e7e7e7e7" splits into 0xE7 and 0xE7E7E7E7; text that
    // is not hexadecimal, or needs more than 64 bits, becomes 0 in both words.
    quint64 value = text.trimmed().toULongLong(&ok, 16);
    if (!ok) {
        value = 0;
    }
    return {quint32(value >> 32), quint32(value & 0xffffffffu)};
}

QString SyslinkComponentController::radioAddress() const
{
    if (!_address1 || !_address2) {
        return QString();
    }
    // Through 64 bits: a signed word's bits are kept.
    return addressText(quint32(_address1->rawValue().toLongLong()), quint32(_address2->rawValue().toLongLong()));
}

void SyslinkComponentController::setRadioAddress(const QString &text)
{
    // Both halves must be present, so an address is never half written.
    if (!_address1 || !_address2) {
        return;
    }
    const QPair<quint32, quint32> words = addressWords(text);
    _address1->setRawValue(addressWordFor(_address1, words.first));
    _address2->setRawValue(addressWordFor(_address2, words.second));
}

int SyslinkComponentController::radioRate() const
{
    return _rate ? _rate->rawValue().toInt() : 0;
}

void SyslinkComponentController::setRadioRate(int index)
{
    // The index has to fall within _rates, 0 to 2, and differ from the current rate; otherwise the
    // parameter is not written.
    if (_rate && index >= 0 && index < _rates.size() && index != radioRate()) {
        _rate->setRawValue(index);
    }
}

void SyslinkComponentController::resetDefaults()
{
    // Facts are reset one by one, so a missing parameter does not stop the others from returning
    // to their defaults.
    for (Fact *fact : {_channel.data(), _rate.data(), _address1.data(), _address2.data()}) {
        if (fact) {
            fact->setRawValue(fact->rawDefaultValue());
        }
    }
}

static void obkRegisterSyslinkComponentControllerQmlType()
{
    qmlRegisterType<SyslinkComponentController>("OBK", 1, 0, "SyslinkComponentController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterSyslinkComponentControllerQmlType)
