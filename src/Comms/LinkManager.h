#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: auto-connect switches, saved link
// configurations and the auto-connected links.
class LinkManager : public QObject
{
    Q_OBJECT

public:
    static LinkManager *instance();

    void init();
    void loadLinkConfigurationList();
    void startAutoConnectedLinks();

private:
    explicit LinkManager(QObject *parent);
};
