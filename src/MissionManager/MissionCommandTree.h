#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

// Stand-in until mission editing lands: it knows no command yet, so every command is named
// by its number.
class MissionCommandTree : public QObject
{
    Q_OBJECT

public:
    static MissionCommandTree *instance();

    QString friendlyName(int command) const;
    QString rawName(int command) const;

    // The command picker's questions: no category and no command yet.
    Q_INVOKABLE QStringList categoriesForVehicle(QObject *vehicle) const
    {
        Q_UNUSED(vehicle)
        return {};
    }
    Q_INVOKABLE QVariantList getCommandsForCategory(QObject *vehicle, const QString &category,
                                                     bool showFlyThroughCommands) const
    {
        Q_UNUSED(vehicle)
        Q_UNUSED(category)
        Q_UNUSED(showFlyThroughCommands)
        return {};
    }
};
