#pragma once

#include <QtCore/QObject>

class Fact;

// Minimal stand-in for start-up order: whether the update check runs at start.
class UpdateSettings : public QObject
{
    Q_OBJECT

public:
    explicit UpdateSettings(QObject *parent);

    Fact *updateCheckEnabled() const { return _updateCheckEnabled; }

private:
    Fact *_updateCheckEnabled = nullptr;
};
