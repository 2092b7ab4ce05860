/*
 * Holds what a test link needs to know before it connects, and counts the auto-connect calls made
 * on it. Only the peer port passes through the settings; behaviour and transport keep the values
 * set in code.
 */
#include "TestLinkConfiguration.h"

#include <QtCore/QSettings>

TestLinkConfiguration::TestLinkConfiguration(const QString &name, LinkType type) : LinkConfiguration(name), _type(type)
{
}

// The call counter is not copied: a copy starts again at 0.
TestLinkConfiguration::TestLinkConfiguration(const TestLinkConfiguration *copy)
    : LinkConfiguration(copy), behaviour(copy->behaviour), transport(copy->transport), peerPort(copy->peerPort),
      _type(copy->_type)
{
}

void TestLinkConfiguration::loadFromSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    peerPort = quint16(settings.value(QStringLiteral("peerPort")).toUInt());
    settings.endGroup();
}

void TestLinkConfiguration::saveToSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("peerPort"), peerPort);
    settings.endGroup();
}

void TestLinkConfiguration::addTargetHost(const QString &host)
{
    transport = Udp;
    peerPort = quint16(host.section(QLatin1Char(':'), 1).toUInt());
}

void TestLinkConfiguration::setAutoConnect(bool autoConnect)
{
    ++autoConnectOverrideCalls;
    LinkConfiguration::setAutoConnect(autoConnect);
}
