#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// Stand-in until mission editing lands: it knows no command yet, so every command is named
// by its number.
class MissionCommandTree : public QObject
{
    Q_OBJECT

public:
    static MissionCommandTree *instance();

    QString friendlyName(int command) const;
    QString rawName(int command) const;
};
