/*
 * Looks up the built-in ArduPilot metadata file for a vehicle name and a firmware version, and
 * checks the resource path that comes back. A row whose version has no file of its own expects a
 * neighbouring one, and an unknown vehicle expects none. A second test enriches small parameter
 * lists and looks at which keys were added.
 */
#include "AnalyzeView/LogViewer/LogViewerParamMetaData.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

// Which built-in ArduPilot metadata file describes a log's parameters.
class LogViewerParamMetaDataTest : public QObject
{
    Q_OBJECT

private slots:
    void metaDataFile_data();
    void metaDataFile();
    void nothingToDescribe();
};

void LogViewerParamMetaDataTest::metaDataFile_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("file");
    QTest::newRow("copter 4.5") << "Copter" << 4 << 5 << "Copter.4.5";
    QTest::newRow("copter 4.9 steps down") << "Copter" << 4 << 9 << "Copter.4.8";
    QTest::newRow("rover 4.3 has none") << "Rover" << 4 << 3 << "Rover.4.2";
    // The two 5.x rows land at opposite ends of the 4.x files: 5.0 gives 4.0, while 5.1 gives 4.8.
    // A change to the search order shows up here.
    QTest::newRow("copter 5.0 scans 4.x") << "Copter" << 5 << 0 << "Copter.4.0";
    QTest::newRow("copter 5.1") << "Copter" << 5 << 1 << "Copter.4.8";
    QTest::newRow("unknown version") << "Copter" << 9 << 99 << "Copter.4.8";
    QTest::newRow("sub 4.3") << "Sub" << 4 << 3 << "Sub.4.1";
    QTest::newRow("plane 3.8 searched as 9.8") << "Plane" << 9 << 8 << "Plane.4.8";
    QTest::newRow("no such vehicle") << "Boat" << 4 << 5 << "";
}

void LogViewerParamMetaDataTest::metaDataFile()
{
    QFETCH(QString, vehicle);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, file);
    const QString found = LogViewerParamMetaData::findAPMMetaDataFile(vehicle, major, minor);
    // An empty file column expects an empty result, so the path is put together only when a file
    // is named.
    QCOMPARE(found, file.isEmpty() ? QString() : ":/FirmwarePlugin/APM/APMParameterFactMetaData." + file + ".json");
}

void LogViewerParamMetaDataTest::nothingToDescribe()
{
    QVariantList empty;
    LogViewerParamMetaData::enrichForAPM(empty, "ArduCopter", 4, 5);
    QVERIFY(empty.isEmpty());
    QVariantList parameters{QVariantMap{{"name", "FRAME_CLASS"}, {"value", 1}}};
    LogViewerParamMetaData::enrichForAPM(parameters, "", 4, 5);
    // QVariantMap sorts its keys, and exactly these two show that an empty vehicle name added
    // nothing.
    QCOMPARE(parameters.first().toMap().keys(), QStringList({"name", "value"}));
    LogViewerParamMetaData::enrichForAPM(parameters, "ArduCopter", 4, 5);
    QVERIFY(parameters.first().toMap().value("enumStrings").toStringList().contains("Quad"));
}

OBK_REGISTER_TEST(LogViewerParamMetaDataTest);
#include "LogViewerParamMetaDataTest.moc"
