/*
 * Feeds stored pairs of battery thresholds through the setters and through direct fact writes and
 * checks the pair that comes out. _start() writes the pair to a cleared settings file and restarts
 * the settings manager, so the group begins with those values. It takes the place of an init()
 * slot, so each test has to call it before touching the group.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/BatteryIndicatorSettings.h"
#include "Settings/SettingsTestHelpers.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// The two battery thresholds stay ordered inside 16 <= threshold2 < threshold1 <= 99,
// also when the settings file holds values outside that band.
class BatteryIndicatorSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thresholdRules_data();
    void thresholdRules();
    void directFactWriteIsCorrected();

private:
    static void _start(int threshold1, int threshold2);
    static BatteryIndicatorSettings *_settings() { return SettingsManager::instance()->batteryIndicatorSettings(); }
};

void BatteryIndicatorSettingsTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
}

void BatteryIndicatorSettingsTest::_start(int threshold1, int threshold2)
{
    SettingsTestHelpers::clearSettingsFile();
    QSettings settings;
    settings.setValue(QStringLiteral("BatteryIndicator/threshold1"), threshold1);
    settings.setValue(QStringLiteral("BatteryIndicator/threshold2"), threshold2);
    // The pair has to be in the file before the restart, because the new group takes its values
    // from there.
    settings.sync();
    SettingsTestHelpers::restartSettingsManager();
}

void BatteryIndicatorSettingsTest::thresholdRules_data()
{
    QTest::addColumn<int>("storedThreshold1");
    QTest::addColumn<int>("storedThreshold2");
    // 1 calls setThreshold1(), any other number setThreshold2(). The last two columns are the pair
    // expected afterwards.
    QTest::addColumn<int>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("threshold1");
    QTest::addColumn<int>("threshold2");

    QTest::newRow("defaults accepted") << 80 << 60 << 1 << 80 << 80 << 60;
    QTest::newRow("threshold2 below threshold1") << 80 << 60 << 2 << 70 << 80 << 70;
    // The threshold being set gives way and its partner stays: 85 against a threshold1 of 80
    // becomes 80 - 1 = 79.
    QTest::newRow("threshold2 above threshold1") << 80 << 60 << 2 << 85 << 80 << 79;
    QTest::newRow("threshold2 too low") << 80 << 60 << 2 << 5 << 80 << 16;
    QTest::newRow("threshold2 at 15, the last refused") << 80 << 60 << 2 << 15 << 80 << 16;
    QTest::newRow("threshold1 equal to threshold2") << 80 << 60 << 1 << 60 << 61 << 60;
    // 10 lies below the band, and lifting it to the lower limit still leaves it under threshold2,
    // so it ends at 60 + 1 = 61.
    QTest::newRow("threshold1 too low, then above threshold2") << 80 << 60 << 1 << 10 << 61 << 60;
    QTest::newRow("threshold1 too high") << 80 << 60 << 1 << 150 << 99 << 60;
    QTest::newRow("both at the top") << 99 << 60 << 2 << 99 << 99 << 98;
    // Hand-edited partners outside their band: the setters must settle, not chase each other.
    QTest::newRow("stored threshold2 of 150") << 80 << 150 << 1 << 80 << 99 << 150;
    // There is no room above 99, so threshold1 stays there, equal to its partner, and does not go
    // on to 100.
    QTest::newRow("stored threshold2 of 99") << 80 << 99 << 1 << 99 << 99 << 99;
    QTest::newRow("stored threshold1 of 5") << 5 << 60 << 2 << 60 << 5 << 16;
    // The same at the lower end: threshold2 stops at 16, although only 15 would be below
    // threshold1.
    QTest::newRow("stored threshold1 of 16") << 16 << 60 << 2 << 50 << 16 << 16;
}

void BatteryIndicatorSettingsTest::thresholdRules()
{
    QFETCH(int, storedThreshold1);
    QFETCH(int, storedThreshold2);
    QFETCH(int, setter);
    QFETCH(int, value);
    QFETCH(int, threshold1);
    QFETCH(int, threshold2);

    _start(storedThreshold1, storedThreshold2);
    BatteryIndicatorSettings *settings = _settings();
    if (setter == 1) {
        settings->setThreshold1(value);
    } else {
        settings->setThreshold2(value);
    }
    QCOMPARE(settings->threshold1()->rawValue().toInt(), threshold1);
    QCOMPARE(settings->threshold2()->rawValue().toInt(), threshold2);
}

void BatteryIndicatorSettingsTest::directFactWriteIsCorrected()
{
    _start(80, 60);
    BatteryIndicatorSettings *settings = _settings();
    // The limits hold for the fact itself, so a write that goes round the setter is corrected as
    // well.
    settings->threshold1()->setRawValue(100);
    QCOMPARE(settings->threshold1()->rawValue().toInt(), 99);
    // Measured against the 99 that threshold1 now holds, not the 80 from _start(), so the order of
    // the two writes matters: 99 becomes 99 - 1 = 98.
    settings->threshold2()->setRawValue(99);
    QCOMPARE(settings->threshold2()->rawValue().toInt(), 98);
    QCOMPARE(QSettings().value(QStringLiteral("BatteryIndicator/threshold2")).toInt(), 98);
}

OBK_REGISTER_TEST(BatteryIndicatorSettingsTest);
#include "BatteryIndicatorSettingsTest.moc"
