#pragma once

#include "SettingsGroup.h"

#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

struct VideoSourceSpec;
class Fact;
class SettingsFact;

// The video source the operator chose with its addresses, how the picture is
// fitted and recorded, and the decoder options. It offers the list of sources
// (network streams, device presets, local cameras), keeps the stored choice inside
// that list, describes the choice as a manual source for the video manager and
// keeps a history of the last five sources applied by hand.
class VideoSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *videoSource READ videoSource CONSTANT)
    Q_PROPERTY(Fact *udpUrl READ udpUrl CONSTANT)
    Q_PROPERTY(Fact *tcpUrl READ tcpUrl CONSTANT)
    Q_PROPERTY(Fact *rtspUrl READ rtspUrl CONSTANT)
    Q_PROPERTY(Fact *whepUrl READ whepUrl CONSTANT)
    Q_PROPERTY(Fact *whepStunServer READ whepStunServer CONSTANT)
    Q_PROPERTY(Fact *aspectRatio READ aspectRatio CONSTANT)
    Q_PROPERTY(Fact *videoFit READ videoFit CONSTANT)
    Q_PROPERTY(Fact *gridLines READ gridLines CONSTANT)
    Q_PROPERTY(Fact *showRecControl READ showRecControl CONSTANT)
    Q_PROPERTY(Fact *recordingFormat READ recordingFormat CONSTANT)
    Q_PROPERTY(Fact *maxVideoSize READ maxVideoSize CONSTANT)
    Q_PROPERTY(Fact *enableStorageLimit READ enableStorageLimit CONSTANT)
    Q_PROPERTY(Fact *rtspTimeout READ rtspTimeout CONSTANT)
    Q_PROPERTY(Fact *videoControllerHost READ videoControllerHost CONSTANT)
    Q_PROPERTY(Fact *videoControllerPort READ videoControllerPort CONSTANT)
    Q_PROPERTY(Fact *streamEnabled READ streamEnabled CONSTANT)
    Q_PROPERTY(Fact *disableWhenDisarmed READ disableWhenDisarmed CONSTANT)
    Q_PROPERTY(Fact *lowLatencyMode READ lowLatencyMode CONSTANT)
    Q_PROPERTY(Fact *rtpJitterLatencyMs READ rtpJitterLatencyMs CONSTANT)
    Q_PROPERTY(Fact *rtspAutoReconnect READ rtspAutoReconnect CONSTANT)
    Q_PROPERTY(Fact *forceVideoDecoder READ forceVideoDecoder CONSTANT)
    Q_PROPERTY(Fact *forceCpuVideoPath READ forceCpuVideoPath CONSTANT)
    Q_PROPERTY(Fact *videoConversionElement READ videoConversionElement CONSTANT)
    Q_PROPERTY(Fact *disablePixelAspectRatio READ disablePixelAspectRatio CONSTANT)
    Q_PROPERTY(bool streamConfigured READ streamConfigured NOTIFY streamConfiguredChanged)
    Q_PROPERTY(QVariantMap manualSource READ manualSource NOTIFY manualSourceChanged)
    Q_PROPERTY(QVariantList videoSourceHistory READ videoSourceHistory NOTIFY videoSourceHistoryChanged)
    Q_PROPERTY(QVariantList availableVideoSources READ availableVideoSources CONSTANT)
    Q_PROPERTY(bool webrtcAvailable READ webrtcAvailable CONSTANT)
    Q_PROPERTY(QString rtspVideoSource READ rtspVideoSource CONSTANT)
    Q_PROPERTY(QString webrtcVideoSource READ webrtcVideoSource CONSTANT)
    Q_PROPERTY(QString udp264VideoSource READ udp264VideoSource CONSTANT)
    Q_PROPERTY(QString udp265VideoSource READ udp265VideoSource CONSTANT)
    Q_PROPERTY(QString tcpVideoSource READ tcpVideoSource CONSTANT)
    Q_PROPERTY(QString mpegtsVideoSource READ mpegtsVideoSource CONSTANT)
    Q_PROPERTY(QString disabledVideoSource READ disabledVideoSource CONSTANT)

public:
    explicit VideoSettings(QObject *parent = nullptr);
    ~VideoSettings() override;

    Fact *videoSource();
    Fact *udpUrl();
    Fact *tcpUrl();
    Fact *rtspUrl();
    Fact *whepUrl();
    Fact *whepStunServer();
    Fact *aspectRatio();
    Fact *videoFit();
    Fact *gridLines();
    Fact *showRecControl();
    Fact *recordingFormat();
    Fact *maxVideoSize();
    Fact *enableStorageLimit();
    Fact *rtspTimeout();
    // Where the hand-held video controller listens, for the video source that needs its link.
    Fact *videoControllerHost();
    Fact *videoControllerPort();
    Fact *streamEnabled();
    Fact *disableWhenDisarmed();
    Fact *lowLatencyMode();
    Fact *rtpJitterLatencyMs();
    Fact *rtspAutoReconnect();
    Fact *forceVideoDecoder();
    Fact *forceCpuVideoPath();
    Fact *videoConversionElement();
    Fact *disablePixelAspectRatio();

    QString rtspVideoSource() const { return QStringLiteral("RTSP Video Stream"); }
    QString webrtcVideoSource() const { return QStringLiteral("WebRTC Video Stream"); }
    QString udp264VideoSource() const { return QStringLiteral("UDP h.264 Video Stream"); }
    QString udp265VideoSource() const { return QStringLiteral("UDP h.265 Video Stream"); }
    QString tcpVideoSource() const { return QStringLiteral("TCP-MPEG2 Video Stream"); }
    QString mpegtsVideoSource() const { return QStringLiteral("MPEG-TS Video Stream"); }
    QString disabledVideoSource() const { return QStringLiteral("Video Stream Disabled"); }

    bool streamConfigured();
    // The current choice as a video source in the stored form of VideoSourceSpec;
    // the empty map when video is disabled.
    QVariantMap manualSource();
    // The last five manually applied sources, most recent first.
    QVariantList videoSourceHistory() const;
    // Maps with "type" and "label": the network sources, the device presets and the
    // local cameras attached now.
    QVariantList availableVideoSources() const;
    bool webrtcAvailable() const;

    // Whether applyManualSource would accept the source.
    Q_INVOKABLE bool isVideoSourceValid(const QVariantMap &source);
    // Writes a valid source into the settings in one step and records it in the history.
    Q_INVOKABLE bool applyManualSource(const QVariantMap &source);
    Q_INVOKABLE void removeVideoSourceHistory(int index);

    // What the video side tells these settings; installed at start-up. Without
    // it there are no local cameras, no stream is configured elsewhere and URLs
    // get the common redaction only.
    struct VideoSide {
        std::function<QStringList()> localCameras; // names of the attached local cameras
        std::function<bool()> autoStreamConfigured; // the video manager configured a stream by itself
        std::function<bool()> streamConfigured;     // the video manager's source resolved to an address
        std::function<QString(const QString &)> redact; // more redaction for logged stream URLs
    };
    static void setVideoSide(VideoSide side);

    // An empty spec (no source) is valid; the video manager checks link sources with it too.
    bool _isManualSourceValid(const VideoSourceSpec &spec) const;

signals:
    void streamConfiguredChanged(bool configured);
    void manualSourceChanged(const QVariantMap &source);
    void videoSourceHistoryChanged();
    void manualSourceApplied(const QVariantMap &source);

private slots:
    void _configChanged(const QVariant &value);

private:
    void _buildVideoSourceList();
    void _moveGpuZeroCopyKey();
    void _startManualSourceTracking();
    void _updateManualSource();
    VideoSourceSpec _sourceSpecFromSettings();
    static QVariantMap _specMap(const VideoSourceSpec &spec);
    static QVariantList _readHistory();
    static void _writeHistory(const QVariantList &history);

    bool _manualSourceTrackingStarted = false;
    bool _applyingManualSource = false;
    bool _manualSourceKnown = false;
    QVariantMap _manualSource;
    SettingsFact *_videoSourceFact = nullptr;
    SettingsFact *_udpUrlFact = nullptr;
    SettingsFact *_tcpUrlFact = nullptr;
    SettingsFact *_rtspUrlFact = nullptr;
    SettingsFact *_whepUrlFact = nullptr;
    SettingsFact *_whepStunServerFact = nullptr;
    SettingsFact *_aspectRatioFact = nullptr;
    SettingsFact *_videoFitFact = nullptr;
    SettingsFact *_gridLinesFact = nullptr;
    SettingsFact *_showRecControlFact = nullptr;
    SettingsFact *_recordingFormatFact = nullptr;
    SettingsFact *_maxVideoSizeFact = nullptr;
    SettingsFact *_enableStorageLimitFact = nullptr;
    SettingsFact *_rtspTimeoutFact = nullptr;
    SettingsFact *_videoControllerHostFact = nullptr;
    SettingsFact *_videoControllerPortFact = nullptr;
    SettingsFact *_streamEnabledFact = nullptr;
    SettingsFact *_disableWhenDisarmedFact = nullptr;
    SettingsFact *_lowLatencyModeFact = nullptr;
    SettingsFact *_rtpJitterLatencyMsFact = nullptr;
    SettingsFact *_rtspAutoReconnectFact = nullptr;
    SettingsFact *_forceVideoDecoderFact = nullptr;
    SettingsFact *_forceCpuVideoPathFact = nullptr;
    SettingsFact *_videoConversionElementFact = nullptr;
    SettingsFact *_disablePixelAspectRatioFact = nullptr;
};
