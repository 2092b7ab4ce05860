/*
 * Manages the choice of video source and its addresses in two forms: separate facts, and one
 * type-and-address spec, the manual source, for callers that set everything at once. The
 * constructor builds the list of sources before it creates the source fact, because the stored
 * choice is checked against that list. A change to a tracked fact recomputes the spec, which is
 * announced only if it differs. Applying a spec writes the facts, holds back the announcements in
 * between and updates a short history in QSettings. Local cameras and stream detection come from a
 * process-wide set of hooks.
 */
#include "VideoSettings.h"

#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/OBKLogRedaction.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "VideoSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

#include <algorithm>

OBK_LOGGING_CATEGORY(VideoSettingsLog, "Settings.VideoSettings")

namespace VideoSettingsSources {

// Names the fact that holds a source's address. UdpAddress serves three sources, so UDP h.264, UDP
// h.265 and MPEG-TS share one udpUrl and switching between them keeps the address.
enum AddressFact { NoAddress, UdpAddress, RtspAddress, WhepAddress, TcpAddress };

// The text is the untranslated name, which is also the value stored in videoSource; the type is
// the short identifier used in specs and history. Changing a text breaks the match with values
// already stored, and videoSource() would then reset the choice to disabled.
struct Source {
    const char *text;
    const char *type;
    AddressFact address;
};

const char *const disabledText = QT_TRANSLATE_NOOP("VideoSettings", "Video Stream Disabled");

// The fixed sources, in the order they are offered.
const Source fixedSources[] = {
    {QT_TRANSLATE_NOOP("VideoSettings", "RTSP Video Stream"), "rtsp", RtspAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "WebRTC Video Stream"), "whep", WhepAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "UDP h.264 Video Stream"), "udp-h264", UdpAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "UDP h.265 Video Stream"), "udp-h265", UdpAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "TCP-MPEG2 Video Stream"), "tcp-mpeg", TcpAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "MPEG-TS Video Stream"), "mpegts", UdpAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "3DR Solo (requires restart)"), "preset.3dr-solo", NoAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "Parrot Discovery"), "preset.parrot-discovery", NoAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "Yuneec Mantis G"), "preset.yuneec-mantis-g", NoAddress},
    {QT_TRANSLATE_NOOP("VideoSettings", "Herelink Hotspot"), "preset.herelink-hotspot", NoAddress},
};

QString translated(const char *text)
{
    return QCoreApplication::translate("VideoSettings", text);
}

const Source *findByText(const QString &text)
{
    for (const Source &source : fixedSources) {
        if (text == QLatin1String(source.text)) {
            return &source;
        }
    }
    return nullptr;
}

// Null for uvc and for an empty type, since neither is in the table. applyManualSource() handles
// both before it uses the returned pointer unchecked.
const Source *findByType(const QString &type)
{
    for (const Source &source : fixedSources) {
        if (type == QLatin1String(source.type)) {
            return &source;
        }
    }
    return nullptr;
}

QString historyKey()
{
    return QStringLiteral("Video/manualVideoSourceHistory");
}

constexpr int maxHistoryEntries = 5;

} // namespace VideoSettingsSources

VideoSettings::VideoSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Video"), QStringLiteral("Video"), parent)
{
    // Has to come before anything that creates the source fact: videoSource() replaces a stored
    // value missing from this list with the disabled text, so without the list the user's choice
    // would be lost.
    _buildVideoSourceList();

    // Not offered on this system.
    FactMetaData *decoderMetaData = _nameToMetaDataMap.value(QStringLiteral("forceVideoDecoder"));
    decoderMetaData->removeEnumInfo(QVariant::fromValue(5u));
    decoderMetaData->removeEnumInfo(QVariant::fromValue(7u));

    _moveGpuZeroCopyKey();

    _nameToMetaDataMap.value(QStringLiteral("videoSource"))
        ->setRawDefaultValue(QString::fromLatin1(VideoSettingsSources::disabledText));

    // Last, because it creates the source and address facts from the metadata prepared above and
    // takes the snapshot that later changes are compared with.
    _startManualSourceTracking();
}

VideoSettings::~VideoSettings() = default;

namespace VideoSettingsHooks {
// A function-local static is built on first use, so the hooks can be installed before a
// VideoSettings object exists and without depending on the order in which static objects are
// initialised.
VideoSettings::VideoSide &videoSide()
{
    static VideoSettings::VideoSide side;
    return side;
}

// An unset hook counts as no cameras. The hook is asked on each call, so the answer can change
// while the program runs, unlike the list built in the constructor.
QStringList localCameras()
{
    const auto &cameras = videoSide().localCameras;
    return cameras ? cameras() : QStringList();
}

bool localCameraExists(const QString &name)
{
    return localCameras().contains(name);
}
} // namespace VideoSettingsHooks

// Replaces the whole set: a hook left empty in the new one is gone. Call it before VideoSettings
// is constructed, since the camera names among the source choices are taken once, there.
void VideoSettings::setVideoSide(VideoSide side)
{
    VideoSettingsHooks::videoSide() = std::move(side);
}

void VideoSettings::_buildVideoSourceList()
{
    QStringList values;
    for (const VideoSettingsSources::Source &source : VideoSettingsSources::fixedSources) {
        values.append(QString::fromLatin1(source.text));
    }
    values.append(VideoSettingsHooks::localCameras());
    // Prepended last, so the disabled entry stays at index 0, ahead of the ten fixed sources and
    // the cameras.
    values.prepend(QString::fromLatin1(VideoSettingsSources::disabledText));

    QStringList strings;
    QVariantList enumValues;
    for (const QString &value : values) {
        strings.append(QCoreApplication::translate("VideoSettings", value.toUtf8().constData()));
        enumValues.append(value);
    }
    _nameToMetaDataMap.value(QStringLiteral("videoSource"))->setEnumInfo(strings, enumValues);
}

// Carries an old setting over once. A stored gpuZeroCopyEnabled of true becomes a
// forceCpuVideoPath of false, and the other way round. A forceCpuVideoPath already stored wins,
// and the old key is removed in both cases, so later runs find nothing to do.
void VideoSettings::_moveGpuZeroCopyKey()
{
    QSettings settings;
    settings.beginGroup(_settingsGroup);
    const QString oldKey = QStringLiteral("gpuZeroCopyEnabled");
    if (settings.contains(oldKey)) {
        // Zero copy on the GPU was the opposite of the CPU path.
        if (!settings.contains(QStringLiteral("forceCpuVideoPath"))) {
            forceCpuVideoPath()->setRawValue(!settings.value(oldKey).toBool());
        }
        settings.remove(oldKey);
    }
}

Fact *VideoSettings::videoSource()
{
    if (_videoSourceFact) {
        return _videoSourceFact;
    }
    _settingsFact(_videoSourceFact, QStringLiteral("videoSource"));
    // A camera stored in an earlier run may be gone now.
    const QString stored = _videoSourceFact->rawValue().toString();
    if (!_videoSourceFact->metaData()->enumValues().contains(stored)) {
        _videoSourceFact->setRawValue(QString::fromLatin1(VideoSettingsSources::disabledText));
    }
    // Connected after the correction above, so falling back to disabled doesn't run
    // _configChanged() in the middle of this function.
    connect(_videoSourceFact, &Fact::valueChanged, this, &VideoSettings::_configChanged);
    return _videoSourceFact;
}

Fact *VideoSettings::udpUrl()
{
    // The connection is made only while the member is null. Connecting on each call would run
    // _configChanged() several times for one change. The other address getters and the watched
    // receiver options follow the same pattern.
    if (!_udpUrlFact) {
        connect(_settingsFact(_udpUrlFact, QStringLiteral("udpUrl")), &Fact::valueChanged, this,
                &VideoSettings::_configChanged);
    }
    return _udpUrlFact;
}

Fact *VideoSettings::tcpUrl()
{
    if (!_tcpUrlFact) {
        connect(_settingsFact(_tcpUrlFact, QStringLiteral("tcpUrl")), &Fact::valueChanged, this,
                &VideoSettings::_configChanged);
    }
    return _tcpUrlFact;
}

Fact *VideoSettings::rtspUrl()
{
    if (!_rtspUrlFact) {
        connect(_settingsFact(_rtspUrlFact, QStringLiteral("rtspUrl")), &Fact::valueChanged, this,
                &VideoSettings::_configChanged);
    }
    return _rtspUrlFact;
}

Fact *VideoSettings::whepUrl()
{
    if (!_whepUrlFact) {
        connect(_settingsFact(_whepUrlFact, QStringLiteral("whepUrl")), &Fact::valueChanged, this,
                &VideoSettings::_configChanged);
    }
    return _whepUrlFact;
}

Fact *VideoSettings::rtspTimeout()
{
    if (!_rtspTimeoutFact) {
        connect(_settingsFact(_rtspTimeoutFact, QStringLiteral("rtspTimeout")), &Fact::valueChanged, this,
                &VideoSettings::_configChanged);
    }
    return _rtspTimeoutFact;
}

Fact *VideoSettings::videoControllerHost()
{
    return _videoControllerHostFact ? _videoControllerHostFact
                                    : _settingsFact(_videoControllerHostFact, QStringLiteral("videoControllerHost"));
}

Fact *VideoSettings::videoControllerPort()
{
    return _videoControllerPortFact ? _videoControllerPortFact
                                    : _settingsFact(_videoControllerPortFact, QStringLiteral("videoControllerPort"));
}

// The receiver options below are always shown, whatever an override file says.

Fact *VideoSettings::lowLatencyMode()
{
    if (!_lowLatencyModeFact) {
        _settingsFact(_lowLatencyModeFact, QStringLiteral("lowLatencyMode"))->setVisible(true);
        connect(_lowLatencyModeFact, &Fact::valueChanged, this, &VideoSettings::_configChanged);
    }
    return _lowLatencyModeFact;
}

Fact *VideoSettings::rtpJitterLatencyMs()
{
    if (!_rtpJitterLatencyMsFact) {
        _settingsFact(_rtpJitterLatencyMsFact, QStringLiteral("rtpJitterLatencyMs"))->setVisible(true);
        connect(_rtpJitterLatencyMsFact, &Fact::valueChanged, this, &VideoSettings::_configChanged);
    }
    return _rtpJitterLatencyMsFact;
}

Fact *VideoSettings::rtspAutoReconnect()
{
    if (!_rtspAutoReconnectFact) {
        _settingsFact(_rtspAutoReconnectFact, QStringLiteral("rtspAutoReconnect"))->setVisible(true);
        connect(_rtspAutoReconnectFact, &Fact::valueChanged, this, &VideoSettings::_configChanged);
    }
    return _rtspAutoReconnectFact;
}

Fact *VideoSettings::forceVideoDecoder()
{
    if (!_forceVideoDecoderFact) {
        _settingsFact(_forceVideoDecoderFact, QStringLiteral("forceVideoDecoder"))->setVisible(true);
        connect(_forceVideoDecoderFact, &Fact::valueChanged, this, &VideoSettings::_configChanged);
    }
    return _forceVideoDecoderFact;
}

Fact *VideoSettings::forceCpuVideoPath()
{
    // There is no connection to _configChanged() here or in the next two getters, so changing
    // these options doesn't announce the stream configuration again.
    if (!_forceCpuVideoPathFact) {
        _settingsFact(_forceCpuVideoPathFact, QStringLiteral("forceCpuVideoPath"))->setVisible(true);
    }
    return _forceCpuVideoPathFact;
}

Fact *VideoSettings::videoConversionElement()
{
    if (!_videoConversionElementFact) {
        _settingsFact(_videoConversionElementFact, QStringLiteral("videoConversionElement"))->setVisible(true);
    }
    return _videoConversionElementFact;
}

Fact *VideoSettings::disablePixelAspectRatio()
{
    if (!_disablePixelAspectRatioFact) {
        _settingsFact(_disablePixelAspectRatioFact, QStringLiteral("disablePixelAspectRatio"))->setVisible(true);
    }
    return _disablePixelAspectRatioFact;
}

Fact *VideoSettings::whepStunServer()
{
    return _settingsFact(_whepStunServerFact, QStringLiteral("whepStunServer"));
}

Fact *VideoSettings::aspectRatio()
{
    return _settingsFact(_aspectRatioFact, QStringLiteral("aspectRatio"));
}

Fact *VideoSettings::videoFit()
{
    return _settingsFact(_videoFitFact, QStringLiteral("videoFit"));
}

Fact *VideoSettings::gridLines()
{
    return _settingsFact(_gridLinesFact, QStringLiteral("gridLines"));
}

Fact *VideoSettings::showRecControl()
{
    return _settingsFact(_showRecControlFact, QStringLiteral("showRecControl"));
}

Fact *VideoSettings::recordingFormat()
{
    return _settingsFact(_recordingFormatFact, QStringLiteral("recordingFormat"));
}

Fact *VideoSettings::maxVideoSize()
{
    return _settingsFact(_maxVideoSizeFact, QStringLiteral("maxVideoSize"));
}

Fact *VideoSettings::enableStorageLimit()
{
    return _settingsFact(_enableStorageLimitFact, QStringLiteral("enableStorageLimit"));
}

Fact *VideoSettings::streamEnabled()
{
    return _settingsFact(_streamEnabledFact, QStringLiteral("streamEnabled"));
}

Fact *VideoSettings::disableWhenDisarmed()
{
    return _settingsFact(_disableWhenDisarmedFact, QStringLiteral("disableWhenDisarmed"));
}

// The new value is ignored, because the answer depends on several facts and is worked out again
// from them. While applyManualSource() writes the facts, the manual source update is held back,
// but streamConfiguredChanged is still emitted for the steps in between.
void VideoSettings::_configChanged(const QVariant &value)
{
    Q_UNUSED(value)
    _updateManualSource();
    emit streamConfiguredChanged(streamConfigured());
}

// The two hooks are asked first and either can answer yes alone, even when the source is set to
// disabled. Otherwise the chosen source decides: the sources with an address fact need it to be
// non-empty, though its form isn't checked here, and a local camera has to be present. An unset
// hook is skipped.
bool VideoSettings::streamConfigured()
{
    const VideoSide &side = VideoSettingsHooks::videoSide();
    if (side.autoStreamConfigured && side.autoStreamConfigured()) {
        qCDebug(VideoSettingsLog) << "Stream auto configured";
        return true;
    }
    if (side.streamConfigured && side.streamConfigured()) {
        return true;
    }

    // Stream URLs may carry credentials and access tokens.
    const auto redacted = [&side](const QString &url) {
        const QString common = OBKLogRedaction::redactedUrl(url);
        return side.redact ? side.redact(common) : common;
    };
    const QString source = videoSource()->rawValue().toString();
    if (source == disabledVideoSource()) {
        return false;
    }
    if (source == udp264VideoSource() || source == udp265VideoSource()) {
        qCDebug(VideoSettingsLog) << "Testing configuration for UDP Stream:" << udpUrl()->rawValue().toString();
        return !udpUrl()->rawValue().toString().isEmpty();
    }
    if (source == rtspVideoSource()) {
        qCDebug(VideoSettingsLog) << "Testing configuration for RTSP Stream:" << redacted(rtspUrl()->rawValue().toString());
        return !rtspUrl()->rawValue().toString().isEmpty();
    }
    if (source == webrtcVideoSource()) {
        qCDebug(VideoSettingsLog) << "Testing configuration for WebRTC Stream:"
                                  << redacted(whepUrl()->rawValue().toString());
        return !whepUrl()->rawValue().toString().isEmpty();
    }
    if (source == tcpVideoSource()) {
        qCDebug(VideoSettingsLog) << "Testing configuration for TCP Stream:" << tcpUrl()->rawValue().toString();
        return !tcpUrl()->rawValue().toString().isEmpty();
    }
    if (source == mpegtsVideoSource()) {
        qCDebug(VideoSettingsLog) << "Testing configuration for MPEG-TS Stream:" << udpUrl()->rawValue().toString();
        return !udpUrl()->rawValue().toString().isEmpty();
    }
    if (source == QLatin1String("Herelink Hotspot")) {
        qCDebug(VideoSettingsLog) << "Stream configured for Herelink Hotspot";
        return true;
    }
    if (!VideoSettingsHooks::localCameraExists(source)) {
        return false;
    }
    qCDebug(VideoSettingsLog) << "Stream configured for UVC";
    return true;
}

// Turns the stored choice into a spec. With the source set to UDP h.265 the result has type
// udp-h265 and the text of udpUrl as address. A disabled source and a camera that is gone both
// give an empty type, which _specMap() turns into an empty map.
VideoSourceSpec VideoSettings::_sourceSpecFromSettings()
{
    VideoSourceSpec spec;
    const QString source = videoSource()->rawValue().toString();
    if (source == disabledVideoSource()) {
        return spec;
    }
    const VideoSettingsSources::Source *fixed = VideoSettingsSources::findByText(source);
    if (!fixed) {
        if (VideoSettingsHooks::localCameraExists(source)) {
            spec.type = QStringLiteral("uvc");
            spec.address = source;
        }
        return spec;
    }
    spec.type = QString::fromLatin1(fixed->type);
    switch (fixed->address) {
    case VideoSettingsSources::UdpAddress:
        spec.address = udpUrl()->rawValue().toString();
        break;
    case VideoSettingsSources::RtspAddress:
        spec.address = rtspUrl()->rawValue().toString();
        break;
    case VideoSettingsSources::WhepAddress:
        spec.address = whepUrl()->rawValue().toString();
        // Only the WebRTC source fills the STUN server, so changing that fact while another source
        // is chosen leaves the spec as it is.
        spec.stunServer = whepStunServer()->rawValue().toString();
        break;
    case VideoSettingsSources::TcpAddress:
        spec.address = tcpUrl()->rawValue().toString();
        break;
    case VideoSettingsSources::NoAddress:
        break;
    }
    return spec;
}

QVariantMap VideoSettings::_specMap(const VideoSourceSpec &spec)
{
    return spec.type.isEmpty() ? QVariantMap() : spec.toVariantMap();
}

// Runs once; the flag keeps a second call from doubling the connections. _manualSourceKnown is set
// last, after the snapshot, so that signals raised while the facts are being created don't
// announce a change against an empty snapshot.
void VideoSettings::_startManualSourceTracking()
{
    if (_manualSourceTrackingStarted) {
        return;
    }
    _manualSourceTrackingStarted = true;
    for (Fact *fact : {videoSource(), udpUrl(), tcpUrl(), rtspUrl(), whepUrl(), whepStunServer()}) {
        connect(fact, &Fact::rawValueChanged, this, &VideoSettings::_updateManualSource);
    }
    _manualSource = _specMap(_sourceSpecFromSettings());
    _manualSourceKnown = true;
}

// A change of address can arrive twice, through _configChanged() and through rawValueChanged, and
// the comparison lets only the first one emit. It also drops changes that don't matter: editing
// tcpUrl while RTSP is chosen leaves the spec equal.
void VideoSettings::_updateManualSource()
{
    if (_applyingManualSource || !_manualSourceKnown) {
        return;
    }
    const QVariantMap source = _specMap(_sourceSpecFromSettings());
    if (source != _manualSource) {
        _manualSource = source;
        emit manualSourceChanged(source);
    }
}

QVariantMap VideoSettings::manualSource()
{
    _startManualSourceTracking();
    return _specMap(_sourceSpecFromSettings());
}

// Looks in the metadata's choices, not in the fixed table, so removing the WebRTC choice there
// also makes whep specs invalid.
bool VideoSettings::webrtcAvailable() const
{
    return _nameToMetaDataMap.value(QStringLiteral("videoSource"))->enumValues().contains(webrtcVideoSource());
}

// The disabled entry isn't part of this list; a spec expresses it by an empty type instead. For a
// camera the label is the device name, and the same name is its address in a spec.
QVariantList VideoSettings::availableVideoSources() const
{
    QVariantList sources;
    for (const VideoSettingsSources::Source &source : VideoSettingsSources::fixedSources) {
        sources.append(QVariantMap{
            {QStringLiteral("type"), QString::fromLatin1(source.type)},
            {QStringLiteral("label"), VideoSettingsSources::translated(source.text)},
        });
    }
    for (const QString &device : VideoSettingsHooks::localCameras()) {
        sources.append(QVariantMap{
            {QStringLiteral("type"), QStringLiteral("uvc")},
            {QStringLiteral("label"), device},
        });
    }
    return sources;
}

// An empty type means disabled and is valid only when the address and the STUN server are empty
// too, so a half-filled spec is refused instead of switching video off.
bool VideoSettings::_isManualSourceValid(const VideoSourceSpec &spec) const
{
    if (spec.type.isEmpty()) {
        return spec.address.isEmpty() && spec.stunServer.isEmpty();
    }
    if (!spec.isValid()) {
        return false;
    }
    if (spec.type == QLatin1String("whep")) {
        return webrtcAvailable();
    }
    if (spec.type == QLatin1String("uvc")) {
        return VideoSettingsHooks::localCameraExists(spec.address);
    }
    // The remaining types have to appear in the source list, which is why applyManualSource() can
    // count on findByType() to find them.
    const QVariantList sources = availableVideoSources();
    return std::any_of(sources.cbegin(), sources.cend(), [&spec](const QVariant &source) {
        return source.toMap().value(QStringLiteral("type")).toString() == spec.type;
    });
}

bool VideoSettings::isVideoSourceValid(const QVariantMap &source)
{
    return _isManualSourceValid(VideoSourceSpec::fromVariantMap(source));
}

// Nothing is written before the check, so a refused spec leaves the facts and the history
// untouched and emits nothing.
bool VideoSettings::applyManualSource(const QVariantMap &source)
{
    const VideoSourceSpec spec = VideoSourceSpec::fromVariantMap(source);
    if (!_isManualSourceValid(spec)) {
        return false;
    }
    _startManualSourceTracking();

    // The facts change one by one: the manual source is announced once, at the end.
    _applyingManualSource = true;
    // The address goes in before the source is switched, so listeners woken by the switch already
    // find the new address.
    if (spec.type == QLatin1String("rtsp")) {
        rtspUrl()->setRawValue(spec.address);
    } else if (spec.type == QLatin1String("whep")) {
        whepUrl()->setRawValue(spec.address);
    } else if (spec.type == QLatin1String("udp-h264") || spec.type == QLatin1String("udp-h265")
               || spec.type == QLatin1String("mpegts")) {
        udpUrl()->setRawValue(spec.address);
    } else if (spec.type == QLatin1String("tcp-mpeg")) {
        tcpUrl()->setRawValue(spec.address);
    }
    // Cleared for other types: applying an RTSP source after a WebRTC one also empties the stored
    // STUN server.
    whepStunServer()->setRawValue(spec.type == QLatin1String("whep") ? spec.stunServer : QString());
    if (spec.type.isEmpty()) {
        videoSource()->setRawValue(disabledVideoSource());
    } else if (spec.type == QLatin1String("uvc")) {
        videoSource()->setRawValue(spec.address);
    } else {
        videoSource()->setRawValue(QString::fromLatin1(VideoSettingsSources::findByType(spec.type)->text));
    }
    // Has to be cleared before _updateManualSource(), which returns at once while the flag is set.
    _applyingManualSource = false;

    const QVariantMap applied = _specMap(_sourceSpecFromSettings());
    _updateManualSource();

    if (!spec.type.isEmpty() && spec.isValid()) {
        // Newest first. With A, B, C, D, E stored, applying C gives C, A, B, D, E, and applying a
        // new F gives F, A, B, C, D with E dropped.
        QVariantList history = {spec.toVariantMap()};
        for (const QVariant &entry : _readHistory()) {
            if (history.count() >= VideoSettingsSources::maxHistoryEntries) {
                break;
            }
            const VideoSourceSpec old = VideoSourceSpec::fromVariantMap(entry.toMap());
            // The STUN server isn't compared, so applying a known WebRTC address with another
            // server replaces the old entry. Spaces around the address don't make a new entry
            // either.
            if (old.type == spec.type && old.address.trimmed() == spec.address.trimmed()) {
                continue;
            }
            history.append(entry);
        }
        _writeHistory(history);
        emit videoSourceHistoryChanged();
    }

    // Emitted for each accepted spec, even one equal to the current source, whereas
    // manualSourceChanged needs a difference.
    emit manualSourceApplied(applied);
    return true;
}

// Passes each stored entry through VideoSourceSpec, skips those that aren't valid and stops at
// five, so a damaged or longer stored list still gives a usable history.
QVariantList VideoSettings::_readHistory()
{
    QVariantList history;
    const QVariantList stored = QSettings().value(VideoSettingsSources::historyKey()).toList();
    for (const QVariant &entry : stored) {
        const VideoSourceSpec spec = VideoSourceSpec::fromVariantMap(entry.toMap());
        if (!spec.isValid()) {
            continue;
        }
        history.append(spec.toVariantMap());
        if (history.count() == VideoSettingsSources::maxHistoryEntries) {
            break;
        }
    }
    return history;
}

void VideoSettings::_writeHistory(const QVariantList &history)
{
    QSettings().setValue(VideoSettingsSources::historyKey(), history);
}

QVariantList VideoSettings::videoSourceHistory() const
{
    return _readHistory();
}

// The index refers to the list from videoSourceHistory(); both read through _readHistory(), so
// skipped entries don't shift it. Writing back also drops those skipped entries from storage. An
// index out of range changes nothing and emits nothing.
void VideoSettings::removeVideoSourceHistory(int index)
{
    QVariantList history = _readHistory();
    if (index < 0 || index >= history.count()) {
        return;
    }
    history.removeAt(index);
    _writeHistory(history);
    emit videoSourceHistoryChanged();
}
