/*
 * Drives the application settings group through its facts and checks what follows from each write:
 * folders on disk, derived facts, the stored file and the global palette theme. init() clears the
 * settings file and restarts the settings manager, so a test sees default values unless it stores
 * its own and restarts again. That second restart is how tests check what a program start makes of
 * a stored value. The keys of this group stand in the file without a section prefix, as in
 * "savePath" or "qLocaleLanguage".
 */
#include "FactSystem/SettingsFact.h"
#include "QmlControls/OBKPalette.h"
#include "Settings/SettingsTestHelpers.h"

#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The application group: the save directory and its folder layout on a fresh
// HOME, the preferred-to-offline rules, the offered languages, the first-run
// prompt list and the colour scheme driving the palette.
class AppSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freshHomeFolderLayout();
    void trailingSlashSavePath();
    void changedSavePathMakesNewTree();
    void childPathOfMissingSaveDirectory();
    void preferredClassSetsOfflineClass_data();
    void preferredClassSetsOfflineClass();
    void offeredLanguages();
    void unofferedLanguageFallsBackToSystem();
    void languageChangeAppliedWhileRunning();
    void firstRunPromptIds_data();
    void firstRunPromptIds();
    void colourSchemeDrivesPalette();
    void unmakeableSaveFolderIsTold_data();
    void unmakeableSaveFolderIsTold();

private:
    // Asks the manager on each call, so that a test which restarts the manager halfway gets the
    // group of the new one.
    static AppSettings *_app() { return SettingsManager::instance()->appSettings(); }
    // Shared by all tests of the class and removed with the test object, so tests use names of
    // their own below it. The name "plain-file" occurs twice, which does no harm because opening
    // it for writing just empties it.
    QTemporaryDir _scratch;
};

void AppSettingsTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
}

void AppSettingsTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

void AppSettingsTest::freshHomeFolderLayout()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Shows that the documents folder lies under the home directory in use, which the folders
    // expected below depend on.
    QVERIFY(documents.startsWith(QDir::homePath()));
    const QString saveDir = QDir(documents).filePath(QCoreApplication::applicationName());
    AppSettings *app = _app();
    QCOMPARE(app->savePath()->rawValue().toString(), saveDir);

    const QList<QPair<QString, QString>> children = {
        {app->missionSavePath(), "Missions"},   {app->parameterSavePath(), "Parameters"},
        {app->telemetrySavePath(), "Telemetry"}, {app->logSavePath(), "Logs"},
        {app->videoSavePath(), "Video"},         {app->photoSavePath(), "Photo"},
        {app->crashSavePath(), "CrashLogs"},     {app->mavlinkActionsSavePath(), "MavlinkActions"},
        {app->settingsSavePath(), "Settings"},
    };
    // Both halves matter: the accessor must give the path, and the directory must exist already,
    // though this test has done nothing but read the settings.
    for (const auto &[path, child] : children) {
        QCOMPARE(path, saveDir + QLatin1Char('/') + child);
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
    }
    QCOMPARE(app->planFileExtension(), QStringLiteral("plan"));
    QCOMPARE(app->telemetryFileExtension(), QStringLiteral("tlog"));
    QCOMPARE(app->tilesetFileExtension(), QStringLiteral("obktiledb"));
    // Read by property name, the way QML reaches it, and not through a C++ accessor.
    QCOMPARE(app->property("settingsFileExtension").toString(), QStringLiteral("settings"));
}

void AppSettingsTest::trailingSlashSavePath()
{
    const QString saveDir = _scratch.filePath(QStringLiteral("with-slash"));
    _app()->savePath()->setRawValue(saveDir + QLatin1Char('/'));
    QVERIFY(QFileInfo(saveDir + QStringLiteral("/Telemetry")).isDir());
    // The slash at the end must not be doubled: "with-slash/" gives "with-slash/Telemetry", not
    // "with-slash//Telemetry".
    QCOMPARE(_app()->telemetrySavePath(), saveDir + QStringLiteral("/Telemetry"));
}

void AppSettingsTest::changedSavePathMakesNewTree()
{
    const QString oldDir = _app()->savePath()->rawValue().toString();
    // Neither "new" nor "nested" exists yet, so the parent directories have to be made as well.
    const QString newDir = _scratch.filePath(QStringLiteral("new/nested"));
    QSignalSpy pathsSpy(_app(), &AppSettings::savePathsChanged);
    _app()->savePath()->setRawValue(newDir);

    // One change of the save path gives one signal, although it moves all the child paths
    // together.
    QCOMPARE(pathsSpy.count(), 1);
    QVERIFY(QFileInfo(newDir + QStringLiteral("/CrashLogs")).isDir());
    // The old tree stays where it is; a changed path makes new folders and does not move or delete
    // the earlier ones.
    QVERIFY(QFileInfo(oldDir + QStringLiteral("/CrashLogs")).isDir());
    QCOMPARE(_app()->missionSavePath(), newDir + QStringLiteral("/Missions"));

    // A child path is given for an existing save directory even before the child exists.
    QDir(newDir + QStringLiteral("/Photo")).removeRecursively();
    QCOMPARE(_app()->_childSavePath(QStringLiteral("Photo")), newDir + QStringLiteral("/Photo"));
}

void AppSettingsTest::childPathOfMissingSaveDirectory()
{
    // A save directory below a plain file cannot be created.
    QFile blocker(_scratch.filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    _app()->savePath()->setRawValue(blocker.fileName() + QStringLiteral("/save"));
    // An empty string is how callers learn that there is nowhere to save. The check is on the save
    // directory itself, so the accessors built on it come back empty too.
    QCOMPARE(_app()->_childSavePath(QStringLiteral("Missions")), QString());
    QCOMPARE(_app()->missionSavePath(), QString());
}

void AppSettingsTest::preferredClassSetsOfflineClass_data()
{
    QTest::addColumn<QByteArray>("preferred");
    QTest::addColumn<QByteArray>("offline");
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("expected");

    QTest::newRow("PX4 Pro") << QByteArray("preferredFirmwareClass") << QByteArray("offlineEditingFirmwareClass") << 12u
                             << 12u;
    // 0 stands for no preference and is not copied to the offline fact, which takes a fallback
    // instead: 3 for the firmware class here, 2 for the vehicle class in the last row.
    QTest::newRow("no firmware preference") << QByteArray("preferredFirmwareClass")
                                            << QByteArray("offlineEditingFirmwareClass") << 0u << 3u;
    QTest::newRow("VTOL") << QByteArray("preferredVehicleClass") << QByteArray("offlineEditingVehicleClass") << 20u
                          << 20u;
    QTest::newRow("no vehicle preference") << QByteArray("preferredVehicleClass")
                                           << QByteArray("offlineEditingVehicleClass") << 0u << 2u;
}

void AppSettingsTest::preferredClassSetsOfflineClass()
{
    QFETCH(QByteArray, preferred);
    QFETCH(QByteArray, offline);
    QFETCH(uint, value);
    QFETCH(uint, expected);

    // Both facts are looked up by property name, so one test body serves the firmware and the
    // vehicle rows. The names in the table must match the properties exactly, since an unknown
    // name gives a null Fact pointer.
    _app()->property(preferred.constData()).value<Fact *>()->setRawValue(value);
    QCOMPARE(_app()->property(offline.constData()).value<Fact *>()->rawValue(), QVariant(expected));
}

void AppSettingsTest::offeredLanguages()
{
    const QStringList expected = {"System", "Azerbaijani (Azerbaijani)", "中文 (Chinese)", "English",
                                  "日本語 (Japanese)", "한국어 (Korean)", "Português (Portuguese)",
                                  "Pусский (Russian)", "Українська (Ukrainian)"};
    Fact *language = _app()->qLocaleLanguage();
    QCOMPARE(language->enumStrings(), expected);
    // Strings and values are parallel lists, so the last value, 303, belongs to the last string,
    // Ukrainian.
    QCOMPARE(language->enumValues().last(), QVariant(303));
    // Never stored: the core plug-in's default, which under the tests' C locale is the language
    // the program then starts in, English (not the edition's Ukrainian it could not show).
    QCOMPARE(language->rawValue(), QVariant(75u));
    QVERIFY(language->obkRebootRequired());
}

void AppSettingsTest::unofferedLanguageFallsBackToSystem()
{
    // 94 is not among the offered values. The restart makes the group read it, and the fallback to
    // 0 must reach the file as well as the fact, or the same correction would be due at each
    // start.
    QSettings().setValue(QStringLiteral("qLocaleLanguage"), 94);
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(_app()->qLocaleLanguage()->rawValue(), QVariant(0u));
    QCOMPARE(QSettings().value(QStringLiteral("qLocaleLanguage")).toInt(), 0);

    // The counterpart: an offered value survives the restart, so the fallback does not simply
    // reset whatever is stored.
    QSettings().setValue(QStringLiteral("qLocaleLanguage"), 75);
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(_app()->qLocaleLanguage()->rawValue(), QVariant(75u));
}

// The application installs its translators again whenever the language setting changes, so the
// choice shows without a restart.
void AppSettingsTest::languageChangeAppliedWhileRunning()
{
    QList<int> applied;
    Fact *language = _app()->qLocaleLanguage();
    // The follower reads the fact itself, so the list also shows that the new value is already in
    // place when the follower is called. A call made too early would record the previous language.
    AppSettings::setLanguageFollower([&applied, language] { applied.append(language->rawValue().toInt()); });
    language->setRawValue(231);
    language->setRawValue(303);
    // The follower is held outside this function and captures a local list by reference. It is
    // taken off before the comparison, because a failed QCOMPARE returns at once and would leave
    // it pointing at a list that is gone.
    AppSettings::setLanguageFollower({});
    QCOMPARE(applied, (QList<int>{231, 303}));
}

void AppSettingsTest::firstRunPromptIds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");

    QTest::newRow("appended") << "1,2" << 3 << "1,2,3";
    QTest::newRow("already shown") << "1,2,3" << 3 << "1,2,3";
    // The stored text is split at the commas, the empty parts fall out and the new number goes to
    // the end: ",5,,7" leaves 5 and 7, then 3 follows.
    QTest::newRow("empty parts dropped") << ",5,,7" << 3 << "5,7,3";
    QTest::newRow("first one") << "" << 4 << "4";
    // A part that does not parse is kept as 0, not dropped, so "x,2" with 5 becomes "0,2,5".
    QTest::newRow("text that is no number") << "x,2" << 5 << "0,2,5";
}

void AppSettingsTest::firstRunPromptIds()
{
    QFETCH(QString, stored);
    QFETCH(int, id);
    QFETCH(QString, expected);

    _app()->firstRunPromptIdsShown()->setRawValue(stored);
    _app()->firstRunPromptIdsMarkIdAsShown(id);
    QCOMPARE(_app()->firstRunPromptIdsShown()->rawValue().toString(), expected);
}

void AppSettingsTest::colourSchemeDrivesPalette()
{
    // The core plug-in's default is "Indoor".
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Dark);
    OBKPalette palette;
    QSignalSpy spy(&palette, &OBKPalette::paletteChanged);

    _app()->indoorPalette()->setRawValue(0u);
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Light);
    QCOMPARE(spy.count(), 1);
    // A forced write of the same value reports a change of the fact, but the theme is Light
    // already, so the palette must not signal again.
    _app()->indoorPalette()->forceSetRawValue(0u);
    QCOMPARE(spy.count(), 1);

    _app()->indoorPalette()->setRawValue(1u);
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Dark);
    QCOMPARE(spy.count(), 2);

    // The stored scheme is applied when the group is built.
    _app()->indoorPalette()->setRawValue(0u);
    // Sets the theme behind the setting's back: the file still says 0 while the palette is Dark.
    // Only then does Light after the restart prove that the stored scheme was applied, and not
    // that the theme was left over.
    OBKPalette::setGlobalTheme(OBKPalette::Dark);
    SettingsTestHelpers::restartSettingsManager();
    QCOMPARE(OBKPalette::globalTheme(), OBKPalette::Light);
}

void AppSettingsTest::unmakeableSaveFolderIsTold_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("stored folder at start") << true;
    QTest::newRow("folder chosen later") << false;
}

void AppSettingsTest::unmakeableSaveFolderIsTold()
{
    QFETCH(bool, atStart);
    // A folder below a plain file can never be made, not even by the superuser.
    const QString blocker = _scratch.filePath(QStringLiteral("plain-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString saveDir = blocker + QStringLiteral("/Orbisk");

    // The recorder must exist before the folder is tried, because in the first row the message
    // comes while the manager is being restarted.
    AppMessageRecorder recorder;
    // Takes the expected warning out of the test output and also demands it: QtTest fails the row
    // if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not create the save folder")));
    if (atStart) {
        QSettings().setValue(QStringLiteral("savePath"), saveDir);
        SettingsTestHelpers::restartSettingsManager();
    } else {
        _app()->savePath()->setRawValue(saveDir);
    }
    // Exactly one message for the user, naming the folder, although several child folders depend
    // on it.
    QCOMPARE(recorder.texts().size(), 1);
    QVERIFY2(recorder.texts().first().contains(saveDir), qPrintable(recorder.texts().first()));
    QCOMPARE(recorder.messages().first().title, QStringLiteral("Save folder"));
    QVERIFY(_app()->logSavePath().isEmpty());
}

OBK_REGISTER_TEST(AppSettingsTest);
#include "AppSettingsTest.moc"
