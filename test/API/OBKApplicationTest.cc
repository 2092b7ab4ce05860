#include "OBKApplication.h"

#include "common/OrbiskProcess.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtCore/QUuid>
#include <QtTest/QtTest>

#include <csignal>

// The application object cannot be built inside a test executable (its own
// application object exists already), so start-up and settings are tested on
// the real program and the message rules through their helpers.
class OBKApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void settingsVersion_data();
    void settingsVersion();
    void systemIdIsStored();
    void language_data();
    void language();
    void fontsLoadWithoutWarnings_data();
    void fontsLoadWithoutWarnings();
    void bootTestLeavesNothingBehind_data();
    void bootTestLeavesNothingBehind();
    void pluginRegistryIsKeptBetweenStarts();
    void compiledQmlIsKeptBetweenStarts();
    void rebootMessageThrottle_data();
    void rebootMessageThrottle();
    void missingParameters();
    void criticalMessageFilter_data();
    void criticalMessageFilter();
    void earlyMessageWaitsForWindow();

private:
    static constexpr char kReady[] = "Starting application event loop";
    static constexpr char kResetMessage[] =
        "The format for OBK-Brakka-Mod saved settings has been modified. Your saved settings have been reset to defaults.";

    // Runs the program until its event loop starts, then quits it in order. These runs check
    // settings and start-up texts; the program's leaks are checked by the boot test's runs.
    static bool runUntilReady(OrbiskProcess &orbisk, const QStringList &args);
    // Writes top-level keys into the program's settings file before it starts.
    static void storeSettings(const OrbiskProcess::Home &home, const QVariantHash &values);
    // Running processes whose environment holds the entry: what a run marked
    // with it started, and whatever those started in turn.
    static QStringList processesWithEnvironmentEntry(const QByteArray &entry);
};

QStringList OBKApplicationTest::processesWithEnvironmentEntry(const QByteArray &entry)
{
    QStringList found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(entry)) {
            continue;
        }
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        (void) commandLine.open(QIODevice::ReadOnly);
        found.append(pid + QLatin1Char(' ') + QString::fromLocal8Bit(commandLine.readAll().replace('\0', ' ')));
    }
    return found;
}

void OBKApplicationTest::storeSettings(const OrbiskProcess::Home &home, const QVariantHash &values)
{
    QSettings stored(home.settingsFile(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        stored.setValue(it.key(), it.value());
    }
}

bool OBKApplicationTest::runUntilReady(OrbiskProcess &orbisk, const QStringList &args)
{
    orbisk.skipLeakChecks();
    if (!orbisk.start(QStringList{"--allow-multiple", "--logging:Main,API.OBKApplication"} + args)) {
        return false;
    }
    const bool ready = orbisk.waitForOutput(QLatin1String(kReady));
    ::kill(pid_t(orbisk.pid()), SIGTERM);
    return orbisk.waitForFinished() && ready && orbisk.exitCode() == 0;
}

void OBKApplicationTest::settingsVersion_data()
{
    QTest::addColumn<QVariant>("storedVersion"); // invalid: no key
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("told");

    QTest::newRow("older version") << QVariant(8) << QStringList{} << false << true;
    QTest::newRow("newer version") << QVariant(10) << QStringList{} << false << true;
    QTest::newRow("current version") << QVariant(9) << QStringList{} << true << false;
    QTest::newRow("no version key") << QVariant() << QStringList{} << true << false;
    QTest::newRow("clear-settings") << QVariant(9) << QStringList{"--clear-settings"} << false << false;
    QTest::newRow("clear-settings on an old file") << QVariant(8) << QStringList{"--clear-settings"} << false << false;
}

void OBKApplicationTest::settingsVersion()
{
    QFETCH(QVariant, storedVersion);
    QFETCH(QStringList, args);
    QFETCH(bool, kept);
    QFETCH(bool, told);

    const OrbiskProcess::Home home;
    QVariantHash values{{QStringLiteral("marker"), QStringLiteral("kept")}};
    if (storedVersion.isValid()) {
        values.insert(QStringLiteral("SettingsVersion"), storedVersion);
    }
    storeSettings(home, values);

    OrbiskProcess orbisk(home);
    QVERIFY2(runUntilReady(orbisk, args), qPrintable(orbisk.output()));
    // The message reaches the main window before the event loop starts.
    QCOMPARE(orbisk.output().contains(QLatin1String(kResetMessage)), told);

    const QSettings after(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("marker")).toString(), kept ? QStringLiteral("kept") : QString());
    QCOMPARE(after.value(QStringLiteral("SettingsVersion")).toInt(), 9);
}

void OBKApplicationTest::systemIdIsStored()
{
    const OrbiskProcess::Home home;
    OrbiskProcess orbisk(home);
    QVERIFY2(runUntilReady(orbisk, {"--system-id:42"}), qPrintable(orbisk.output()));
    QCOMPARE(QSettings(home.settingsFile(), QSettings::IniFormat).value(QStringLiteral("gcsMavlinkSystemID")).toInt(), 42);

    // It stays for the next run without the option.
    OrbiskProcess next(home);
    QVERIFY2(runUntilReady(next, {}), qPrintable(next.output()));
    QCOMPARE(QSettings(home.settingsFile(), QSettings::IniFormat).value(QStringLiteral("gcsMavlinkSystemID")).toInt(), 42);
}

void OBKApplicationTest::language_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<QString>("system");  // LC_ALL of the program
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("storedAfter");

    // A C or POSIX system locale names no language: the program speaks its own where it would
    // follow the system or take the edition's default, as the language setting then shows
    // (AppSettingsTest::offeredLanguages); the edition's Ukrainian is for a system that names one.
    QTest::newRow("no setting, C: English") << QVariant() << "C.UTF-8" << "en_US" << QVariant();
    QTest::newRow("no setting, POSIX: English") << QVariant() << "POSIX" << "en_US" << QVariant();
    QTest::newRow("no setting, a named system language: Ukrainian") << QVariant() << "fr_FR.UTF-8" << "uk_UA" << QVariant();
    QTest::newRow("0, C: English") << QVariant(0) << "C.UTF-8" << "en_US" << QVariant(0);
    QTest::newRow("0: the system's") << QVariant(0) << "fr_FR.UTF-8" << "fr_FR" << QVariant(0);
    QTest::newRow("English") << QVariant(75) << "C.UTF-8" << "en_US" << QVariant(75);
    QTest::newRow("Ukrainian, C") << QVariant(303) << "C.UTF-8" << "uk_UA" << QVariant(303);
    // In the table, so the start uses it; but the language setting offers only the
    // translated languages, and the main window reads the setting, which then
    // falls back to the system's.
    QTest::newRow("German") << QVariant(94) << "C.UTF-8" << "de_DE" << QVariant(0);
    QTest::newRow("outside the table: the system's, reset to 0") << QVariant(999) << "C.UTF-8" << "en_US" << QVariant(0);
}

void OBKApplicationTest::language()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, system);
    QFETCH(QString, locale);
    QFETCH(QVariant, storedAfter);

    const OrbiskProcess::Home home;
    if (stored.isValid()) {
        storeSettings(home, {{QStringLiteral("qLocaleLanguage"), stored}});
    }
    OrbiskProcess orbisk(home);
    orbisk.setEnvironmentVariable(QStringLiteral("LC_ALL"), system);
    orbisk.setEnvironmentVariable(QStringLiteral("LANG"), system);
    QVERIFY2(runUntilReady(orbisk, {}), qPrintable(orbisk.output()));
    QVERIFY2(orbisk.output().contains(QStringLiteral("Loading localizations for \"%1\"").arg(locale)),
             qPrintable(orbisk.output()));
    // Its own language needs no translations: none are looked for.
    if (locale == QLatin1String("en_US")) {
        QVERIFY2(!orbisk.output().contains(QLatin1String("localization for")), qPrintable(orbisk.output()));
    }
    const QVariant after = QSettings(home.settingsFile(), QSettings::IniFormat).value(QStringLiteral("qLocaleLanguage"));
    QCOMPARE(after.isValid(), storedAfter.isValid());
    if (storedAfter.isValid()) {
        QCOMPARE(after.toInt(), storedAfter.toInt());
    }
}

void OBKApplicationTest::fontsLoadWithoutWarnings_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("korean");

    QTest::newRow("English: Open Sans") << 75 << false;
    QTest::newRow("Korean: Nanum Gothic as well") << 142 << true;
}

void OBKApplicationTest::fontsLoadWithoutWarnings()
{
    QFETCH(int, language);
    QFETCH(bool, korean);

    const OrbiskProcess::Home home;
    storeSettings(home, {{QStringLiteral("qLocaleLanguage"), language}});
    OrbiskProcess orbisk(home);
    QVERIFY2(runUntilReady(orbisk, {}), qPrintable(orbisk.output()));
    const QString output = orbisk.output();
    QCOMPARE(output.contains(QLatin1String("Loading Korean fonts")), korean);
    // Lines logged before the log manager starts have no level in front.
    const QStringList fontLines = output.split(QLatin1Char('\n')).filter(QRegularExpression(
        QStringLiteral("(Warning|Critical):.*font|Could not load.*font"), QRegularExpression::CaseInsensitiveOption));
    QVERIFY2(fontLines.isEmpty(), qPrintable(fontLines.join(QLatin1Char('\n'))));
}

void OBKApplicationTest::bootTestLeavesNothingBehind_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("rhiBackend");
    QTest::addColumn<QString>("text");

    QTest::newRow("default") << QStringList{} << QString() << QString();
    QTest::newRow("software OpenGL") << QStringList{"--swrast"} << QString() << QString();
    QTest::newRow("Direct3D 12 asked for") << QStringList{} << QStringLiteral("D3D12")
                                           << QStringLiteral("Direct3D 12 is unavailable on this platform");
}

void OBKApplicationTest::bootTestLeavesNothingBehind()
{
    QFETCH(QStringList, args);
    QFETCH(QString, rhiBackend);
    QFETCH(QString, text);

    const OrbiskProcess::Home home;
    storeSettings(home, {{QStringLiteral("marker"), QStringLiteral("kept")}, {QStringLiteral("SettingsVersion"), 9}});
    const auto snapshot = [&home] {
        QStringList files;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.append(it.next());
        }
        files.sort();
        return files;
    };
    const QStringList before = snapshot();

    OrbiskProcess orbisk(home);
    if (!rhiBackend.isEmpty()) {
        orbisk.setEnvironmentVariable(QStringLiteral("QSG_RHI_BACKEND"), rhiBackend);
    }
    // No session bus (the fresh HOME's runtime folder has none either), and a
    // mark every process this run starts inherits.
    orbisk.unsetEnvironmentVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The program's own plug-in registry and caches, checked below.
    orbisk.useProgramsOwnCaches();
    const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    orbisk.setEnvironmentVariable(QStringLiteral("OBK_TEST_RUN_MARKER"), marker);
    const QByteArray markerEntry = "OBK_TEST_RUN_MARKER=" + marker.toLatin1();
    QVERIFY(orbisk.run(QStringList{"--simple-boot-test", "--logging:Main"} + args));
    QVERIFY2(orbisk.output().contains(text), qPrintable(orbisk.output()));
    QCOMPARE(orbisk.exitStatus(), QProcess::NormalExit);
    QVERIFY2(orbisk.output().contains(QStringLiteral("Simple boot test completed")), qPrintable(orbisk.output()));
    QCOMPARE(orbisk.exitCode(), 0);
    // The graphics choices are all made before the main window exists: nothing to warn about.
    QVERIFY2(!orbisk.output().contains(QLatin1String("API.GraphicsSetup")), qPrintable(orbisk.output()));

    // No process the run started outlives it (an auto-launched session bus would).
    QTRY_VERIFY2_WITH_TIMEOUT(processesWithEnvironmentEntry(markerEntry).isEmpty(),
                              qPrintable(processesWithEnvironmentEntry(markerEntry).join(QLatin1Char('\n'))), 10000);

    // Everything the boot test made under its own name is gone, caches
    // included, and the operator's settings are untouched.
    const QStringList leftOver = snapshot();
    QStringList unittestFiles = leftOver.filter(QStringLiteral("_unittest_"));
    QVERIFY2(unittestFiles.isEmpty(), qPrintable(unittestFiles.join(QLatin1Char('\n'))));
    // Kept under the program's own name: the plug-in registry, so the next start needs no plug-in
    // scan, and the compiled QML.
    const QString registry = home.path() + QStringLiteral("/.cache/Tollmark/OBK-Brakka-Mod/gstreamer-registry-")
                             + QSysInfo::buildCpuArchitecture() + QStringLiteral(".bin");
    const QString qmlCache = home.path() + QStringLiteral("/.cache/Tollmark/OBK-Brakka-Mod/qmlcache/");
    QVERIFY2(leftOver.contains(registry), qPrintable(leftOver.join(QLatin1Char('\n'))));
    for (const QString &path : leftOver) {
        QVERIFY2(before.contains(path) || QFileInfo(path).isDir() || path == registry || path.startsWith(qmlCache),
                 qPrintable(path));
    }
    QCOMPARE(QSettings(home.settingsFile(), QSettings::IniFormat).value(QStringLiteral("marker")).toString(),
             QStringLiteral("kept"));
}

void OBKApplicationTest::pluginRegistryIsKeptBetweenStarts()
{
    // Every run of the plug-in scanner leaves a line: the scanner named to GStreamer is a script
    // that notes its start and hands over to the real one.
    QProcess pkgConfig;
    pkgConfig.start(QStringLiteral("pkg-config"), {"--variable=pluginscannerdir", "gstreamer-1.0"});
    QVERIFY(pkgConfig.waitForFinished(OrbiskProcess::kTimeoutMs));
    const QString scanner = QString::fromLocal8Bit(pkgConfig.readAllStandardOutput()).trimmed()
                            + QStringLiteral("/gst-plugin-scanner");
    QVERIFY2(QFileInfo(scanner).isExecutable(), qPrintable(scanner));

    const OrbiskProcess::Home home;
    const QString scans = home.path() + QStringLiteral("/scans.log");
    const QString wrapper = home.path() + QStringLiteral("/scanner.sh");
    {
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho scan >> '%1'\nexec '%2' \"$@\"\n").arg(scans, scanner).toLocal8Bit());
    }
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An extra plug-in folder of the test's own, empty until the last start.
    const QString pluginDir = home.path() + QStringLiteral("/plugins");
    QVERIFY(QDir().mkpath(pluginDir));
    const QString registry = home.path() + QStringLiteral("/.cache/Tollmark/OBK-Brakka-Mod/gstreamer-registry-")
                             + QSysInfo::buildCpuArchitecture() + QStringLiteral(".bin");
    const auto scanCount = [&scans] {
        QFile file(scans);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    const auto boot = [&] {
        OrbiskProcess orbisk(home);
        orbisk.skipLeakChecks();
        orbisk.setEnvironmentVariable(QStringLiteral("GST_PLUGIN_SCANNER"), wrapper);
        orbisk.setEnvironmentVariable(QStringLiteral("GST_PLUGIN_PATH"), pluginDir);
        orbisk.unsetEnvironmentVariable(QStringLiteral("GST_REGISTRY"));
        orbisk.unsetEnvironmentVariable(QStringLiteral("GST_REGISTRY_FORK"));
        const bool passed = orbisk.run({"--simple-boot-test", "--logging:Main"}) && orbisk.exitCode() == 0;
        if (!passed) {
            qWarning().noquote() << orbisk.output();
        }
        return passed;
    };

    // First start in a fresh home: the plug-ins are scanned and the registry is written.
    QVERIFY(boot());
    QVERIFY2(scanCount() > 0, "the first start ran no plug-in scanner");
    QVERIFY(QFileInfo::exists(registry));
    const QDateTime written = QFileInfo(registry).lastModified();

    // Second start, nothing changed: no scanner, the registry as it was.
    const int afterFirst = scanCount();
    QVERIFY(boot());
    QCOMPARE(scanCount(), afterFirst);
    QCOMPARE(QFileInfo(registry).lastModified(), written);

    // A plug-in file appears (one that does not load): it alone is scanned, and the registry is
    // written again with it.
    {
        QFile plugin(pluginDir + QStringLiteral("/libgstobktestbroken.so"));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
        plugin.write("not a plug-in");
    }
    QVERIFY(boot());
    QVERIFY(scanCount() > afterFirst);
    QVERIFY(QFileInfo(registry).lastModified() > written);
}

void OBKApplicationTest::compiledQmlIsKeptBetweenStarts()
{
    const OrbiskProcess::Home home;
    const QDir cache(home.path() + QStringLiteral("/.cache/Tollmark/OBK-Brakka-Mod/qmlcache"));
    const auto units = [&cache] {
        QMap<QString, QDateTime> found;
        for (const QFileInfo &file : cache.entryInfoList({QStringLiteral("*.qmlc")}, QDir::Files)) {
            found.insert(file.fileName(), file.lastModified());
        }
        return found;
    };
    const auto boot = [&home] {
        OrbiskProcess orbisk(home);
        orbisk.skipLeakChecks();
        orbisk.useProgramsOwnCaches();
        const bool passed = orbisk.run({"--simple-boot-test", "--logging:Main"}) && orbisk.exitCode() == 0;
        if (!passed) {
            qWarning().noquote() << orbisk.output();
        }
        return passed;
    };

    // The first start compiles the main window's QML and keeps it.
    QVERIFY(boot());
    const QMap<QString, QDateTime> first = units();
    QVERIFY2(first.size() > 50, qPrintable(QString::number(first.size())));

    // The second start reads its units back: the same files, nearly all as they were written
    // (Qt compiles a few again each run, three of 104 when this was written).
    QVERIFY(boot());
    const QMap<QString, QDateTime> second = units();
    QCOMPARE(second.keys(), first.keys());
    QStringList compiledAgain;
    for (auto it = second.cbegin(); it != second.cend(); ++it) {
        if (it.value() != first.value(it.key())) {
            compiledAgain.append(it.key());
        }
    }
    QVERIFY2(compiledAgain.size() * 10 < first.size(), qPrintable(compiledAgain.join(QLatin1Char(' '))));
}

void OBKApplicationTest::rebootMessageThrottle_data()
{
    QTest::addColumn<QList<qint64>>("callTimesMs");
    QTest::addColumn<QList<bool>>("throttled");

    QTest::newRow("first call shows") << QList<qint64>{5000} << QList<bool>{false};
    QTest::newRow("60 s later is dropped, and restarts the window")
        << QList<qint64>{0, 60000, 160000} << QList<bool>{false, true, true};
    QTest::newRow("120 s later shows") << QList<qint64>{0, 120000} << QList<bool>{false, false};
    QTest::newRow("just inside the window") << QList<qint64>{0, 119999} << QList<bool>{false, true};
    QTest::newRow("after a dropped one, 120 s later shows")
        << QList<qint64>{0, 1000, 121000} << QList<bool>{false, true, false};
}

void OBKApplicationTest::rebootMessageThrottle()
{
    QFETCH(QList<qint64>, callTimesMs);
    QFETCH(QList<bool>, throttled);

    qint64 last = -1;
    for (qsizetype i = 0; i < callTimesMs.size(); ++i) {
        QCOMPARE(OBKApplication::_rebootMessageThrottled(last, callTimesMs.at(i)), throttled.at(i));
        QCOMPARE(last, callTimesMs.at(i));
    }
}

void OBKApplicationTest::missingParameters()
{
    OBKApplication::MissingParameterList list;
    OBKApplication::_addMissingParameter(list, 1, QStringLiteral("BAT_CAPACITY"));
    OBKApplication::_addMissingParameter(list, 1, QStringLiteral("BAT_CAPACITY"));
    OBKApplication::_addMissingParameter(list, 100, QStringLiteral("CAM_TRIG"));
    OBKApplication::_addMissingParameter(list, 100, QStringLiteral("BAT_CAPACITY"));
    OBKApplication::_addMissingParameter(list, 1, QStringLiteral("bat_capacity"));
    QCOMPARE(OBKApplication::_missingParametersText(list),
             QStringLiteral("1:BAT_CAPACITY, 100:CAM_TRIG, 100:BAT_CAPACITY, 1:bat_capacity"));
    QCOMPARE(OBKApplication::_missingParametersText({}), QString());
}

void OBKApplicationTest::criticalMessageFilter_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("filtered");

    QTest::newRow("PreArm") << "PreArm: Compass not calibrated" << true;
    QTest::newRow("Preflight capital") << "Preflight Fail: Accel" << true;
    QTest::newRow("preflight lower") << "preflight check" << true;
    QTest::newRow("PREFLIGHT upper") << "PREFLIGHT" << true;
    QTest::newRow("prearm lower is shown") << "prearm check" << false;
    QTest::newRow("PREARM upper is shown") << "PREARM" << false;
    QTest::newRow("leading blank is shown") << " PreArm: x" << false;
    QTest::newRow("other") << "Crash: Disarming" << false;
}

void OBKApplicationTest::criticalMessageFilter()
{
    QFETCH(QString, message);
    QFETCH(bool, filtered);
    QCOMPARE(OBKApplication::_isCriticalMessageFiltered(message), filtered);
}

// A warning raised while the settings load, before any window exists, is kept
// and shown once the main window is there.
void OBKApplicationTest::earlyMessageWaitsForWindow()
{
    const OrbiskProcess::Home home;
    // A folder below a plain file can never be made, not even by the superuser.
    const QString blocker = home.path() + QStringLiteral("/plain-file");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString saveDir = blocker + QStringLiteral("/Orbisk");
    storeSettings(home, {{QStringLiteral("SettingsVersion"), 9}, {QStringLiteral("savePath"), saveDir}});

    OrbiskProcess orbisk(home);
    QVERIFY(orbisk.start({"--allow-multiple", "--logging:Main,API.OBKApplication"}));
    const QString told = QStringLiteral("The save folder %1 could not be created.").arg(saveDir);
    const bool shown = orbisk.waitForOutput(told);
    ::kill(pid_t(orbisk.pid()), SIGTERM);
    QVERIFY(orbisk.waitForFinished());
    const QString output = orbisk.output();
    QVERIFY2(shown, qPrintable(output));
    // Shown through the window (the dialog log names the window's title), and only once.
    QVERIFY2(output.contains(QStringLiteral("\"Save folder\"")), qPrintable(output));
    QCOMPARE(output.count(told), 1);
}

OBK_REGISTER_TEST(OBKApplicationTest);
#include "OBKApplicationTest.moc"
