/*
 * Finds or creates one fact group for each id that a message names, and keeps the list sorted by
 * id. The subclass decides which messages count and builds the groups; a new one enters both this
 * list and the owner.
 */
#include "FactGroupListModel.h"

#include "FactGroupWithId.h"

FactGroupListModel::FactGroupListModel(const char *factGroupNamePrefix, QObject *parent)
    : QmlObjectListModel(parent)
    , _factGroupNamePrefix(factGroupNamePrefix)
{
}

FactGroupListModel::~FactGroupListModel() = default;

void FactGroupListModel::handleMessageForFactGroupCreation(FactGroup *owner, const mavlink_message_t &message)
{
    QList<uint32_t> ids;
    if (!_shouldHandleMessage(message, ids)) {
        return;
    }
    for (const uint32_t id : std::as_const(ids)) {
        _findOrAddFactGroupById(owner, id);
    }
}

FactGroupWithId *FactGroupListModel::_findOrAddFactGroupById(FactGroup *owner, uint32_t id)
{
    const int wantedId = static_cast<int>(id);
    int position = 0;
    for (; position < count(); ++position) {
        FactGroupWithId *group = value<FactGroupWithId *>(position);
        const int groupId = group->id()->rawValue().toInt();
        if (wantedId < groupId) {
            break;
        }
        if (wantedId == groupId) {
            return group;
        }
    }

    // With ids 1 and 3 present, id 2 stops at position 1 and goes between them. The new group must
    // already carry its id, since later searches read it.
    FactGroupWithId *group = _createFactGroupWithId(id);
    insert(position, group);
    owner->_addFactGroup(group, QStringLiteral("%1%2").arg(QLatin1String(_factGroupNamePrefix)).arg(id));
    return group;
}
