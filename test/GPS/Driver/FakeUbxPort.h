#pragma once

#include "FakeReceiverPort.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstdint>

// An in-process u-blox receiver behind a driver's callback: answers configuration by script and
// records what the driver sends, the baud rates it sets and what it reports.
class FakeUbxPort : public FakeReceiverPort
{
public:
    struct Message
    {
        uint8_t cls;
        uint8_t id;
        QByteArray payload;
    };

    static QByteArray frame(uint8_t cls, uint8_t id, const QByteArray &payload);
    // Key-value pairs of every CFG-VALSET sent, in order.
    QList<QPair<uint32_t, uint32_t>> valsetPairs() const;
    bool sentKey(uint32_t key, uint32_t *value = nullptr) const;

    // Script
    int silentConfigs = 0;
    bool nakValset = false;
    QByteArray hardware = "00190000";
    QByteArray module = "ZED-F9P";

    // Record
    QList<Message> sent;

protected:
    void received(const QByteArray &bytes) override;

private:
    void parse();
    void answer(const Message &message);
    QByteArray _pending;
};
