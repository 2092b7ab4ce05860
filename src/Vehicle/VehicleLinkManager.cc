/*
 * Tracks when each link of a vehicle was last heard and moves the primary role between links as
 * they fail or recover. Messages enter through messageFromLink, which adds an unknown link or
 * stamps a known one, while a repeating timer runs _commLostCheck to compare those stamps with the
 * clock. Both paths, as well as adding and disconnecting a link, go through _choosePrimaryLink,
 * which asks _preferredLink for a candidate. The entries in _links hold shared pointers and keep
 * the links alive, whereas the primary is a weak pointer into that set. When the last link goes,
 * command processing is stopped before allLinksRemoved is emitted.
 */
#include "VehicleLinkManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkRegistry.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/SerialLink.h"
#include "MavCommandQueue.h"
#include "MultiVehicleManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle.h"

#include "mavlink_enums.h"

#include <algorithm>
#include "mavlink_msg_radio_status.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(VehicleLinkManagerLog, "Vehicle.VehicleLinkManager")

VehicleLinkManager::VehicleLinkManager(Vehicle *vehicle, LinkInterface *link)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _commLostCheckTimer(new OBKTimer(this))
{
    (void) connect(this, &VehicleLinkManager::linkNamesChanged, this, &VehicleLinkManager::linkStatusesChanged);
    (void) connect(_commLostCheckTimer, &OBKTimer::timeout, this, &VehicleLinkManager::_commLostCheck);
    // The timer is only prepared here; _addLink starts it with the first link and _removeLink
    // stops it with the last. It has to be connected and configured before _addLink runs below.
    _commLostCheckTimer->setSingleShot(false);
    _commLostCheckTimer->setInterval(kCommLostCheckMsecs);
    if (link) {
        _addLink(link);
    }
}

VehicleLinkManager::~VehicleLinkManager()
{
    // A link whose last share goes with us reports its disconnect while it is destroyed: by then
    // the vehicle is half gone, so that report must not reach us.
    for (const LinkEntry &entry : std::as_const(_links)) {
        (void) disconnect(entry.link.get(), nullptr, this, nullptr);
    }
}

void VehicleLinkManager::setSpeaker(Speaker speaker)
{
    _speaker = std::move(speaker);
}

void VehicleLinkManager::_say(const QString &text) const
{
    const QString lower = text.toLower();
    if (_speaker) {
        _speaker(lower);
    } else {
        AudioOutput::instance()->say(lower);
    }
}

// The returned shared pointers keep the links alive for as long as the caller holds the list, even
// if the manager drops them meanwhile.
QList<SharedLinkInterfacePtr> VehicleLinkManager::links() const
{
    QList<SharedLinkInterfacePtr> links;
    links.reserve(_links.size());
    for (const LinkEntry &entry : _links) {
        links.append(entry.link);
    }
    return links;
}

QString VehicleLinkManager::speechVehiclePrefix() const
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager && manager->vehicles()->count() > 1) {
        return tr("Vehicle %1 ").arg(_vehicle->id());
    }
    return QString();
}

// The role is the one held at the moment of the call, so callers build their text before
// _choosePrimaryLink can change it.
QString VehicleLinkManager::_linkRole(const LinkInterface *link) const
{
    return primaryLink().get() == link ? tr("primary") : tr("secondary");
}

bool VehicleLinkManager::_isHighLatency(const LinkInterface *link)
{
    // Null has to be accepted here: _choosePrimaryLink passes the current or preferred link
    // without checking that there is one.
    return link && link->linkConfiguration() && link->linkConfiguration()->highLatency();
}

QString VehicleLinkManager::_linkName(const LinkInterface *link)
{
    return link && link->linkConfiguration() ? link->linkConfiguration()->name() : QString();
}

int VehicleLinkManager::_linkEntryIndex(const LinkInterface *link) const
{
    for (qsizetype i = 0; i < _links.size(); ++i) {
        if (_links.at(i).link.get() == link) {
            return int(i);
        }
    }
    return -1;
}

void VehicleLinkManager::messageFromLink(LinkInterface *link, const mavlink_message_t &message)
{
    // A radio speaks for itself, not for the vehicle behind it.
    if (message.msgid == MAVLINK_MSG_ID_RADIO_STATUS) {
        return;
    }
    const int index = _linkEntryIndex(link);
    // The first message on an unknown link only adds it. _addLink stamps the time itself, so
    // nothing else is needed for this message.
    if (index == -1) {
        _addLink(link);
        return;
    }
    LinkEntry &entry = _links[index];
    entry.lastMessageMsecs = OBKClock::nowMsecs();
    // Ordinary traffic ends here; the rest runs only for the first message after a loss.
    if (!entry.commLost) {
        return;
    }
    entry.commLost = false;

    const QString prefix = speechVehiclePrefix();
    // The text is fixed before the primary is chosen again, so it names the role the link had
    // while it was lost. With a single link the role says nothing and is left out.
    const QString regained = _links.size() < 2
                                 ? tr("%1Communication regained").arg(prefix)
                                 : tr("%1Communication regained on %2 link").arg(prefix, _linkRole(link));
    QString switched;
    if (_choosePrimaryLink()) {
        switched = tr("%1Switching communication to new primary link").arg(prefix);
    }
    _say(regained);
    if (!switched.isEmpty()) {
        _say(switched);
        showAppMessage(switched);
    }
    emit linkStatusesChanged();

    // One recovered link is enough to end the overall loss, although it took the loss of all of
    // them to declare it.
    if (_communicationLost) {
        _communicationLost = false;
        emit communicationLostChanged(false);
    }
}

void VehicleLinkManager::_addLink(LinkInterface *link)
{
    if (_linkEntryIndex(link) != -1) {
        qCWarning(VehicleLinkManagerLog) << "_addLink call with link which is already in the list";
        return;
    }
    LinkRegistry *registry = LinkRegistry::instance();
    // Only a raw pointer comes in, and the registry supplies the shared one that the entry must
    // hold. A link the registry no longer knows is not added.
    SharedLinkInterfacePtr shared = registry ? registry->sharedLinkInterfacePointerForLink(link) : nullptr;
    if (!shared) {
        qCDebug(VehicleLinkManagerLog) << "_addLink stale link";
        return;
    }
    qCDebug(VehicleLinkManagerLog) << "_addLink:" << _linkName(link) << Qt::hex << quintptr(link);

    // Balanced by removeVehicleReference in _removeLink; the early returns above must stay ahead
    // of it or the count would be off.
    link->addVehicleReference();
    LinkEntry entry;
    entry.link = shared;
    // A high-latency link may be silent for long stretches, so it starts untimed at -1.
    if (!_isHighLatency(link)) {
        entry.lastMessageMsecs = OBKClock::nowMsecs();
    }
    // The entry must be in the list before the primary is chosen, because _preferredLink looks
    // only there.
    _links.append(entry);
    (void) _choosePrimaryLink();
    (void) connect(link, &LinkInterface::disconnected, this, &VehicleLinkManager::_linkDisconnected);
    emit linkNamesChanged();
    // Only the first link starts the timer, so adding further links does not push back the next
    // check.
    if (_links.size() == 1) {
        _commLostCheckTimer->start();
    }
}

void VehicleLinkManager::_removeLink(LinkInterface *link)
{
    const int index = _linkEntryIndex(link);
    if (index == -1) {
        qCWarning(VehicleLinkManagerLog) << "_removeLink: link not found";
        return;
    }
    qCDebug(VehicleLinkManagerLog) << "_removeLink:" << Qt::hex << quintptr(link);
    // The weak pointer would still resolve here, since the entry in _links keeps the link alive.
    // It is reset explicitly so that nobody gets a link that is being dropped.
    if (primaryLink().get() == link) {
        _primaryLink.reset();
        emit primaryLinkChanged();
    }
    (void) disconnect(link, &LinkInterface::disconnected, this, &VehicleLinkManager::_linkDisconnected);
    link->removeVehicleReference();
    emit linkNamesChanged();
    // The list may have changed while the signal ran.
    const int stillAt = _linkEntryIndex(link);
    if (stillAt != -1) {
        _links.removeAt(stillAt);
    }
    if (_links.isEmpty()) {
        _commLostCheckTimer->stop();
    }
}

void VehicleLinkManager::_linkDisconnected()
{
    qCDebug(VehicleLinkManagerLog) << Q_FUNC_INFO << "linkCount" << _links.size();
    // The link is known only as the sender of the signal, so a direct call of this method finds
    // none and does nothing.
    auto *link = qobject_cast<LinkInterface *>(sender());
    if (!link) {
        return;
    }
    _removeLink(link);
    (void) _choosePrimaryLink();
    // closeAllLinks sets the flag when it reports the removal itself, so a disconnect that arrives
    // later does not report it again.
    if (!_links.isEmpty() || _allLinksRemovedSent) {
        return;
    }
    qCDebug(VehicleLinkManagerLog) << "signalling allLinksRemoved";
    _vehicle->_stopCommandProcessing();
    emit allLinksRemoved(_vehicle);
}

void VehicleLinkManager::_commLostCheck()
{
    if (!_communicationLostEnabled) {
        return;
    }
    const QString prefix = speechVehiclePrefix();
    const qint64 now = OBKClock::nowMsecs();
    bool changed = false;
    for (LinkEntry &entry : _links) {
        // A link counts as silent only beyond the limit. With a last message at 10000 ms, a check
        // at 13500 finds 3500 elapsed and leaves it alone, while one at 14500 finds 4500 and marks
        // it lost. Links already marked are skipped, so a loss is announced once.
        if (entry.commLost || _isHighLatency(entry.link.get()) || entry.lastMessageMsecs < 0
            || now - entry.lastMessageMsecs <= kHeartbeatMaxElapsedMsecs) {
            continue;
        }
        entry.commLost = true;
        changed = true;
        if (_links.size() > 1) {
            _say(tr("%1Communication lost on %2 link.").arg(prefix, _linkRole(entry.link.get())));
        }
    }
    if (changed) {
        emit linkStatusesChanged();
    }
    // Runs on each check, not only after a new loss, so a better link is also taken up when
    // nothing changed in this round.
    if (_choosePrimaryLink()) {
        const QString switched = tr("%1Switching communication to secondary link.").arg(prefix);
        _say(switched);
        showAppMessage(switched);
    }

    if (_communicationLost) {
        return;
    }
    // all_of is true for an empty list, hence the separate test. A high-latency link is skipped by
    // the loop above, so a vehicle that has one is not declared lost here.
    const bool allLost =
        !_links.isEmpty() && std::all_of(_links.cbegin(), _links.cend(), [](const LinkEntry &e) { return e.commLost; });
    if (!allLost) {
        return;
    }
    // Closing the links replaces the announcement: communicationLost stays false and
    // allLinksRemoved is emitted instead.
    if (_autoDisconnect) {
        closeAllLinks();
        return;
    }
    _say(tr("%1Communication lost").arg(prefix));
    _communicationLost = true;
    emit communicationLostChanged(true);
}

// Tries working links in order: a direct USB serial link, then one without high latency, then the
// current primary if it is high latency, then another high-latency link. Within a group the link
// added first wins. Null means there is no candidate.
SharedLinkInterfacePtr VehicleLinkManager::_preferredLink() const
{
    for (const LinkEntry &entry : _links) {
        if (entry.commLost) {
            continue;
        }
        if (auto *serial = qobject_cast<SerialLink *>(entry.link.get())) {
            auto *config = qobject_cast<SerialConfiguration *>(serial->linkConfiguration().get());
            if (config && config->usbDirect()) {
                return entry.link;
            }
        }
    }
    for (const LinkEntry &entry : _links) {
        if (!entry.commLost && !_isHighLatency(entry.link.get())) {
            return entry.link;
        }
    }
    // Staying with the current high-latency link avoids switching back and forth between two of
    // them.
    const SharedLinkInterfacePtr current = primaryLink();
    if (current && _isHighLatency(current.get())) {
        return current;
    }
    for (const LinkEntry &entry : _links) {
        if (!entry.commLost && _isHighLatency(entry.link.get())) {
            return entry.link;
        }
    }
    return nullptr;
}

// Returns true only if the primary changed, which callers use to decide whether to announce a
// switch. A working primary without high latency is kept even when a direct USB link is available,
// so preference counts only once the current link is lost, gone or high latency.
bool VehicleLinkManager::_choosePrimaryLink()
{
    const SharedLinkInterfacePtr current = primaryLink();
    const int currentIndex = current ? _linkEntryIndex(current.get()) : -1;
    if (currentIndex != -1 && !_links.at(currentIndex).commLost && !_isHighLatency(current.get())) {
        return false;
    }
    const SharedLinkInterfacePtr preferred = _preferredLink();
    // With nothing better to offer, a lost primary stays primary, so there is still a link to send
    // on and to recover.
    if (currentIndex != -1 && !preferred) {
        return false;
    }
    if (preferred == current) {
        return false;
    }
    // The stop request is made while the old link is still primary, the start request below only
    // after the new one has taken over.
    if (_isHighLatency(current.get())) {
        _sendHighLatencyControl(false);
    }
    _primaryLink = preferred;
    emit primaryLinkChanged();
    if (_isHighLatency(preferred.get())) {
        _sendHighLatencyControl(true);
    }
    return true;
}

void VehicleLinkManager::_sendHighLatencyControl(bool start)
{
    _vehicle->mavCommandQueue()->sendWorker(false, true, nullptr, MAV_COMP_ID_AUTOPILOT1, MAV_CMD_CONTROL_HIGH_LATENCY,
                                            MAV_FRAME_GLOBAL, start ? 1.0F : 0.0F, 0.0F, 0.0F, 0.0F, 0.0, 0.0, 0.0F);
}

void VehicleLinkManager::closeAllLinks()
{
    // Iterates over a copy because _removeLink takes entries out of _links; the copy also keeps
    // the links alive until the loop is done.
    const QList<LinkEntry> links = _links;
    for (const LinkEntry &entry : links) {
        _removeLink(entry.link.get());
    }
    _links.clear();
    // Set before the signal, so that a disconnect caused by its receivers is not reported a second
    // time.
    _allLinksRemovedSent = true;
    _vehicle->_stopCommandProcessing();
    emit allLinksRemoved(_vehicle);
}

QString VehicleLinkManager::primaryLinkName() const
{
    return _linkName(primaryLink().get());
}

// An unknown name changes nothing, and of several links with the same name the last one stays
// primary. The choice is not pinned: _choosePrimaryLink may replace it if the link is lost or high
// latency.
void VehicleLinkManager::setPrimaryLinkByName(const QString &name)
{
    for (const LinkEntry &entry : _links) {
        if (_linkName(entry.link.get()) == name) {
            _primaryLink = entry.link;
            emit primaryLinkChanged();
        }
    }
}

QStringList VehicleLinkManager::linkNames() const
{
    QStringList names;
    for (const LinkEntry &entry : _links) {
        names.append(_linkName(entry.link.get()));
    }
    return names;
}

QStringList VehicleLinkManager::linkStatuses() const
{
    // Runs parallel to linkNames, index by index; a working link gives an empty string.
    QStringList statuses;
    for (const LinkEntry &entry : _links) {
        statuses.append(entry.commLost ? tr("Comm Lost") : QString());
    }
    return statuses;
}

void VehicleLinkManager::setCommunicationLostEnabled(bool enabled)
{
    if (_communicationLostEnabled == enabled) {
        return;
    }
    // Switching the check off leaves links already marked lost as they are; messageFromLink still
    // clears them when they are heard again.
    _communicationLostEnabled = enabled;
    emit communicationLostEnabledChanged(enabled);
}

void VehicleLinkManager::setAutoDisconnect(bool autoDisconnect)
{
    if (_autoDisconnect == autoDisconnect) {
        return;
    }
    // Read only at the moment all links are found lost. Turning it on after that loss was declared
    // closes nothing until communication has returned and failed again.
    _autoDisconnect = autoDisconnect;
    emit autoDisconnectChanged(autoDisconnect);
}

// QML binds to it but never creates it.
static void obkRegisterVehicleLinkManagerQmlType()
{
    qmlRegisterUncreatableType<VehicleLinkManager>("OBK", 1, 0, "VehicleLinkManager", QStringLiteral("Each vehicle makes its own"));
}
// Qt runs the function when the application object is created, so no other code has to call it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterVehicleLinkManagerQmlType)
