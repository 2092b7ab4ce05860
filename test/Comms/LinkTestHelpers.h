#pragma once

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A live link that a test connects itself, without the link manager.
template <typename Link>
class ConnectableLink : public Link
{
public:
    explicit ConnectableLink(const SharedLinkConfigurationPtr &config) : Link(config) {}

    bool connectLink() { return this->_connect(); }
    // The link's worker thread, found by the name the link gives it.
    QThread *workerThread(const QString &name) const { return this->template findChild<QThread *>(name); }
};

namespace LinkTestHelpers {

// What a link reported for one connect attempt that fails: its errors (title, text) and how
// often it said connected and disconnected.
struct FailedConnect
{
    QList<QPair<QString, QString>> errors;
    qsizetype connected = 0;
    qsizetype disconnected = 0;
};

// Connects, waits for the disconnect, then writes one byte: the worker answers that write
// after everything the attempt reported, with an error ending in flushAnswer, so nothing is
// still on its way when the reports are counted.
template <typename Link>
FailedConnect failConnect(Link &link, const QString &flushAnswer)
{
    FailedConnect result;
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    QSignalSpy connected(&link, &LinkInterface::connected);
    if (!link.connectLink() || !disconnected.wait(5000)) {
        return result;
    }
    link.writeRawBytesThreadSafe("x", 1);
    const bool flushed = QTest::qWaitFor(
        [&] { return !errors.isEmpty() && errors.last().at(1).toString().endsWith(flushAnswer); }, 5000);
    if (!flushed) {
        return result; // counts stay 0: the caller's checks fail
    }
    errors.removeLast();
    for (const QList<QVariant> &error : std::as_const(errors)) {
        result.errors.append({error.at(0).toString(), error.at(1).toString()});
    }
    result.connected = connected.count();
    result.disconnected = disconnected.count();
    return result;
}

// The bytes a link passes up, gathered over its bytesReceived signals until size arrived.
inline QByteArray receivedBytes(QSignalSpy &received, qsizetype size)
{
    QByteArray bytes;
    while (bytes.size() < size && (!received.isEmpty() || received.wait(3000))) {
        bytes += received.takeFirst().at(1).toByteArray();
    }
    return bytes;
}

} // namespace LinkTestHelpers
