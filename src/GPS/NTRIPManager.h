#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: the NTRIP manager's one-time set-up.
class NTRIPManager : public QObject
{
    Q_OBJECT

public:
    static NTRIPManager *instance();

    void init();

private:
    explicit NTRIPManager(QObject *parent);

    bool _initialized = false;
};
