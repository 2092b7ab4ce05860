#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtSerialPort/QSerialPortInfo>

#include <functional>

class QSerialPort;

// A serial port's description that also tells what board sits behind the port (an autopilot,
// a SiK radio, an OpenPilot board, an RTK GPS receiver), from the compiled-in board table
// ":/json/USBBoardInfo.json": USB vendor and product ids first, then patterns on the port's
// description and on its manufacturer.
class OBKSerialPortInfo : public QSerialPortInfo
{
public:
    enum BoardType_t {
        BoardPixhawk = 0,
        BoardSiKRadio,
        BoardOpenPilot,
        BoardRTKGPS,
        BoardUnknown,
    };

    // What classification and auto-connect read of a port, as plain values: filled from a
    // real port, or by a test (real ports cannot be faked, pseudo-terminals are never listed).
    struct PortData
    {
        QString portName;
        QString systemLocation;
        QString description;
        QString manufacturer;
        QString serialNumber;
        quint16 vendorId = 0;
        quint16 productId = 0;
        bool hasVendorId = false;
        bool hasProductId = false;
    };
    using PortDataSource = std::function<QList<PortData>()>;

    OBKSerialPortInfo();
    explicit OBKSerialPortInfo(const QSerialPort &port);
    explicit OBKSerialPortInfo(const QSerialPortInfo &info);
    ~OBKSerialPortInfo();

    static QList<OBKSerialPortInfo> availablePorts();

    bool getBoardInfo(BoardType_t &type, QString &name) const;
    // A Pixhawk-class board that enumerates in its bootloader has "BL" in its description.
    bool isBootloader() const;
    bool isFlashableBoard() const;
    PortData portData() const;

    // The same classification of a port described by its values.
    static bool boardInfoForPort(const PortData &port, BoardType_t &type, QString &name);
    static bool isBootloaderPort(const PortData &port);
    static QString boardTypeName(BoardType_t type);

    // The ports present now. The source is the system's port list unless a test replaced it
    // (an empty source restores the system's list); safe to read from any thread.
    static QList<PortData> availablePortData();
    static void setPortDataSource(PortDataSource source);

private:
    // Loads the board table once; every later call returns the first call's result.
    static bool _loadJsonData();
};

Q_DECLARE_METATYPE(OBKSerialPortInfo)
