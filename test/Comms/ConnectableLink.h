#pragma once

#include "Comms/LinkConfiguration.h"

#include <QtCore/QThread>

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
