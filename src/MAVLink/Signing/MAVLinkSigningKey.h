#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>

// One named signing key of the key store; its bytes are wiped when it goes.
class MAVLinkSigningKey : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    MAVLinkSigningKey(const QString &name, const std::array<uint8_t, 32> &key, QObject *parent);
    ~MAVLinkSigningKey() override;

    QString name() const { return _name; }
    const std::array<uint8_t, 32> &key() const { return _key; }
    uint64_t timestamp() const { return _timestamp; }
    void setTimestamp(uint64_t timestamp) { _timestamp = timestamp; }

private:
    QString _name;
    std::array<uint8_t, 32> _key;
    uint64_t _timestamp = 0;
};
