#include "FactSystem/SettingsFact.h"
#include "Settings/AppSettings.h"
#include "Settings/NTRIPSettings.h"
#include "Settings/SecretSettingsStore.h"
#include "Settings/SettingsTestHelpers.h"

#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Secret settings on a system where no credential store answers (no D-Bus
// session): the value lasts for the run, a warning says so, and nothing falls
// back to clear text in the settings file.
class SecretSettingsNoStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void secretKeptInMemoryOnly();
    void clearTextOfOlderFileIsLeftAlone();

private:
    static QByteArray _settingsFileBytes();
};

void SecretSettingsNoStoreTest::initTestCase()
{
    // Before anything in this process speaks D-Bus: a bus that cannot exist.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/obk-no-session-bus");
    SettingsTestHelpers::useIniSettingsFile();
}

void SecretSettingsNoStoreTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

QByteArray SecretSettingsNoStoreTest::_settingsFileBytes()
{
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SecretSettingsNoStoreTest::secretKeptInMemoryOnly()
{
    SettingsTestHelpers::typeTokenWithoutStore();
    if (QTest::currentTestFailed()) {
        return;
    }

    QVERIFY(!_settingsFileBytes().contains("typed-this-run"));
}

void SecretSettingsNoStoreTest::clearTextOfOlderFileIsLeftAlone()
{
    // Not moved, so not lost; and nothing new is written in clear.
    QSettings().setValue(QStringLiteral("NTRIP/ntripPassword"), QStringLiteral("from-an-older-file"));
    SettingsTestHelpers::restartSettingsManager();
    QSignalSpy stored(SecretSettingsStore::instance(), &SecretSettingsStore::secretStored);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("credential store did not answer")));
    Fact *password = SettingsManager::instance()->ntripSettings()->ntripPassword();
    QVERIFY(stored.wait(10000));
    QCOMPARE(stored.first().at(1).toBool(), false);
    QCOMPARE(password->rawValue().toString(), QStringLiteral("from-an-older-file"));
    QCOMPARE(QSettings().value(QStringLiteral("NTRIP/ntripPassword")).toString(), QStringLiteral("from-an-older-file"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("credential store did not answer")));
    password->setRawValue(QStringLiteral("typed-this-run"));
    QVERIFY(stored.wait(10000));
    QVERIFY(!_settingsFileBytes().contains("typed-this-run"));
}

OBK_REGISTER_TEST(SecretSettingsNoStoreTest);
#include "SecretSettingsNoStoreTest.moc"
