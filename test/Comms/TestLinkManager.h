#pragma once

#include "common/TestLink.h"

#include "Comms/LinkManager.h"

#include <QtCore/QSet>

#include <chrono>

// The link manager with test links and configurations for every link type (but those a test
// says it cannot make); configurations of the real link types get their real links.
class TestLinkManager : public LinkManager
{
    Q_OBJECT

public:
    TestLinkManager() = default;

    uint32_t usedChannelMask() const { return _usedChannelMask; }

    // The live test link of a configuration, null when it has none.
    static TestLink *testLink(const LinkConfiguration *config)
    {
        return qobject_cast<TestLink *>(config->link());
    }

    // Link types this manager makes no configuration of, as a build without them.
    QSet<int> typesNotHandled;

protected:
    SharedLinkInterfacePtr _createLink(const SharedLinkConfigurationPtr &config) override
    {
        if (!qobject_cast<TestLinkConfiguration *>(config.get())) {
            return LinkManager::_createLink(config);
        }
        return std::make_shared<TestLink>(config);
    }
    LinkConfiguration *_createConfigurationOfType(int type, const QString &name) override
    {
        if (type < 0 || type >= LinkConfiguration::TypeLast || typesNotHandled.contains(type)) {
            return nullptr;
        }
        return new TestLinkConfiguration(name, static_cast<LinkConfiguration::LinkType>(type));
    }
};
