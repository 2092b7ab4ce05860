/*
 * Provides stand-alone doubles for a link's configuration, the live link and the registry, so that
 * base class behaviour can be tested without real input or output. The link appends each write to
 * lists that a test reads afterwards, and the doubles count calls to the overridden virtual
 * methods. Protected operations of the base classes are opened through thin public wrappers. The
 * recording lists have no lock, so a test should read them once writing has stopped.
 */
#pragma once

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkRegistry.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QList>
#include <QtCore/QThread>

// A configuration of any link type, with nothing of its own to store.
class TestLinkConfiguration : public LinkConfiguration
{
    Q_OBJECT

public:
    TestLinkConfiguration(const QString &name, LinkType type = TypeUdp) : LinkConfiguration(name), _type(type) {}
    // The type is copied here because the base constructor knows nothing of this field; the call
    // counter starts again at 0.
    TestLinkConfiguration(const TestLinkConfiguration *copy) : LinkConfiguration(copy), _type(copy->_type) {}

    LinkType linkType() const override { return _type; }
    void loadFromSettings(QSettings &, const QString &) override {}
    void saveToSettings(QSettings &, const QString &) const override {}
    QString settingsURL() const override { return QStringLiteral("TestSettings.qml"); }
    QString settingsTitle() const override { return QStringLiteral("Test Link Settings"); }

    void setAutoConnect(bool autoConnect) override
    {
        // Counts before forwarding, so a test can tell a virtual call from one made straight to
        // the base class.
        ++autoConnectOverrideCalls;
        LinkConfiguration::setAutoConnect(autoConnect);
    }

    int autoConnectOverrideCalls = 0;

private:
    LinkType _type;
};

// A live link without a worker: it records what it is asked to write, and on which thread.
class TestLink : public LinkInterface
{
    Q_OBJECT

public:
    explicit TestLink(const SharedLinkConfigurationPtr &config) : LinkInterface(config) {}

    void disconnect() override
    {
        ++disconnectCalls;
        // Emitted within the call, with no worker or event loop in between.
        emit disconnected();
    }
    // Stays false even after a successful _connect, as no connection state is kept.
    bool isConnected() const override { return false; }

    bool allocateMavlinkChannel() { return _allocateMavlinkChannel(); }
    void freeMavlinkChannel() { _freeMavlinkChannel(); }

    int disconnectCalls = 0;
    QByteArrayList written;
    // Runs parallel to the written list: entry i is the thread that delivered write i.
    QList<QThread *> writtenOnThreads;

protected:
    void _writeBytes(const QByteArray &bytes) override
    {
        written.append(bytes);
        writtenOnThreads.append(QThread::currentThread());
    }
    bool _connect() override { return true; }
};

// The registry with its link list open to the tests.
class TestLinkRegistry : public LinkRegistry
{
    Q_OBJECT

public:
    void addLink(const SharedLinkInterfacePtr &link)
    {
        // Takes the registry's own mutex, so the list can be changed while registry code reads it
        // under the same lock.
        QMutexLocker locker(&_linksMutex);
        _links.append(link);
    }
    void removeLink(const SharedLinkInterfacePtr &link)
    {
        QMutexLocker locker(&_linksMutex);
        _links.removeAll(link);
    }
    uint32_t usedChannelMask() const { return _usedChannelMask; }
    void enableSupportForwarding() { _setMavlinkSupportForwardingEnabled(true); }
};
