/*
 * Checks which of several sources decides a setting at start-up: the default in its metadata, the
 * value stored in the INI file, an override file or the core plug-in. A test prepares the files,
 * restarts the settings manager and then looks at a fact's value, range and visibility. Several
 * tests use facts of their own, built from the small "limit" metadata, so the expected numbers
 * stand in this file. The order is the same throughout: files first, then the restart, then the
 * facts, because overrides are read at the start and applied when a fact is constructed.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/UpdateSettings.h"
#include "Settings/UnitsSettings.h"

#include "common/OBKTestMain.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Settings that persist in the INI file, and the override files of the save
// directory's "Settings" folder.
class SettingsManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each test function and
    // each data row. A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void saveDirectoryDefault();
    void valuePersistsAcrossRestart();
    void storedTextThatIsNoNumber();
    void hiddenSettingStartsFromDefault();
    void metaDataWithoutDefaultIsNotRead();
    void overrideForcesValueAndHides();
    void overrideAdjustsMetaData();
    void rejectedOverrides_data();
    void rejectedOverrides();
    void rejectedFiles_data();
    void rejectedFiles();
    void noOverridesWithoutSaveDirectory();
    void secretOverrideValueNotLogged();
    void groupVisibilitySignal();
    void corePluginHasTheLastWord();

private:
    // Writes an override file and starts a new manager that reads it.
    void _startWithOverrideFile(const QByteArray &content, const QString &fileName = QStringLiteral("test.settings"));
    // Unsigned setting "limit" with maximum 100 and default 50. Each call makes a new object owned
    // by the parent, which matters because overrides change the metadata in place.
    FactMetaData *_limitMetaData(QObject *parent);

    // Shared by all tests and deleted with the test object. Only its "Settings" folder is removed
    // between tests.
    QTemporaryDir _saveDir;
    QString _settingsDir;
};

// Only the path is worked out here. The folder itself is made when a test needs it and removed
// again around each test.
void SettingsManagerTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    _settingsDir = QDir(_saveDir.path()).filePath(QStringLiteral("Settings"));
}

// The restart comes last. The manager picks up stored values and override files while it starts,
// so restarting before the two removals would carry the previous test's state into the next one.
void SettingsManagerTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    QDir(_settingsDir).removeRecursively();
    SettingsTestHelpers::restartSettingsManager();
}

// Also runs after a failed check, so an override file does not outlive the test that wrote it, not
// even the last one.
void SettingsManagerTest::cleanup()
{
    QDir(_settingsDir).removeRecursively();
}

void SettingsManagerTest::_startWithOverrideFile(const QByteArray &content, const QString &fileName)
{
    // The save path is itself a stored setting. It has to be in place before the restart, because
    // the new manager derives the folder it searches for override files from it.
    SettingsTestHelpers::setSavePath(_saveDir.path());
    QDir().mkpath(_settingsDir);
    QFile file(QDir(_settingsDir).filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Closing flushes the content to disk, so the manager started on the next line finds the
    // complete file.
    file.close();
    SettingsTestHelpers::restartSettingsManager();
}

FactMetaData *SettingsManagerTest::_limitMetaData(QObject *parent)
{
    FactMetaData *metaData = new FactMetaData(FactMetaData::valueTypeUint32, QStringLiteral("limit"), parent);
    metaData->setLabel(QStringLiteral("Limit"));
    metaData->setRawMax(100u);
    // Tests recognise the source of a value by this number: 50 means the default was used, 70 that
    // the stored value was read, and 7 that a forced value got through.
    metaData->setRawDefaultValue(50u);
    return metaData;
}

void SettingsManagerTest::saveDirectoryDefault()
{
    AppSettings *app = SettingsManager::instance()->appSettings();
    // With no stored save path, the directory is the application's name below the user's documents
    // folder.
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QCoreApplication::applicationName());
    QCOMPARE(app->savePath()->rawValue().toString(), expected);
    // The subfolders already exist at this point: starting the manager creates them, without the
    // path having been set by hand.
    QVERIFY(QFileInfo(QDir(expected).filePath(QStringLiteral("Settings"))).isDir());
    QVERIFY(QFileInfo(QDir(expected).filePath(QStringLiteral("CrashLogs"))).isDir());
    QCOMPARE(app->settingsSavePath(), QDir(expected).filePath(QStringLiteral("Settings")));

    // The spy must be connected before the path changes. The count of 1 shows that one change is
    // announced once, and the "Missions" check shows that the new directory gets its subfolders at
    // once.
    QSignalSpy pathsSpy(app, &AppSettings::savePathsChanged);
    SettingsTestHelpers::setSavePath(_saveDir.path());
    QCOMPARE(pathsSpy.count(), 1);
    QVERIFY(QFileInfo(QDir(_saveDir.path()).filePath(QStringLiteral("Missions"))).isDir());
    // Nothing is stored for these two settings after init(), so the values are their defaults.
    QCOMPARE(SettingsManager::instance()->mavlinkSettings()->gcsMavlinkSystemID()->rawValue(), QVariant(255u));
    QCOMPARE(SettingsManager::instance()->updateSettings()->updateCheckEnabled()->rawValue(), QVariant(true));
}

void SettingsManagerTest::valuePersistsAcrossRestart()
{
    // Starts at metres per second and is switched to knots, so that a value surviving the restart
    // can be told from the default.
    Fact *speed = SettingsManager::instance()->unitsSettings()->speedUnits();
    QCOMPARE(speed->rawValue(), QVariant(uint(UnitsSettings::SpeedUnitsMetersPerSecond)));
    speed->setRawValue(uint(UnitsSettings::SpeedUnitsKnots));
    SettingsTestHelpers::setSavePath(_saveDir.path());

    {
        // Confined to a block so that this object is gone before the manager restarts. No save
        // call precedes the check: setting the raw value is enough to write the key.
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("Units/speedUnits")).toUInt(), uint(UnitsSettings::SpeedUnitsKnots));
        // The application group lives at the root of the file.
        QCOMPARE(settings.value(QStringLiteral("savePath")).toString(), _saveDir.path());
        QVERIFY(!settings.childGroups().contains(QStringLiteral("App")));
    }

    SettingsManager *manager = SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(manager->unitsSettings()->speedUnits()->rawValue(), QVariant(uint(UnitsSettings::SpeedUnitsKnots)));
    QCOMPARE(manager->appSettings()->savePath()->rawValue().toString(), _saveDir.path());

    // Writing again the same value still writes the key.
    QSettings().remove(QStringLiteral("Units/speedUnits"));
    // The fact already holds knots here and its key was just removed, so the key can only come
    // back if the forced write goes through without a change of value.
    manager->unitsSettings()->speedUnits()->forceSetRawValue(uint(UnitsSettings::SpeedUnitsKnots));
    QVERIFY(QSettings().contains(QStringLiteral("Units/speedUnits")));
}

void SettingsManagerTest::storedTextThatIsNoNumber()
{
    // Text is stored where a number is expected. After the restart the fact holds the number 0,
    // not the text.
    QSettings().setValue(QStringLiteral("Units/areaUnits"), QStringLiteral("lots"));
    SettingsManager *manager = SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(manager->unitsSettings()->areaUnits()->rawValue(), QVariant(0u));
}

// Hiding a setting cuts off reading, not writing. The file holds 70, but the hidden fact starts at
// its default of 50; setting it to 60 then replaces the 70 in the file.
void SettingsManagerTest::hiddenSettingStartsFromDefault()
{
    QSettings().setValue(QStringLiteral("Test/limit"), 70);
    _startWithOverrideFile(R"({"fileType": "Settings", "version": 1,
                               "groups": {"Test": {"limit": {"visible": false}}}})");
    // Declared before the fact and therefore destroyed after it, so the metadata it owns outlives
    // the fact that uses it.
    QObject owner;
    SettingsFact fact(QStringLiteral("Test"), _limitMetaData(&owner));
    QVERIFY(!fact.userVisible());
    QCOMPARE(fact.rawValue(), QVariant(50u));
    fact.setRawValue(60u);
    QCOMPARE(QSettings().value(QStringLiteral("Test/limit")).toUInt(), 60u);
}

// The stored 70 is taken over only if the metadata has a default value. This metadata has none, so
// the fact stays at 0 although the key exists.
void SettingsManagerTest::metaDataWithoutDefaultIsNotRead()
{
    QSettings().setValue(QStringLiteral("Test/count"), 70);
    QObject owner;
    SettingsFact fact(QStringLiteral("Test"), new FactMetaData(FactMetaData::valueTypeUint32, QStringLiteral("count"), &owner));
    QCOMPARE(fact.rawValue(), QVariant(0));
}

// A forced value beats a stored one: the file says 1, the override says 4, and the fact holds 4.
void SettingsManagerTest::overrideForcesValueAndHides()
{
    QSettings().setValue(QStringLiteral("Units/areaUnits"), 1);
    _startWithOverrideFile(R"({"fileType": "Settings", "version": 1,
                               "groups": {"Units": {"areaUnits": {"forceRawValue": 4}}}})");
    SettingsManager *manager = SettingsManager::instance();
    // Not the speed units: the application group's speeds create that fact before
    // the override files are read.
    auto *area = qobject_cast<SettingsFact *>(manager->unitsSettings()->areaUnits());
    // The override has no "visible" key. Forcing a value hides the setting by itself.
    QVERIFY(!area->userVisible());
    QCOMPARE(area->rawValue().toUInt(), 4u);

    // A change made by the program is written, but the next start ignores it.
    area->setRawValue(2u);
    QCOMPARE(QSettings().value(QStringLiteral("Units/areaUnits")).toUInt(), 2u);
    // The restart replaces the manager that the pointers above came from, so the fact is fetched
    // again through instance(). The file now holds 2, and the forced 4 still wins.
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(SettingsManager::instance()->unitsSettings()->areaUnits()->rawValue().toUInt(), 4u);
}

void SettingsManagerTest::overrideAdjustsMetaData()
{
    _startWithOverrideFile(R"({"fileType": "Settings", "version": 1, "groups": {"Test": {"limit": {
        "default": 200, "max": 300, "min": 5, "shortDesc": "Short", "longDesc": "Long", "decimalPlaces": 2,
        "enumStrings": "Low,High", "enumValues": "10,20", "label": "ignored" }}}})");
    QObject owner;
    FactMetaData *metaData = _limitMetaData(&owner);
    // "default" comes before "max": it is tested against the old maximum.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "^Attempt to set default value which is outside min/max range. Name: \"limit\" , attempted value: QVariant\\(uint, 200\\)")));
    // Constructing the fact applies the override to the metadata object passed in, which is why
    // the checks below can look at metaData directly. The expected warning has to be announced
    // before this line.
    SettingsFact fact(QStringLiteral("Test"), metaData);
    QVERIFY(fact.userVisible());
    QCOMPARE(metaData->rawMax(), QVariant(300u));
    QCOMPARE(metaData->rawMin(), QVariant(5u));
    // The 200 was refused against the old maximum of 100, so the default stays at 50. One refused
    // value does not stop the other keys, as the new maximum of 300 shows.
    QCOMPARE(metaData->rawDefaultValue(), QVariant(50u));
    QCOMPARE(fact.rawValue(), QVariant(50u));
    QCOMPARE(metaData->shortDescription(), QStringLiteral("Short"));
    QCOMPARE(metaData->longDescription(), QStringLiteral("Long"));
    QCOMPARE(metaData->decimalPlaces(), 2);
    QCOMPARE(metaData->enumStrings(), QStringList({QStringLiteral("Low"), QStringLiteral("High")}));
    // Both enum lists are split at the commas, and the values are converted to the setting's own
    // type: "10,20" becomes the unsigned numbers 10 and 20.
    QCOMPARE(metaData->enumValues(), QVariantList({10u, 20u}));
    // A "label" key is tolerated but has no effect, unlike a key unknown to the metadata format,
    // which voids the whole override.
    QCOMPARE(metaData->label(), QStringLiteral("Limit"));

    // The override applies to every fact made later for that group and name.
    QObject other;
    // Built from fresh metadata with maximum 100, so the 300 must come from the override and not
    // from the object changed above.
    SettingsFact again(QStringLiteral("Test"), _limitMetaData(&other));
    QCOMPARE(again.metaData()->rawMax(), QVariant(300u));
    // ... and to facts built from metadata outside the settings groups.
    Fact plain(QStringLiteral("Test"), _limitMetaData(&other));
    QCOMPARE(plain.metaData()->rawMax(), QVariant(300u));
}

void SettingsManagerTest::rejectedOverrides_data()
{
    QTest::addColumn<QByteArray>("content");
    // Regular expression for the expected warning. Empty means that the row expects none.
    QTest::addColumn<QString>("warning");

    QTest::newRow("forceRawValue with visible")
        << QByteArray(R"({"fileType": "Settings", "version": 1,
                          "groups": {"Test": {"limit": {"forceRawValue": 7, "visible": true}}}})")
        << QStringLiteral("^Ignoring settings file override which combines 'forceRawValue' and 'visible' keys: \"Test\" \"limit\"$");
    // The misspelt key voids the complete override, so the valid maximum of 80 next to it must not
    // be applied either.
    QTest::newRow("key the metadata format does not know")
        << QByteArray(R"({"fileType": "Settings", "version": 1, "groups": {"Test": {"limit": {"defualt": 7, "max": 80}}}})")
        << QStringLiteral("^Ignoring settings file override which failed validation: \"Test\" \"limit\"$");
    QTest::newRow("setting is not an object")
        << QByteArray(R"({"fileType": "Settings", "version": 1, "groups": {"Test": {"limit": 7}}})")
        << QStringLiteral("^Settings file incorrect format, setting is not an object: \".*test.settings\" \"Test\" \"limit\"$");
    QTest::newRow("group is not an object")
        << QByteArray(R"({"fileType": "Settings", "version": 1, "groups": {"Test": []}})")
        << QStringLiteral("^Settings file incorrect format, group is not an object: \".*test.settings\" \"Test\"$");
    // Root settings belong to the empty group key. A group called "App" is read without complaint
    // but matches neither of the two facts in the test.
    QTest::newRow("root setting under the App key")
        << QByteArray(R"({"fileType": "Settings", "version": 1, "groups": {"App": {"limit": {"max": 80}}}})")
        << QString();
}

void SettingsManagerTest::rejectedOverrides()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    // Stored at the root, not under "Test". The two facts below share the name "limit", but only
    // the root one may pick up this 70.
    QSettings().setValue(QStringLiteral("limit"), 70);
    // Format errors are reported while the file is read, so they are announced before the start.
    // The other warnings are announced after it, which pins them to the construction of the fact.
    // An announced message that does not arrive fails the test.
    if (!warning.isEmpty() && warning.contains(QLatin1String("incorrect format"))) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }
    _startWithOverrideFile(content);
    if (!warning.isEmpty() && !warning.contains(QLatin1String("incorrect format"))) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }
    QObject owner;
    SettingsFact fact(QStringLiteral("Test"), _limitMetaData(&owner));
    // A rejected override leaves nothing behind: the fact is visible, with the original maximum of
    // 100 and the default of 50.
    QVERIFY(fact.userVisible());
    QCOMPARE(fact.metaData()->rawMax(), QVariant(100u));
    QCOMPARE(fact.rawValue(), QVariant(50u));

    // Root settings are matched under the empty group key only.
    SettingsFact root(QString(), _limitMetaData(&owner));
    QCOMPARE(root.metaData()->rawMax(), QVariant(100u));
    QCOMPARE(root.rawValue(), QVariant(70u));
}

void SettingsManagerTest::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    // Debug output puts quotes around strings, so the pattern includes them. The leading part is
    // left open because the temporary directory's name changes with each run.
    const QString path = QStringLiteral("\".*/Settings/test.settings\"");
    // The content would force 7 if the file were accepted. The fact staying at 50 shows that a
    // file with too high a version is dropped as a whole.
    QTest::newRow("newer version")
        << QByteArray(R"({"fileType": "Settings", "version": 2, "groups": {"Test": {"limit": {"forceRawValue": 7}}}})")
        << QStringLiteral("^Settings file failed validation: %1 \"File version 2 is newer than current supported version 1\"$").arg(path);
    QTest::newRow("version 0")
        << QByteArray(R"({"fileType": "Settings", "version": 0, "groups": {}})")
        << QStringLiteral("^Settings file failed validation: %1 \"File version 0 is no longer supported\"$").arg(path);
    // The file type is compared with regard to case: "settings" is not "Settings".
    QTest::newRow("wrong file type")
        << QByteArray(R"({"fileType": "settings", "version": 1, "groups": {}})")
        << QStringLiteral("^Settings file failed validation: %1 \"Incorrect file type key expected:Settings actual:settings\"$").arg(path);
    QTest::newRow("no groups") << QByteArray(R"({"fileType": "Settings", "version": 1})")
                               << QStringLiteral("^Settings file incorrect format: %1 \"The following required keys are missing: groups\"$").arg(path);
    // The pattern has no end anchor, so the JSON parser's wording is not pinned beyond the word
    // "offset".
    QTest::newRow("not json") << QByteArray("{ broken")
                              << QStringLiteral("^Failed to load settings file: %1 \".*offset").arg(path);
}

void SettingsManagerTest::rejectedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    // All of these errors appear while the file is read, so the warning is announced before the
    // start in every row.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    _startWithOverrideFile(content);
    QObject owner;
    SettingsFact fact(QStringLiteral("Test"), _limitMetaData(&owner));
    QVERIFY(fact.userVisible());
    QCOMPARE(fact.rawValue(), QVariant(50u));
}

void SettingsManagerTest::noOverridesWithoutSaveDirectory()
{
    // A forcing file in the working directory must not be read when there is no save directory.
    QTemporaryDir workDir;
    // This one file has two jobs: it is the override that must not be read, and it blocks the save
    // directory, whose path is placed below it.
    QFile file(QDir(workDir.path()).filePath(QStringLiteral("planted.settings")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"fileType": "Settings", "version": 1, "groups": {"Test": {"limit": {"forceRawValue": 7}}}})");
    file.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir.path()));
    // A save directory below a regular file can never be created.
    QSettings().setValue(QStringLiteral("savePath"), QDir(workDir.path()).filePath(QStringLiteral("planted.settings/save")));

    // The empty path in the message is the point of the test. An empty path given to QDir means
    // the working directory, which is where the forcing file lies.
    QTest::ignoreMessage(QtWarningMsg, "Settings directory does not exist: \"\"");
    SettingsTestHelpers::restartSettingsManager();
    // Restored before the checks, because a failing check leaves the function at once.
    QDir::setCurrent(previous);

    QObject owner;
    SettingsFact fact(QStringLiteral("Test"), _limitMetaData(&owner));
    QCOMPARE(fact.rawValue(), QVariant(50u));
    QVERIFY(fact.userVisible());
}

// Collects the settings manager's debug lines.
class SettingsManagerTestLog
{
public:
    // Lines of earlier use are dropped first, then the debug category is switched on, and the
    // handler is installed last. The former handler is kept for the destructor.
    SettingsManagerTestLog()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("Utilities.SettingsManager.debug=true"));
        _previous = qInstallMessageHandler(handler);
    }
    // Undoes both global changes when the object goes out of scope, including when a failed check
    // returns early.
    ~SettingsManagerTestLog()
    {
        qInstallMessageHandler(_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Static because a Qt message handler is a plain function without an object to store the lines
    // in.
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    // Messages are collected and not passed on to the previous handler, so they do not reach the
    // normal output while the object lives.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }
    QtMessageHandler _previous = nullptr;
};

void SettingsManagerTest::secretOverrideValueNotLogged()
{
    // Created before the manager starts, so that lines written while the override file is read are
    // collected as well as those from the facts.
    SettingsManagerTestLog log;
    _startWithOverrideFile(R"({"fileType": "Settings", "version": 1, "groups": {"Maps": {
        "mapboxToken": {"forceRawValue": "pk.sekrit-token-value"},
        "mapboxStyle": {"forceRawValue": "streets"} }}})");

    QObject owner;
    auto *tokenMetaData = new FactMetaData(FactMetaData::valueTypeString, QStringLiteral("mapboxToken"), &owner);
    tokenMetaData->setRawDefaultValue(QString());
    SettingsFact token(QStringLiteral("Maps"), tokenMetaData);
    auto *styleMetaData = new FactMetaData(FactMetaData::valueTypeString, QStringLiteral("mapboxStyle"), &owner);
    styleMetaData->setRawDefaultValue(QString());
    SettingsFact style(QStringLiteral("Maps"), styleMetaData);

    // Only the log hides the token. The fact itself must hold the full forced value.
    QCOMPARE(token.rawValue().toString(), QStringLiteral("pk.sekrit-token-value"));
    QCOMPARE(style.rawValue().toString(), QStringLiteral("streets"));
    const QString all = SettingsManagerTestLog::lines().join(QLatin1Char('\n'));
    // Searching for a fragment also catches a token that was logged in part.
    QVERIFY2(!all.contains(QLatin1String("sekrit")), qPrintable(all));
    // These two lines keep the check above from passing on an empty log. They also show that the
    // redaction depends on the setting: the style's value is printed in full.
    QVERIFY(all.contains(QLatin1String("Setting forceRawValue to QVariant(QString, \"<redacted>\")")));
    QVERIFY(all.contains(QLatin1String("Setting forceRawValue to QVariant(QString, \"streets\")")));
}

void SettingsManagerTest::groupVisibilitySignal()
{
    UnitsSettings *units = SettingsManager::instance()->unitsSettings();
    QVERIFY(units->userVisible());
    QSignalSpy spy(units, &SettingsGroup::userVisibleChanged);
    units->setUserVisible(true);
    units->setUserVisible(true);
    // Two signals for two calls, although the group was visible from the beginning: the signal
    // follows each call, not a change of state.
    QCOMPARE(spy.count(), 2);
}

void SettingsManagerTest::corePluginHasTheLastWord()
{
    // Even over an override file, the core plug-in adjusts root settings last.
    _startWithOverrideFile(R"({"fileType": "Settings", "version": 1,
                               "groups": {"": {"indoorPalette": {"default": 0}}}})");
    QObject owner;
    // A new object for each fact, because adjusting a setting changes its metadata in place and
    // would otherwise show in the second fact too.
    auto paletteMetaData = [&owner]() {
        auto *metaData = new FactMetaData(FactMetaData::valueTypeUint32, QStringLiteral("indoorPalette"), &owner);
        metaData->setRawDefaultValue(0u);
        return metaData;
    };
    SettingsFact root(QString(), paletteMetaData());
    // Metadata and override both say 0, so the 1 comes from the core plug-in. The same name in
    // group "Test" stays at 0: the plug-in's change is bound to the root group.
    QCOMPARE(root.rawValue().toUInt(), 1u);
    SettingsFact other(QStringLiteral("Test"), paletteMetaData());
    QCOMPARE(other.rawValue().toUInt(), 0u);

    auto *hiddenMetaData = new FactMetaData(FactMetaData::valueTypeBool, QStringLiteral("androidDontSaveToSDCard"), &owner);
    hiddenMetaData->setRawDefaultValue(false);
    SettingsFact hidden(QString(), hiddenMetaData);
    // No override file names this setting, so it is the plug-in that hides it.
    QVERIFY(!hidden.userVisible());
}

// The include below is needed because a class with Q_OBJECT is defined in a source file, so its
// generated code has to be compiled here.
OBK_REGISTER_TEST(SettingsManagerTest);
#include "SettingsManagerTest.moc"
