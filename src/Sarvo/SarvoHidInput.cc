/*
 * Feeds HID reports from a timer into signals. open() picks one device, fills _layout from its
 * descriptor and starts the timer; poll() then drains the waiting reports through decodeHidReport,
 * which updates the values kept in _layout. close() undoes open() from whatever stage it reached,
 * so failed opens and read errors both go through it.
 */
#include "SarvoHidInput.h"

#include "SarvoOperationLog.h"

#include "Joystick/SDLCompat.h"
#include "Utilities/Time/OBKTimer.h"

SarvoHidInput::SarvoHidInput(QObject *parent)
    : QObject(parent)
    , _pollTimer(new OBKTimer(this))
    , _buffer(kReadBufferSize, '\0')
{
    _pollTimer->setInterval(kPollIntervalMs);
    (void)connect(_pollTimer, &OBKTimer::timeout, this, &SarvoHidInput::poll);
}

SarvoHidInput::~SarvoHidInput()
{
    close();
}

// Releases what open() has acquired so far; the fixed false lets open() return the call directly.
bool SarvoHidInput::_fail(const QString &text)
{
    close();
    _errorText = text;
    return false;
}

bool SarvoHidInput::open(uint16_t vendorId, uint16_t productId, const QString &serial, const QByteArray &path)
{
    close();
    _errorText.clear();
    if (vendorId == 0 || productId == 0) {
        return false;
    }
    if (!sdl3::hid_init()) {
        return _fail(tr("Could not initialize HID input."));
    }
    // Set right after a successful init, so that close() balances it with one hid_exit() whichever
    // later step fails.
    _hidInitialized = true;

    QByteArray exact;
    QList<QByteArray> candidates;
    for (const sdl3::HidDeviceInfo &device : sdl3::hid_enumerate(vendorId, productId)) {
        // On page 1, usages 4, 5 and 8 are joystick, gamepad and multi-axis controller. Page 0
        // passes too, since the parser later demands a controller collection anyway.
        const bool controllerUsage = device.usagePage == 0
            || (device.usagePage == 1 && (device.usage == 4 || device.usage == 5 || device.usage == 8));
        if (device.path.isEmpty() || !controllerUsage) {
            continue;
        }
        if (!path.isEmpty() && QString::fromUtf8(path).compare(QString::fromUtf8(device.path), Qt::CaseInsensitive) == 0) {
            exact = device.path;
        }
        if (serial.isEmpty() || device.serialNumber == serial) {
            candidates.append(device.path);
        }
    }
    // A path match wins even if the serial differs. Otherwise two matching devices count as
    // ambiguous, and neither is opened.
    QByteArray chosen = exact;
    if (chosen.isEmpty() && candidates.size() == 1) {
        chosen = candidates.first();
    }
    if (chosen.isEmpty()) {
        return _fail(candidates.isEmpty() ? tr("The selected controller is not available through HID.")
                                          : tr("Cannot identify the selected HID controller uniquely."));
    }
    _device = sdl3::hid_open_path(chosen);
    if (!_device) {
        return _fail(tr("Could not open the selected HID controller."));
    }
    const QByteArray descriptor = sdl3::hid_get_report_descriptor(_device);
    if (descriptor.isEmpty() || !parseHidReportDescriptor(_layout, descriptor)) {
        return _fail(tr("The controller's HID report descriptor is not supported."));
    }
    _pollTimer->start();
    return true;
}

void SarvoHidInput::close()
{
    _pollTimer->stop();
    if (_device) {
        sdl3::hid_close(_device);
        _device = nullptr;
    }
    if (_hidInitialized) {
        sdl3::hid_exit();
        _hidInitialized = false;
    }
    _layout = SarvoHidLayout();
}

void SarvoHidInput::poll()
{
    auto *data = reinterpret_cast<uint8_t *>(_buffer.data());
    for (int i = 0; i < kReportsPerPoll && _device; ++i) {
        const int read = sdl3::hid_read_timeout(_device, data, size_t(_buffer.size()), 0);
        if (read < 0) {
            _errorText = tr("HID controller disconnected or input failed.");
            logSarvoOperation(QStringLiteral("hid.read"), false, 0, QStringLiteral("input_failed"));
            // Closing before the signal lets a receiver call open() at once; the return then keeps
            // this loop off the new device.
            close();
            emit readFailed();
            return;
        }
        if (read == 0) {
            return;
        }
        // fromRawData copies nothing, so the view is good only until the next read overwrites
        // _buffer.
        if (decodeHidReport(_layout, QByteArray::fromRawData(_buffer.constData(), qMin(read, int(_buffer.size()))))) {
            // A receiver may close the device (a new controller): the copies stay valid.
            emit rawInputChanged(_layout.axes, _layout.buttons);
        }
    }
}
