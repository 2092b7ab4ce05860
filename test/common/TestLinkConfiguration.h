#pragma once

#include "Comms/LinkConfiguration.h"

// The configuration of the in-memory test link: any link type, how its link behaves when asked
// to connect, and optionally a real socket to a peer on 127.0.0.1. It stores only the peer port.
class TestLinkConfiguration : public LinkConfiguration
{
    Q_OBJECT

public:
    enum Behaviour {
        Connects,          // reports connected from the event loop
        RefusesConnect,    // the connect request cannot be queued
        FailsToConnect,    // reports an error and its end from the event loop, never connecting
        IgnoresDisconnect, // connects, and a disconnect request does nothing (a stuck worker)
        StaysConnecting,   // takes the request and never reports anything
    };
    enum Transport { NoSocket, Udp, Tcp };

    explicit TestLinkConfiguration(const QString &name, LinkType type = TypeUdp);
    explicit TestLinkConfiguration(const TestLinkConfiguration *copy);

    LinkType linkType() const override { return _type; }
    void loadFromSettings(QSettings &settings, const QString &root) override;
    void saveToSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("TestLinkSettings.qml"); }
    QString settingsTitle() const override { return QStringLiteral("Test Link Settings"); }
    // "host:port", as the forwarding links give it: the link then sends to that port over UDP.
    void addTargetHost(const QString &host) override;
    void setAutoConnect(bool autoConnect) override;

    Behaviour behaviour = Connects;
    Transport transport = NoSocket;
    quint16 peerPort = 0;
    int autoConnectOverrideCalls = 0;

private:
    LinkType _type;
};
