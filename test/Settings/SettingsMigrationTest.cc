/*
 * Simulates start-ups on INI files with outdated content and checks what is left in the file and
 * what the facts report. The bulk is table-driven: a row's keys are written, the manager is
 * restarted, and the file and one fact are compared with the row. Two further tests cover an empty
 * file and the messages shown for retired custom actions. The tests start the manager themselves,
 * since the keys must be in the file before that happens.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/SettingsTestHelpers.h"
#include "Utilities/OBKAppMessages.h"

#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Keys of older versions are moved to their current names when the groups are
// built at start-up, before any of their facts exists: old key in, new key out,
// value kept, and the fact starts with the moved value.
class SettingsMigrationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void oldKeysMoved_data();
    void oldKeysMoved();
    void freshFileGainsNoLegacyKeys();
    void retiredCustomActionsAreTold();
};

void SettingsMigrationTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
}

// Only empties the file. A restart here would be too early, because the migration runs at the
// start and the old keys are written later, by the test itself.
void SettingsMigrationTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
}

void SettingsMigrationTest::oldKeysMoved_data()
{
    // Keys are settings paths ("Section/key", root keys without a section).
    QTest::addColumn<QVariantMap>("before");
    // Keys that must exist after the start, with their values. Other keys in the file are not
    // reported, so what must have vanished is listed in "gone".
    QTest::addColumn<QVariantMap>("after");
    QTest::addColumn<QStringList>("gone");
    // Property names, of the group on the manager and of the fact on the group. They let one test
    // body reach any setting in the table.
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("fact");
    QTest::addColumn<QVariant>("factValue");

    // The old key wins here: port 14560 from the old section replaces the 14999 already stored in
    // the new one.
    QTest::newRow("link manager section to AutoConnect")
        << QVariantMap{{"LinkManager/autoConnectUDP", false}, {"LinkManager/udpListenPort", 14560},
                       {"AutoConnect/udpListenPort", 14999}}
        << QVariantMap{{"AutoConnect/autoConnectUDP", false}, {"AutoConnect/udpListenPort", 14560}}
        << QStringList{"LinkManager/autoConnectUDP", "LinkManager/udpListenPort"} << QByteArray("autoConnectSettings")
        << QByteArray("autoConnectUDP") << QVariant(false);
    QTest::newRow("heartbeat switch renamed")
        << QVariantMap{{"gcsHeartbeatEnabled", false}} << QVariantMap{{"sendGCSHeartbeat", false}}
        << QStringList{"gcsHeartbeatEnabled"} << QByteArray("mavlinkSettings") << QByteArray("sendGCSHeartbeat")
        << QVariant(false);
    // The opposite rule to the link manager row: a current key that exists is left alone, and the
    // old key then stays in the file as well, which is why "gone" is empty.
    QTest::newRow("current heartbeat key wins")
        << QVariantMap{{"gcsHeartbeatEnabled", false}, {"sendGCSHeartbeat", true}}
        << QVariantMap{{"sendGCSHeartbeat", true}, {"gcsHeartbeatEnabled", false}} << QStringList{}
        << QByteArray("mavlinkSettings") << QByteArray("sendGCSHeartbeat") << QVariant(true);
    QTest::newRow("system id from the protocol section")
        << QVariantMap{{"OBK_MAVLINK_PROTOCOL/GCS_SYSTEM_ID", 200}} << QVariantMap{{"gcsMavlinkSystemID", 200}}
        << QStringList{"OBK_MAVLINK_PROTOCOL/GCS_SYSTEM_ID"} << QByteArray("mavlinkSettings")
        << QByteArray("gcsMavlinkSystemID") << QVariant(200u);
    QTest::newRow("gimbal control type")
        << QVariantMap{{"GimbalController/ControlType", true}} << QVariantMap{{"GimbalController/clickAndDrag", true}}
        << QStringList{"GimbalController/ControlType"} << QByteArray("gimbalControllerSettings")
        << QByteArray("clickAndDrag") << QVariant(true);
    // The two keys differ only in the case of one letter. As in the link manager row, the old
    // value 60 replaces the current 70.
    QTest::newRow("old gimbal key overwrites the current one")
        << QVariantMap{{"GimbalController/CameraVFov", 60}, {"GimbalController/cameraVFov", 70}}
        << QVariantMap{{"GimbalController/cameraVFov", 60}} << QStringList{"GimbalController/CameraVFov"}
        << QByteArray("gimbalControllerSettings") << QByteArray("cameraVFov") << QVariant(60u);
    // Both the section and the name change: a root key moves into "Maps".
    QTest::newRow("map disk cache from the root")
        << QVariantMap{{"MaxDiskCache", 4096}} << QVariantMap{{"Maps/maxCacheDiskSize", 4096}}
        << QStringList{"MaxDiskCache"} << QByteArray("mapsSettings") << QByteArray("maxCacheDiskSize")
        << QVariant(4096u);
    QTest::newRow("map memory cache from the root")
        << QVariantMap{{"MaxMemoryCache", 256}} << QVariantMap{{"Maps/maxCacheMemorySize", 256}}
        << QStringList{"MaxMemoryCache"} << QByteArray("mapsSettings") << QByteArray("maxCacheMemorySize")
        << QVariant(256u);
    // The new switch has the opposite meaning, so the value is inverted: zero copy false becomes
    // force CPU true.
    QTest::newRow("GPU zero copy off becomes the CPU path")
        << QVariantMap{{"Video/gpuZeroCopyEnabled", false}} << QVariantMap{{"Video/forceCpuVideoPath", true}}
        << QStringList{"Video/gpuZeroCopyEnabled"} << QByteArray("videoSettings") << QByteArray("forceCpuVideoPath")
        << QVariant(true);
    // Nothing has to be carried over in this direction. The old key is removed, and the fact
    // reports false.
    QTest::newRow("GPU zero copy on keeps the GPU path")
        << QVariantMap{{"Video/gpuZeroCopyEnabled", true}} << QVariantMap{} << QStringList{"Video/gpuZeroCopyEnabled"}
        << QByteArray("videoSettings") << QByteArray("forceCpuVideoPath") << QVariant(false);
    // Inverting the old false would give true, but the current key is already set and keeps its
    // false. The old key is removed all the same, unlike in the heartbeat row.
    QTest::newRow("CPU path already set")
        << QVariantMap{{"Video/gpuZeroCopyEnabled", false}, {"Video/forceCpuVideoPath", false}}
        << QVariantMap{{"Video/forceCpuVideoPath", false}} << QStringList{"Video/gpuZeroCopyEnabled"}
        << QByteArray("videoSettings") << QByteArray("forceCpuVideoPath") << QVariant(false);
    // The old valid flag marks the id as an EU one. The part from the hyphen on is cut off, so
    // "-xyz" is not kept in the file, and the flags are removed too.
    QTest::newRow("EU operator id keeps its public part")
        << QVariantMap{{"RemoteID/operatorID", "FIN87astrdge12k8-xyz"}, {"RemoteID/operatorIDValid", true}}
        << QVariantMap{{"RemoteID/operatorIDEU", "FIN87astrdge12k8"}}
        << QStringList{"RemoteID/operatorID", "RemoteID/operatorIDValid", "RemoteID/operatorIDEUValid"}
        << QByteArray("remoteIDSettings") << QByteArray("operatorIDEU") << QVariant("FIN87astrdge12k8");
    QTest::newRow("operator id without flags is an FAA id")
        << QVariantMap{{"RemoteID/operatorID", "FA3XYZ1234"}} << QVariantMap{{"RemoteID/operatorIDFAA", "FA3XYZ1234"}}
        << QStringList{"RemoteID/operatorID"} << QByteArray("remoteIDSettings") << QByteArray("operatorIDFAA")
        << QVariant("FA3XYZ1234");
    // Both flags are present and disagree. The old one alone would make this an EU id; the false
    // in the EU flag sends it to the FAA key.
    QTest::newRow("EU flag wins over the old flag")
        << QVariantMap{{"RemoteID/operatorID", "FA3XYZ1234"}, {"RemoteID/operatorIDValid", true},
                       {"RemoteID/operatorIDEUValid", false}}
        << QVariantMap{{"RemoteID/operatorIDFAA", "FA3XYZ1234"}}
        << QStringList{"RemoteID/operatorID", "RemoteID/operatorIDValid", "RemoteID/operatorIDEUValid"}
        << QByteArray("remoteIDSettings") << QByteArray("operatorIDFAA") << QVariant("FA3XYZ1234");
    // These keys have no successor: they are removed, and the actions file setting of the other
    // group does not take over "actions.json".
    QTest::newRow("old Fly View custom actions removed")
        << QVariantMap{{"FlyView/customActionsDefinitions", "actions.json"}, {"FlyView/enableCustomActions", true}}
        << QVariantMap{} << QStringList{"FlyView/customActionsDefinitions", "FlyView/enableCustomActions"}
        << QByteArray("mavlinkActionsSettings") << QByteArray("flyViewActionsFile") << QVariant(QString());
}

void SettingsMigrationTest::oldKeysMoved()
{
    QFETCH(QVariantMap, before);
    QFETCH(QVariantMap, after);
    QFETCH(QStringList, gone);
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, fact);
    QFETCH(QVariant, factValue);

    {
        // The block ends this object's life before the restart, so the prepared keys are handed
        // over completely before the manager reads them.
        QSettings settings;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            settings.setValue(it.key(), it.value());
        }
    }
    SettingsTestHelpers::restartSettingsManager();

    QSettings settings;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QVERIFY2(settings.contains(it.key()), qPrintable(it.key()));
        // Compared as text, because an INI file stores text: a false read back from it may be the
        // string "false", which would not match by type.
        QCOMPARE(settings.value(it.key()).toString(), it.value().toString());
    }
    for (const QString &key : gone) {
        QVERIFY2(!settings.contains(key), qPrintable(key));
    }
    // Checked for every row: the old section must be empty after a migration and must not appear
    // when there was none.
    QVERIFY(!settings.childGroups().contains(QStringLiteral("LinkManager")));

    // A wrong name in the table gives a null pointer here or for the fact below, and the checks
    // stop the row before it is used.
    QObject *settingsGroup = SettingsManager::instance()->property(group.constData()).value<QObject *>();
    QVERIFY(settingsGroup);
    const Fact *value = settingsGroup->property(fact.constData()).value<Fact *>();
    QVERIFY(value);
    QCOMPARE(value->rawValue(), factValue);
}

// Moving keys must not create any: with no old key in the file, the targets of the moves stay
// absent and are not filled with defaults.
void SettingsMigrationTest::freshFileGainsNoLegacyKeys()
{
    SettingsTestHelpers::restartSettingsManager();
    QSettings settings;
    for (const QString &key : {QStringLiteral("sendGCSHeartbeat"), QStringLiteral("gcsMavlinkSystemID"),
                               QStringLiteral("Maps/maxCacheDiskSize"), QStringLiteral("Video/forceCpuVideoPath"),
                               QStringLiteral("GimbalController/clickAndDrag")}) {
        QVERIFY2(!settings.contains(key), qPrintable(key));
    }
    // QSettings lists a group only if it contains keys, so this covers the whole section and not
    // just the key named above.
    QVERIFY(!settings.childGroups().contains(QStringLiteral("GimbalController")));
    QVERIFY(!settings.childGroups().contains(QStringLiteral("AutoConnect")));
}

// The old fly-view keys are told about once (they are gone afterwards); the old joystick file at
// every start until the operator deletes it.
void SettingsMigrationTest::retiredCustomActionsAreTold()
{
    QStringList shown;
    // Collects the messages in place of showing them. The former presenter is returned and kept so
    // that it can be put back.
    const OBKAppMessages::Presenter previous = OBKAppMessages::setPresenter(
        [&shown](OBKAppMessages::Kind, const QString &message, const QString &) { shown.append(message); });
    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const QString oldDir = QDir::currentPath();
    // The joystick file is looked for in the working directory. An empty one keeps files from
    // elsewhere out of the result.
    QVERIFY(QDir::setCurrent(workDir.path()));

    QSettings().setValue(QStringLiteral("FlyView/customActionsDefinitions"), QStringLiteral("actions.json"));
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(shown, QStringList{QStringLiteral("Support for Fly View custom actions has changed. The location of the "
                                               "files has changed. You will need to setup up your settings again from "
                                               "Fly View Settings.")});
    shown.clear();
    // The first start removed the key, so the second has nothing left to report.
    SettingsTestHelpers::restartSettingsManager();
    QVERIFY(shown.isEmpty());

    QFile oldFile(QStringLiteral("JoystickMavCommands.json"));
    // The file stays empty: its presence is enough for the warning, whatever it contains.
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.close();
    const QString joystickText = QStringLiteral(
        "Support for Joystick custom actions has changed. The format and location of the files has changed. New "
        "setting is available from Fly View Settings. File format is documented in user guide. Delete the "
        "JoystickMavCommands.json file to disable this warning");
    // Two starts give two messages, so the program does not remember having warned before.
    SettingsTestHelpers::restartSettingsManager();
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(shown, QStringList({joystickText, joystickText}));

    // Leaves the temporary directory before it is deleted at the end of the function.
    QVERIFY(QDir::setCurrent(oldDir));
    // The collecting presenter refers to the local list, so it must be replaced before that list
    // is destroyed.
    OBKAppMessages::setPresenter(previous);
}

OBK_REGISTER_TEST(SettingsMigrationTest);
#include "SettingsMigrationTest.moc"
