#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <array>

// One decoded input of a hand controller's HID report.
struct SarvoHidField
{
    enum Kind { Axis, Button, Hat };

    Kind kind = Axis;
    int index = 0;
    int reportId = 0;
    int bitOffset = 0;
    int bitSize = 0;
    qint64 logicalMin = 0;
    qint64 logicalMax = 0;
};

// Which bits of which report are which axis, button or hat, and the current values.
struct SarvoHidLayout
{
    static constexpr int kMaxInputs = 512;
    static constexpr int kMaxReportBits = 32768;

    QList<SarvoHidField> fields;
    QList<float> axes;
    QList<bool> buttons;
    std::array<int, 256> reportBits{};
    bool usesReportIds = false;
};

// Fills `layout` from a HID report descriptor (short items only); false, with an empty layout,
// when the descriptor breaks a rule or a bound, or describes no controller input. Every count
// and size taken from the device is bounded before it is used.
bool parseHidReportDescriptor(SarvoHidLayout &layout, const QByteArray &descriptor);

// Applies one input report (with its id byte first when the layout uses ids) to the layout's
// axes (-32768 .. 32767) and buttons; false when the report carries none of its fields.
bool decodeHidReport(SarvoHidLayout &layout, const QByteArray &report);
