#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: the ground station's position source set-up.
class OBKPositionManager : public QObject
{
    Q_OBJECT

public:
    static OBKPositionManager *instance();

    void init();

private:
    explicit OBKPositionManager(QObject *parent);
};
