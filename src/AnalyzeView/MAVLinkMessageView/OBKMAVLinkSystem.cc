/*
 * Keeps the messages of one system in a model sorted by name, with the component ids heard so far
 * and the index of the selected message. append() takes over a new message and files it by binary
 * search, then corrects the selected index, since the insertion may have shifted the rows. The
 * destructor deletes the messages itself instead of leaving them to the parent, so that each one
 * can release its plotted fields first.
 */
#include "OBKMAVLinkSystem.h"

#include "OBKMAVLinkMessage.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(MAVLinkSystemLog, "AnalyzeView.MAVLinkSystem")

OBKMAVLinkSystem::OBKMAVLinkSystem(quint8 id, QObject *parent)
    : QObject(parent)
    , _id(id)
    , _messages(new QmlObjectListModel(this))
{
    qCDebug(MAVLinkSystemLog) << "New Vehicle:" << id;
}

OBKMAVLinkSystem::~OBKMAVLinkSystem()
{
    // Messages go with their system at once: a chart must not keep plotting a field of a system
    // that is gone.
    clearMessages();
}

OBKMAVLinkMessage *OBKMAVLinkSystem::selectedMessage() const
{
    // The index is 0 even while the list is empty, so it is checked before use.
    if (_selected < 0 || _selected >= _messages->count()) {
        return nullptr;
    }
    return static_cast<OBKMAVLinkMessage *>(_messages->objectAt(_selected));
}

// All three parts must match: one message id can come from several components and in several
// instances.
OBKMAVLinkMessage *OBKMAVLinkSystem::findMessage(uint32_t id, uint8_t compId, const QString &instanceValue) const
{
    for (int i = 0; i < _messages->count(); ++i) {
        auto *message = static_cast<OBKMAVLinkMessage *>(_messages->objectAt(i));
        if (message->id() == id && message->compId() == compId && message->instanceValue() == instanceValue) {
            return message;
        }
    }
    return nullptr;
}

// An index outside the list is ignored and the old selection stays. The others are deselected
// before the new one is selected, so two messages are not decoded for selection at once.
void OBKMAVLinkSystem::setSelected(int selected)
{
    if (selected < 0 || selected >= _messages->count()) {
        return;
    }
    _selected = selected;
    emit selectedChanged();
    for (int i = 0; i < _messages->count(); ++i) {
        auto *message = static_cast<OBKMAVLinkMessage *>(_messages->objectAt(i));
        if (message->selected()) {
            message->setSelected(false);
        }
    }
    static_cast<OBKMAVLinkMessage *>(_messages->objectAt(selected))->setSelected(true);
}

void OBKMAVLinkSystem::append(OBKMAVLinkMessage *message)
{
    message->setParent(this);
    OBKMAVLinkMessage *wasSelected = nullptr;
    if (_messages->count() > 0) {
        wasSelected = selectedMessage();
    } else {
        // The first message of an empty list is selected on arrival, so its fields are decoded
        // without waiting for a choice.
        message->setSelected(true);
    }

    // Finds the first row whose name is not smaller. Filing D into A, C, E: the middle is C, so
    // low becomes 2; then E makes high 2, and D goes in at 2.
    int low = 0;
    int high = _messages->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (static_cast<OBKMAVLinkMessage *>(_messages->objectAt(middle))->name() < message->name()) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    _messages->insert(low, message);

    if (_compIDsStr.isEmpty()) {
        _compIDsStr.append(tr("Comp All"));
    }
    if (!_compIDs.contains(int(message->compId()))) {
        _compIDs.append(int(message->compId()));
        _compIDsStr.append(tr("Comp %1").arg(message->compId()));
        emit compIDsChanged();
    }

    if (wasSelected) {
        // The selection is an index, so a row put in before it shifts it: with row 2 selected, an
        // insertion at 1 makes it 3.
        _selected = _messages->indexOf(wasSelected);
        emit selectedChanged();
    }
}

void OBKMAVLinkSystem::clearMessages()
{
    // The pointers are kept aside so the model is empty before the objects are deleted.
    QList<QObject *> messages;
    for (int i = 0; i < _messages->count(); ++i) {
        messages.append(_messages->objectAt(i));
    }
    _messages->clear();
    qDeleteAll(messages);
}

void OBKMAVLinkSystem::updateTargetRate(uint8_t compId, uint16_t msgId, int32_t rate)
{
    for (int i = 0; i < _messages->count(); ++i) {
        auto *message = static_cast<OBKMAVLinkMessage *>(_messages->objectAt(i));
        if (message->compId() == compId && message->id() == msgId) {
            message->setTargetRateHz(rate);
            return;
        }
    }
}
