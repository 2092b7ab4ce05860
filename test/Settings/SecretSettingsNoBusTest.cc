#include "FactSystem/SettingsFact.h"
#include "Settings/AppSettings.h"
#include "Settings/SecretSettingsStore.h"
#include "Settings/SettingsTestHelpers.h"

#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A desktop with no D-Bus session bus: the keychain libraries would launch a
// bus of their own (dbus-launch, then a dbus-daemon that outlives the
// program). There is no store then, and nothing may try to start one: a
// stand-in dbus-launch first on the PATH records any attempt.
class SecretSettingsNoBusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sessionBusExists_data();
    void sessionBusExists();
    void noBusMeansNoStoreAndNoLaunchedBus();

private:
    QString _launchRecord() const { return _dir.filePath(QStringLiteral("dbus-launch-called")); }
    QString _runtimeDir() const { return _dir.filePath(QStringLiteral("runtime")); }

    QTemporaryDir _dir;
};

void SecretSettingsNoBusTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    QVERIFY(_dir.isValid());
    QVERIFY(QDir(_dir.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(_dir.path()).mkpath(QStringLiteral("runtime")));
    QFile launcher(_dir.filePath(QStringLiteral("bin/dbus-launch")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit 1\n").arg(_launchRecord()).toUtf8());
    launcher.close();
    QVERIFY(launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // What a desktop without a session bus looks like; with an X display the
    // libraries would auto-launch one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DISPLAY", ":4242");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(_runtimeDir()));
    qputenv("PATH", QFile::encodeName(_dir.filePath(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
}

void SecretSettingsNoBusTest::cleanup()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QFile::remove(_runtimeDir() + QStringLiteral("/bus"));
}

void SecretSettingsNoBusTest::sessionBusExists_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("busInRuntimeDir");
    QTest::addColumn<bool>("exists");

    QTest::newRow("neither") << QByteArray() << false << false;
    QTest::newRow("address") << QByteArray("unix:path=/run/user/1000/bus") << false << true;
    QTest::newRow("bus in the runtime folder") << QByteArray() << true << true;
}

void SecretSettingsNoBusTest::sessionBusExists()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, busInRuntimeDir);
    QFETCH(bool, exists);

    if (!address.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    if (busInRuntimeDir) {
        QFile bus(_runtimeDir() + QStringLiteral("/bus"));
        QVERIFY(bus.open(QIODevice::WriteOnly));
    }
    QCOMPARE(SecretSettingsStore::sessionBusExists(), exists);
}

void SecretSettingsNoBusTest::noBusMeansNoStoreAndNoLaunchedBus()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
    AppMessageRecorder told;
    SettingsTestHelpers::typeTokenWithoutStore();
    if (QTest::currentTestFailed()) {
        return;
    }

    QCOMPARE(told.texts().size(), 1);
    QVERIFY(told.contains(QStringLiteral("No secure credential store answered")));
    QVERIFY2(!QFile::exists(_launchRecord()), "a session bus was launched");
}

OBK_REGISTER_TEST(SecretSettingsNoBusTest);
#include "SecretSettingsNoBusTest.moc"
