#pragma once

#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QList>

class FactGroup;
class FactGroupWithId;
typedef struct __mavlink_message mavlink_message_t;

// The QML list of like-device fact groups (batteries, ESCs ...), kept in
// ascending order of their id. A group is created the first time a message
// names its id.
class FactGroupListModel : public QmlObjectListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit FactGroupListModel(const char *factGroupNamePrefix, QObject *parent = nullptr);
    ~FactGroupListModel() override;

    // New groups are also added to `owner` (the vehicle) as "<prefix><id>".
    void handleMessageForFactGroupCreation(FactGroup *owner, const mavlink_message_t &message);

protected:
    virtual bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint32_t> &ids) const = 0;
    virtual FactGroupWithId *_createFactGroupWithId(uint32_t id) = 0;

private:
    FactGroupWithId *_findOrAddFactGroupById(FactGroup *owner, uint32_t id);

    const char *const _factGroupNamePrefix;
};
