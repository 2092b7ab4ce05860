/*
 * Holds the settings shared by all link types, together with a weak reference to the live link.
 * Setters store first and signal only on a real change; those that feed linkActive() also emit
 * linkActiveChanged. The reference does not keep the link alive, so its owners decide when it
 * ends. duplicate() makes a new object of the right subclass, while copyFrom() updates an existing
 * one through the setters.
 */
#include "LinkConfiguration.h"

#include "Comms/LinkInterface.h"
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/LogReplayConfiguration.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/TCPConfiguration.h"
#include "Comms/UDPConfiguration.h"
#include "Settings/VideoSource.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(LinkConfigurationLog, "Comms.LinkConfiguration")

namespace LinkConfigurationDetail {
// A copy made by the type's copy constructor; null when the source is not of that class.
template <typename T>
LinkConfiguration *copyAs(const LinkConfiguration *source)
{
    // The cast checks the real class, so a linkType() that disagrees with it gives null, not a
    // wrong copy.
    const auto *typed = qobject_cast<const T *>(source);
    return typed ? new T(typed) : nullptr;
}
} // namespace LinkConfigurationDetail

LinkConfiguration::LinkConfiguration(const QString &name, QObject *parent) : QObject(parent), _name(name)
{
}

// Sets the fields directly, so no change signal is emitted. The connect-requested and
// user-disconnected flags are not taken over, and `copy` must not be null.
LinkConfiguration::LinkConfiguration(const LinkConfiguration *copy, QObject *parent)
    : QObject(parent), _link(copy->_link), _name(copy->_name), _dynamic(copy->_dynamic),
      _autoConnect(copy->_autoConnect), _highLatency(copy->_highLatency), _videoSource(copy->_videoSource)
{
}

LinkConfiguration::~LinkConfiguration() = default;

void LinkConfiguration::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged(_name);
    }
}

LinkInterface *LinkConfiguration::link() const
{
    // The temporary shared pointer ends with this statement, so the caller's bare pointer does not
    // keep the link alive. Null when there is no link.
    return _link.lock().get();
}

void LinkConfiguration::setLink(const SharedLinkInterfacePtr &link)
{
    // An expired reference locks to null, so passing null after the link has died counts as no
    // change and emits nothing.
    if (_link.lock() == link) {
        return;
    }
    _link = link;
    emit linkChanged();
    emit linkActiveChanged();
    if (link) {
        // Queued, so that the user interface re-reads link and linkActive after the link has
        // been dropped.
        (void)connect(link.get(), &LinkInterface::disconnected, this, &LinkConfiguration::linkChanged,
                      Qt::QueuedConnection);
    }
}

bool LinkConfiguration::linkActive() const
{
    if (!_link.expired()) {
        return true;
    }
    // An auto-connect configuration that waits to reconnect still shows as active.
    return _autoConnect && _connectRequested && !_userDisconnected;
}

void LinkConfiguration::setDynamic(bool dynamic)
{
    if (dynamic != _dynamic) {
        _dynamic = dynamic;
        emit dynamicChanged();
    }
}

void LinkConfiguration::setAutoConnect(bool autoConnect)
{
    if (autoConnect != _autoConnect) {
        _autoConnect = autoConnect;
        emit autoConnectChanged();
        // linkActive() depends on this flag when there is no live link.
        emit linkActiveChanged();
    }
}

void LinkConfiguration::setHighLatency(bool highLatency)
{
    if (highLatency != _highLatency) {
        _highLatency = highLatency;
        emit highLatencyChanged();
    }
}

// With auto-connect on, a connection requested and no live link, setting this to true turns
// linkActive() from true to false. While a link lives, the signal is emitted although the answer
// stays true.
void LinkConfiguration::setUserDisconnected(bool userDisconnected)
{
    if (userDisconnected != _userDisconnected) {
        _userDisconnected = userDisconnected;
        emit linkActiveChanged();
    }
}

void LinkConfiguration::setConnectRequested(bool connectRequested)
{
    if (connectRequested != _connectRequested) {
        _connectRequested = connectRequested;
        emit linkActiveChanged();
    }
}

void LinkConfiguration::setVideoSource(const QVariantMap &source)
{
    // There are three outcomes: an empty map or an empty type clears the source, an invalid one
    // leaves the old source in place, and a valid one is stored.
    const VideoSourceSpec spec = VideoSourceSpec::fromVariantMap(source);
    QVariantMap stored;
    if (!source.isEmpty() && !spec.type.isEmpty()) {
        if (!spec.isValid()) {
            qCDebug(LinkConfigurationLog) << "Ignoring invalid video source for" << _name << source;
            return;
        }
        // Keeps the form the spec writes, not the caller's map, so the comparison below is between
        // maps of that form.
        stored = spec.toVariantMap();
    }
    if (stored != _videoSource) {
        _videoSource = stored;
        emit videoSourceChanged(_videoSource);
    }
}

void LinkConfiguration::addTargetHost(const QString &host)
{
    // Only logs; the host is not stored.
    qCWarning(LinkConfigurationLog) << _name << "has no targets: cannot send to" << host;
}

void LinkConfiguration::loadVideoSourceSettings(QSettings &settings, const QString &root)
{
    const QString key = root + QStringLiteral("/video_source");
    // A missing key clears the current source, whereas a stored but invalid one leaves it as it
    // was.
    setVideoSource(settings.contains(key) ? settings.value(key).toMap() : QVariantMap());
}

// Goes through the setters, so listeners hear only of values that differ. As in the copy
// constructor, the connect-requested and user-disconnected flags stay out, and `source` must not
// be null.
void LinkConfiguration::copyFrom(const LinkConfiguration *source)
{
    setLink(source->_link.lock());
    setName(source->name());
    setDynamic(source->dynamic());
    setAutoConnect(source->autoConnect());
    setHighLatency(source->highLatency());
    setVideoSource(source->videoSource());
}

LinkConfiguration *LinkConfiguration::duplicate(const LinkConfiguration *source)
{
    // Null comes back for a null source, an unlisted type or a class mismatch, so callers must
    // test the result. No parent is passed to the copy here.
    if (source == nullptr) {
        return nullptr;
    }
    // Each link type adds its own case: the copy constructor of its configuration class.
    switch (source->linkType()) {
    case TypeSerial:
        return LinkConfigurationDetail::copyAs<SerialConfiguration>(source);
    case TypeUdp:
        return LinkConfigurationDetail::copyAs<UDPConfiguration>(source);
    case TypeTcp:
        return LinkConfigurationDetail::copyAs<TCPConfiguration>(source);
    case TypeBluetooth:
        return LinkConfigurationDetail::copyAs<BluetoothConfiguration>(source);
    case TypeLogReplay:
        return LinkConfigurationDetail::copyAs<LogReplayConfiguration>(source);
    default:
        return nullptr;
    }
}
