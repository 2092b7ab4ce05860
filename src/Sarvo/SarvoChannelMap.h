#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <array>

class Joystick;
class SarvoHidInput;

// What drives one remote channel. A value type for QML ("sarvoChannelConfig").
struct SarvoChannelConfig
{
    Q_GADGET
    Q_PROPERTY(int sourceType MEMBER sourceType)
    Q_PROPERTY(int sourceIndex MEMBER sourceIndex)
    Q_PROPERTY(bool inverted MEMBER inverted)
    Q_PROPERTY(int buttonMode MEMBER buttonMode)

public:
    int sourceType = 0;
    int sourceIndex = -1;
    bool inverted = false;
    int buttonMode = 0;

    bool operator==(const SarvoChannelConfig &other) const = default;
};

// The 32 remote-control channels a pilot sends to a tower's radio, each 0 to 100 (50 at rest),
// computed from one hand controller: the joystick's raw input, or the same controller read as a
// HID device. Each channel follows an axis (optionally inverted) or a button (momentary or
// toggle); the choices are stored per controller in the settings file.
class SarvoChannelMap : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Joystick/Joystick.h")
    Q_PROPERTY(int channelCount READ channelCount CONSTANT)
    Q_PROPERTY(QList<int> channelVector READ channelVector NOTIFY channelVectorChanged)
    Q_PROPERTY(int axisCount READ axisCount NOTIFY inputSourceChanged)
    Q_PROPERTY(int buttonCount READ buttonCount NOTIFY inputSourceChanged)
    Q_PROPERTY(bool usingHid READ usingHid NOTIFY inputSourceChanged)
    Q_PROPERTY(QString inputError READ inputError NOTIFY inputSourceChanged)

public:
    enum SourceType { None, Axis, Button };
    Q_ENUM(SourceType)
    enum ButtonMode { Momentary, Toggle };
    Q_ENUM(ButtonMode)
    using ChannelConfig = SarvoChannelConfig;

    static constexpr int kChannelCount = 32;
    static constexpr int kIdleValue = 50;
    // The one controller that is usable only when read through HID.
    static constexpr quint16 kHidOnlyVendorId = 0x1209;
    static constexpr quint16 kHidOnlyProductId = 0x4F54;

    explicit SarvoChannelMap(QObject *parent = nullptr);
    ~SarvoChannelMap() override;

    int channelCount() const { return kChannelCount; }
    QList<int> channelVector() const { return _channelVector; }
    int axisCount() const { return _axisCount; }
    int buttonCount() const { return _buttonCount; }
    bool usingHid() const { return _usingHid; }
    QString inputError() const { return _inputError; }
    // The settings group of a controller key.
    static QString settingsGroup(const QString &controllerKey);

    Q_INVOKABLE void setActiveJoystick(Joystick *joystick);
    Q_INVOKABLE SarvoChannelConfig channelConfig(int channelNumber) const;
    Q_INVOKABLE void setChannelConfig(int channelNumber, const SarvoChannelConfig &config);
    Q_INVOKABLE int channelValue(int channelNumber) const;
    Q_INVOKABLE bool hasActiveJoystick() const;
    Q_INVOKABLE bool hasAnyMappedChannel() const;

signals:
    void channelVectorChanged();
    void channelConfigChanged(int channelNumber);
    void inputSourceChanged();
    void rawInputChanged(const QList<float> &axes, const QList<bool> &buttons);

private:
    bool _isValid(const SarvoChannelConfig &config) const;
    void _resetConfigs();
    void _loadConfigs();
    void _saveConfigs();
    void _recompute();
    void _onRawInput(const QList<float> &axes, const QList<bool> &buttons);
    void _onHidReadFailed();
    void _resetRawState();
    void _release();

    QPointer<Joystick> _joystick;
    SarvoHidInput *_hidInput = nullptr;
    int _axisCount = 0;
    int _buttonCount = 0;
    bool _usingHid = false;
    bool _inputAvailable = false;
    bool _rawCaptureActive = false;
    QString _inputError;
    QString _controllerKey;
    QMetaObject::Connection _rawInputConnection;
    QMetaObject::Connection _joystickDestroyedConnection;
    QList<float> _axes;
    QList<bool> _buttons;
    QList<int> _channelVector;
    std::array<SarvoChannelConfig, kChannelCount> _configs{};
    std::array<bool, kChannelCount> _togglePressed{};
    std::array<int, kChannelCount> _toggleValue{};
};

Q_DECLARE_METATYPE(SarvoChannelConfig)
