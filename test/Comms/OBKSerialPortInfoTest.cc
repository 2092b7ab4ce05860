/*
 * Passes made-up port values through the board classification and checks the return flag, board
 * type, board name and bootloader answer. Each row of the data table becomes one run of classify,
 * which builds a PortData from the row and hands the same port to both static functions. A
 * separate case puts the same questions to a default-constructed port object through its member
 * functions. The cases share no state, so their order does not matter.
 */
#include "Comms/OBKSerialPortInfo.h"
#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// Qt Test stores table cells as QVariant values, so the enum needs a registered metatype before it
// can be a column and be fetched with QFETCH.
Q_DECLARE_METATYPE(OBKSerialPortInfo::BoardType_t)

// Board classification over port descriptions: real USB boards cannot be faked, so the cases
// go through the same classification the real ports get, given the port's values.
class OBKSerialPortInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void nullPortIsNotClassified();
};

void OBKSerialPortInfoTest::classify_data()
{
    QTest::addColumn<int>("vendorId");   // -1: the port has no USB ids
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    // The expected return value. Where it is false the name is not compared, so the empty names in
    // those rows assert nothing.
    QTest::addColumn<bool>("classified");
    QTest::addColumn<OBKSerialPortInfo::BoardType_t>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bootloader");

    using B = OBKSerialPortInfo;
    // First row wins: the later 9900/22 row ("Crazyflie 2") is never reached.
    QTest::newRow("9900/22") << 9900 << 22 << "" << "" << true << B::BoardPixhawk << "PX4 FMU V2" << false;
    QTest::newRow("9900/50") << 9900 << 50 << "" << "" << true << B::BoardPixhawk << "PX4 FMU V5" << false;
    // Together with the next row this pins the order of the lookup: 12642/75 has a name of its
    // own, while 12642/999 gets the vendor's general one.
    QTest::newRow("12642/75") << 12642 << 75 << "" << "" << true << B::BoardPixhawk << "PX4 DurandalV1" << false;
    // Product 0 catches the vendor's other products.
    QTest::newRow("12642/999") << 12642 << 999 << "" << "" << true << B::BoardPixhawk << "Holybro" << false;
    QTest::newRow("11694/any") << 11694 << 4242 << "" << "" << true << B::BoardPixhawk << "CubePilot" << false;
    QTest::newRow("SiK 3DR") << 1027 << 24597 << "" << "" << true << B::BoardSiKRadio << "SiK Radio" << false;
    QTest::newRow("DroneBridge") << 12346 << 4097 << "" << "" << true << B::BoardSiKRadio << "DroneBridge Radio" << false;
    QTest::newRow("u-blox F9P") << 5446 << 425 << "" << "" << true << B::BoardRTKGPS << "U-blox RTK GPS" << false;
    QTest::newRow("Septentrio") << 5418 << 34240 << "" << "" << true << B::BoardRTKGPS << "Septentrio RTK GPS" << false;
    QTest::newRow("CC3D") << 8352 << 16733 << "" << "" << true << B::BoardOpenPilot << "OpenPilot CC3D" << false;
    QTest::newRow("last row") << 5840 << 5418 << "" << "" << true << B::BoardPixhawk << "CORVON V5" << false;
    // Ids take precedence over the description, which says bootloader here.
    QTest::newRow("ids and BL description") << 9900 << 17 << "PX4 BL FMU v2.x" << "" << true << B::BoardPixhawk
                                            << "PX4 FMU V2" << true;
    // Ids are present but match no row, and there are no texts to fall back on, so the type has to
    // end as BoardUnknown.
    QTest::newRow("unknown ids") << 1234 << 5678 << "" << "" << false << B::BoardUnknown << "" << false;

    // No table row: the description patterns, then the manufacturer patterns.
    QTest::newRow("BL v5 description") << -1 << -1 << "PX4 BL FMU v5.x" << "" << true << B::BoardPixhawk << "Pixhawk"
                                       << true;
    QTest::newRow("a dot matches any character") << -1 << -1 << "PX4 BL FMU v5_x" << "" << true << B::BoardPixhawk
                                                 << "Pixhawk" << true;
    // The same board type as the bootloader descriptions above, but without "BL" in the text the
    // bootloader answer turns to false.
    QTest::newRow("FMU v6X description") << -1 << -1 << "PX4 FMU v6X.x" << "" << true << B::BoardPixhawk << "Pixhawk"
                                         << false;
    QTest::newRow("description ignores case") << -1 << -1 << "px4 fmu v2.x" << "" << true << B::BoardPixhawk
                                              << "Pixhawk" << false;
    QTest::newRow("FT231X whole") << -1 << -1 << "FT231X USB UART" << "" << true << B::BoardSiKRadio << "SiK Radio"
                                  << false;
    // The broad pattern is for another platform only.
    QTest::newRow("other USB UART") << -1 << -1 << "CP2102 USB UART" << "" << false << B::BoardUnknown << "" << false;
    // "Something" fits no description pattern, so the result comes from the manufacturer alone.
    QTest::newRow("manufacturer exact") << -1 << -1 << "Something" << "Holybro" << true << B::BoardPixhawk << "Pixhawk"
                                        << false;
    QTest::newRow("manufacturer any case") << -1 << -1 << "" << "HOLYBRO" << true << B::BoardPixhawk << "Pixhawk" << false;
    // The manufacturer has to match as a whole, although its case is ignored: "HOLYBRO" is found,
    // "Holybro Inc" is not.
    QTest::newRow("manufacturer with more text") << -1 << -1 << "" << "Holybro Inc" << false << B::BoardUnknown << ""
                                                 << false;
    QTest::newRow("nothing known") << -1 << -1 << "USB Serial" << "FTDI" << false << B::BoardUnknown << "" << false;
}

void OBKSerialPortInfoTest::classify()
{
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(bool, classified);
    QFETCH(OBKSerialPortInfo::BoardType_t, type);
    QFETCH(QString, name);
    QFETCH(bool, bootloader);

    OBKSerialPortInfo::PortData port;
    // A -1 in the table becomes a false flag and an id of 0. Cast directly, -1 would turn into
    // 65535 and look like a real id.
    port.hasVendorId = vendorId >= 0;
    port.hasProductId = productId >= 0;
    port.vendorId = static_cast<quint16>(qMax(vendorId, 0));
    port.productId = static_cast<quint16>(qMax(productId, 0));
    port.description = description;
    port.manufacturer = manufacturer;

    // Preset to a real board, so the rows that expect BoardUnknown pass only if the call writes
    // the type even when it returns false.
    OBKSerialPortInfo::BoardType_t foundType = OBKSerialPortInfo::BoardPixhawk;
    QString foundName;
    QCOMPARE(OBKSerialPortInfo::boardInfoForPort(port, foundType, foundName), classified);
    QCOMPARE(foundType, type);
    if (classified) {
        QCOMPARE(foundName, name);
    }
    QCOMPARE(OBKSerialPortInfo::isBootloaderPort(port), bootloader);
}

void OBKSerialPortInfoTest::nullPortIsNotClassified()
{
    const OBKSerialPortInfo info;
    // Preset to a real board for the same reason as in classify: the failing call must reset it to
    // BoardUnknown.
    OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardPixhawk;
    QString name;
    QVERIFY(!info.getBoardInfo(type, name));
    QCOMPARE(type, OBKSerialPortInfo::BoardUnknown);
    QVERIFY(!info.isBootloader());
    QVERIFY(!info.isFlashableBoard());
}

OBK_REGISTER_TEST(OBKSerialPortInfoTest);
#include "OBKSerialPortInfoTest.moc"
