#pragma once

#include "SarvoHidLayout.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>

class OBKTimer;
namespace sdl3 { struct HidDevice; }

// One hand controller read as a raw HID device: opened through the SDL adapter, its report
// descriptor parsed into a layout, and polled every 5 ms without blocking; each report with
// inputs becomes `rawInputChanged` on the joystick's raw scale (-32768 .. 32767).
class SarvoHidInput : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 5;
    static constexpr int kReportsPerPoll = 64;
    static constexpr int kReadBufferSize = 4096;

    explicit SarvoHidInput(QObject *parent = nullptr);
    ~SarvoHidInput() override;

    // Finds the controller among the HID devices with these ids (by `path` when it names one,
    // else the only device with that serial), opens it, parses its descriptor and starts
    // polling. False with `errorText` set when any step fails; ids of 0 fail without a text.
    bool open(uint16_t vendorId, uint16_t productId, const QString &serial, const QByteArray &path);
    void close();
    void poll();

    bool isOpen() const { return _device != nullptr; }
    QString errorText() const { return _errorText; }
    int axisCount() const { return int(_layout.axes.size()); }
    int buttonCount() const { return int(_layout.buttons.size()); }

signals:
    void rawInputChanged(const QList<float> &axes, const QList<bool> &buttons);
    void readFailed();

private:
    bool _fail(const QString &text);

    OBKTimer *_pollTimer = nullptr;
    sdl3::HidDevice *_device = nullptr;
    SarvoHidLayout _layout;
    QString _errorText;
    bool _hidInitialized = false;
    QByteArray _buffer;
};
