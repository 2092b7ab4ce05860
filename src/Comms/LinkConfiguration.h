#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <limits>
#include <memory>

class LinkInterface;
class LinkConfiguration;
class QSettings;

Q_MOC_INCLUDE("Comms/LinkInterface.h")

using SharedLinkInterfacePtr = std::shared_ptr<LinkInterface>;
using WeakLinkInterfacePtr = std::weak_ptr<LinkInterface>;
using SharedLinkConfigurationPtr = std::shared_ptr<LinkConfiguration>;

// The stored, user-editable description of one link: name, type, the flags that tell the link
// manager how to treat it, an optional video source, and the per-type settings of a subclass.
// Held by shared pointer; it refers to its live link only weakly, so it never keeps it alive.
class LinkConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(LinkInterface *link READ link NOTIFY linkChanged)
    Q_PROPERTY(bool linkActive READ linkActive NOTIFY linkActiveChanged)
    Q_PROPERTY(LinkType linkType READ linkType CONSTANT)
    Q_PROPERTY(bool dynamic READ dynamic WRITE setDynamic NOTIFY dynamicChanged)
    Q_PROPERTY(bool autoConnect READ autoConnect WRITE setAutoConnect NOTIFY autoConnectChanged)
    Q_PROPERTY(QString settingsURL READ settingsURL CONSTANT)
    Q_PROPERTY(QString settingsTitle READ settingsTitle CONSTANT)
    Q_PROPERTY(bool highLatency READ highLatency WRITE setHighLatency NOTIFY highLatencyChanged)
    Q_PROPERTY(QVariantMap videoSource READ videoSource WRITE setVideoSource NOTIFY videoSourceChanged)

public:
    enum LinkType {
        TypeSerial,
        TypeUdp,
        TypeTcp,
        TypeBluetooth,
        TypeLogReplay,
        TypeLast, // the number of types, no type of its own
    };
    Q_ENUM(LinkType)

    LinkConfiguration(const QString &name, QObject *parent = nullptr);
    LinkConfiguration(const LinkConfiguration *copy, QObject *parent = nullptr);
    ~LinkConfiguration() override;

    QString name() const { return _name; }
    void setName(const QString &name);

    LinkInterface *link() const;
    void setLink(const SharedLinkInterfacePtr &link);
    bool linkActive() const;

    bool dynamic() const { return _dynamic; }
    void setDynamic(bool dynamic);

    // Only on the dynamic forwarding links: frames they receive are not forwarded again.
    bool forwardingLink() const { return _forwardingLink; }
    void setForwardingLink(bool forwardingLink) { _forwardingLink = forwardingLink; }

    bool autoConnect() const { return _autoConnect; }
    bool highLatency() const { return _highLatency; }
    void setHighLatency(bool highLatency);

    QVariantMap videoSource() const { return _videoSource; }
    void setVideoSource(const QVariantMap &source);
    void loadVideoSourceSettings(QSettings &settings, const QString &root);

    // Adds a "host:port" this link sends to; only configurations that have targets take one.
    virtual void addTargetHost(const QString &host);

    // Reconnect state that the link manager drives; the configuration only keeps it.
    bool userDisconnected() const { return _userDisconnected; }
    void setUserDisconnected(bool userDisconnected);
    bool connectRequested() const { return _connectRequested; }
    void setConnectRequested(bool connectRequested);
    int reconnectAttempts() const { return _reconnectAttempts; }
    void setReconnectAttempts(int attempts) { _reconnectAttempts = attempts; }
    // Times on the program's clock (OBKClock::nowMsecs()). A reconnect is due at once until
    // the first attempt sets its time; the connected time is -1 while the link is down.
    qint64 reconnectAtMsecs() const { return _reconnectAtMsecs; }
    void setReconnectAtMsecs(qint64 msecs) { _reconnectAtMsecs = msecs; }
    qint64 connectedSinceMsecs() const { return _connectedSinceMsecs; }
    void setConnectedSinceMsecs(qint64 msecs) { _connectedSinceMsecs = msecs; }

    // A new configuration of the same type made by that type's copy constructor; null for a
    // type that is not one of the link types. The caller owns it.
    static LinkConfiguration *duplicate(const LinkConfiguration *source);

    virtual void setAutoConnect(bool autoConnect);
    virtual void copyFrom(const LinkConfiguration *source);
    virtual LinkType linkType() const = 0;
    virtual void loadFromSettings(QSettings &settings, const QString &root) = 0;
    virtual void saveToSettings(QSettings &settings, const QString &root) const = 0;
    virtual QString settingsURL() const = 0;
    virtual QString settingsTitle() const = 0;

signals:
    void nameChanged(const QString &name);
    void linkChanged();
    void linkActiveChanged();
    void dynamicChanged();
    void autoConnectChanged();
    void highLatencyChanged();
    void videoSourceChanged(const QVariantMap &source);

private:
    WeakLinkInterfacePtr _link;
    QString _name;
    bool _dynamic = false;
    bool _forwardingLink = false;
    bool _autoConnect = false;
    bool _highLatency = false;
    QVariantMap _videoSource;
    bool _userDisconnected = false;
    bool _connectRequested = false;
    int _reconnectAttempts = 0;
    qint64 _reconnectAtMsecs = std::numeric_limits<qint64>::min();
    qint64 _connectedSinceMsecs = -1;
};
