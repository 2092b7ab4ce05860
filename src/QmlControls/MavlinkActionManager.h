#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>

class Fact;
class QmlObjectListModel;

OBK_DECLARE_LOGGING_CATEGORY(MavlinkActionManagerLog)

// The user's MAVLink actions, loaded from the JSON file named by a settings fact and reloaded
// whenever that fact changes. Joysticks list and send them by label.
class MavlinkActionManager : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *actionFileNameFact READ actionFileNameFact WRITE setActionFileNameFact NOTIFY actionFileNameFactChanged)
    Q_PROPERTY(QmlObjectListModel *actions READ actions CONSTANT)

public:
    explicit MavlinkActionManager(QObject *parent = nullptr);

    Fact *actionFileNameFact() const { return _actionFileNameFact; }
    void setActionFileNameFact(Fact *fact);
    QmlObjectListModel *actions() const { return _actions; }

signals:
    void actionFileNameFactChanged();

private slots:
    void _loadActionsFile();

private:
    void _fail(const QString &message);
    // The file's path inside the actions folder; empty (with a warning) for anything but a bare name there.
    static QString _actionsFilePath(const QString &fileName);

    Fact *_actionFileNameFact = nullptr;
    QmlObjectListModel *_actions = nullptr;
};
