#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class Fact;

// The Syslink radio of a small quad: channel, data rate and the 40-bit address held in two
// parameters (the high bits in SLNK_RADIO_ADDR1, the low 32 in SLNK_RADIO_ADDR2).
class SyslinkComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int radioChannel READ radioChannel WRITE setRadioChannel NOTIFY radioChannelChanged)
    Q_PROPERTY(QString radioAddress READ radioAddress WRITE setRadioAddress NOTIFY radioAddressChanged)
    Q_PROPERTY(int radioRate READ radioRate WRITE setRadioRate NOTIFY radioRateChanged)
    Q_PROPERTY(QStringList radioRates READ radioRates CONSTANT)

public:
    explicit SyslinkComponentController(QObject *parent = nullptr);

    int radioChannel() const;
    void setRadioChannel(int channel);
    QString radioAddress() const;
    void setRadioAddress(const QString &text);
    int radioRate() const;
    void setRadioRate(int index);
    QStringList radioRates() const { return _rates; }

    Q_INVOKABLE void resetDefaults();

    // The address as lower-case hexadecimal without leading zeros.
    static QString addressText(quint32 high, quint32 low);
    // Text read as hexadecimal (0 when it does not parse), split into its high and low 32 bits.
    static QPair<quint32, quint32> addressWords(const QString &text);

signals:
    void radioChannelChanged();
    void radioAddressChanged();
    void radioRateChanged();

private:
    const QStringList _rates;
    QPointer<Fact> _channel;
    QPointer<Fact> _rate;
    QPointer<Fact> _address1;
    QPointer<Fact> _address2;
};
