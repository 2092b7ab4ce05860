/*
 * Runs three table-driven checks that need no vehicle: the parameter files built in as resources
 * are read line by line, single texts are converted by type number, and names are traced back
 * through a table of renames. Each test slot takes its rows from the slot of the same name ending
 * in _data, which Qt Test calls first. Conversion and renaming are called on ParameterManager
 * without an instance, so the rows share no state.
 */
#include "common/OBKTestMain.h"

#include "Vehicle/ParameterManager.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

// The offline-editing parameter sets built into the program, the conversion of their values,
// and the lookup of renamed parameters by firmware version.
class ParameterOfflineTest : public QObject
{
    Q_OBJECT

private slots:
    void builtInSets_data();
    void builtInSets();
    void fileValue_data();
    void fileValue();
    void remap_data();
    void remap();
};

void ParameterOfflineTest::builtInSets_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("knownName");

    QTest::newRow("copter") << ":/FirmwarePlugin/APM/Copter.OfflineEditing.params" << "ACRO_BAL_PITCH";
    QTest::newRow("plane") << ":/FirmwarePlugin/APM/Plane.OfflineEditing.params" << "ARSPD_TYPE";
    QTest::newRow("rover") << ":/FirmwarePlugin/APM/Rover.OfflineEditing.params" << "CRUISE_SPEED";
    QTest::newRow("sub") << ":/FirmwarePlugin/APM/Sub.OfflineEditing.params" << "SURFACE_DEPTH";
}

void ParameterOfflineTest::builtInSets()
{
    QFETCH(QString, resource);
    QFETCH(QString, knownName);

    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    bool versionHeader = false;
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Header lines may stand anywhere in the file; it is enough that one of them carries the
        // version.
        if (line.startsWith('#')) {
            versionHeader = versionHeader || line.startsWith("# Version:");
            continue;
        }
        const QStringList fields = line.split('\t');
        // A blank line would split into one empty field and fail here, so the files may hold
        // nothing but header lines and rows of five columns.
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields.at(1), QStringLiteral("1"));
        QVERIFY2(!fields.at(2).startsWith("SIM_"), qPrintable(fields.at(2)));
        names.append(fields.at(2));
        ++rows;
    }
    QVERIFY(versionHeader);
    // Without a lower bound, a file cut short after a few well-formed rows would still pass the
    // loop.
    QVERIFY2(rows > 800, qPrintable(QString::number(rows)));
    QVERIFY(names.contains(knownName));
}

void ParameterOfflineTest::fileValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QVariant>("expected");

    // 255 does not fit a signed byte: its low byte 0xFF read as signed is -1, the same result as
    // the next row's.
    QTest::newRow("int8 255 wraps to -1") << "255" << 2u << QVariant(-1);
    QTest::newRow("int8 -1") << "-1" << 2u << QVariant(-1);
    QTest::newRow("int8 127") << "127" << 2u << QVariant(127);
    // 256 is 0x100, so the low byte left over is 0.
    QTest::newRow("uint8 256 keeps the low byte") << "256" << 1u << QVariant(0);
    QTest::newRow("int16 -2") << "-2" << 4u << QVariant(-2);
    // Above 2147483647, the largest signed 32-bit value, so a conversion through a signed int
    // would fail here.
    QTest::newRow("uint32") << "4000000000" << 5u << QVariant(4000000000u);
    QTest::newRow("real32") << "0.200000002980232239" << 9u << QVariant(0.2f);
    QTest::newRow("unknown type as int32") << "12" << 42u << QVariant(12);
}

void ParameterOfflineTest::fileValue()
{
    QFETCH(QString, text);
    QFETCH(uint, type);
    QFETCH(QVariant, expected);

    QCOMPARE(ParameterManager::offlineFileValue(text, type), expected);
}

void ParameterOfflineTest::remap_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("expected");

    QTest::newRow("newest minor") << "Z" << 4 << 7 << "Z";
    QTest::newRow("newer than the table") << "Z" << 4 << 9 << "Z";
    // 4.6 lies before the rename of 4.7 but after that of 4.5, so only Z to Y is undone.
    QTest::newRow("one rename back") << "Z" << 4 << 6 << "Y";
    // 4.4 lies before both renames, so the steps chain from the newest back: Z to Y, then Y to X.
    QTest::newRow("both renames back") << "Z" << 4 << 4 << "X";
    QTest::newRow("no remapping asked") << "noremap.Z" << 4 << 4 << "Z";
    QTest::newRow("version not known") << "Z" << -1 << -1 << "Z";
    QTest::newRow("no table for the major") << "Z" << 3 << 0 << "Z";
    QTest::newRow("a name never renamed") << "W" << 4 << 4 << "W";
}

void ParameterOfflineTest::remap()
{
    QFETCH(QString, name);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, expected);

    // X became Y in 4.5, Y became Z in 4.7.
    const QMap<int, QMap<int, QMap<QString, QString>>> renames{{4, {{5, {{"Y", "X"}}}, {7, {{"Z", "Y"}}}}}};
    // The last argument is the newest minor version in the table for that major, 7 for major 4,
    // and -1 where the table has no such major.
    QCOMPARE(ParameterManager::remapParamName(name, major, minor, renames, major == 4 ? 7 : -1), expected);
}

OBK_REGISTER_TEST(ParameterOfflineTest);
#include "ParameterOfflineTest.moc"
