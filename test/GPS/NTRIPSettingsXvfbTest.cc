/*
 * Drives the settings page with real clicks and keys through three connection attempts: a refused
 * login, a repeat with the same password, and one with the password corrected on the page. Values
 * go in through the settings singleton, and results are read both from NTRIPManager and from the
 * items on the page. The settings and the manager belong to the whole process, so cleanup() has to
 * switch the connection off again.
 */
#include "RtklibCaster.h"
#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "GPS/NTRIPManager.h"
#include "Settings/NTRIPSettings.h"
#include "Settings/SettingsManager.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The NTRIP/RTK settings page in the main window against a real caster (rtklib's str2str): after
// the caster refuses the login, the server fields can be corrected and Connect connects.
class NTRIPSettingsXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    NTRIPSettingsXvfbTest() : MainWindowFixture(envFlag, "NTRIPSettingsXvfbTest", "ntrip-settings") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void) setUpWindowCase(); }
    void cleanup();
    void refusedLoginIsCorrectedOnThePage();

private:
    static constexpr const char *envFlag = "OBK_NTRIP_SETTINGS_ON_DISPLAY";
    // An item that is not found gives an empty string, so a comparison fails instead of
    // dereferencing null.
    QString text(const QString &name) const { return find(name) ? find(name)->property("text").toString() : QString(); }

    RtklibCaster _caster;
};

void NTRIPSettingsXvfbTest::cleanup()
{
    // Off the display the test body returns early too, so there is nothing to take down.
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // Switched off first, while the window and the caster still exist, so the setting does not
    // stay on after the case.
    SettingsManager::instance()->ntripSettings()->ntripServerConnectEnabled()->setRawValue(false);
    closeWindow();
    _caster.stop();
}

void NTRIPSettingsXvfbTest::refusedLoginIsCorrectedOnThePage()
{
    if (!onDisplay()) {
        return;
    }
    QString error;
    QVERIFY2(_caster.start(&error), qPrintable(error));
    NTRIPSettings *settings = SettingsManager::instance()->ntripSettings();
    settings->ntripServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    // The port is read from the running caster, which is why start() comes before the settings.
    settings->ntripServerPort()->setRawValue(_caster.casterPort());
    settings->ntripUsername()->setRawValue(QStringLiteral("user"));
    settings->ntripPassword()->setRawValue(QStringLiteral("wrong"));
    settings->ntripMountpoint()->setRawValue(QStringLiteral("TEST"));
    NTRIPManager *manager = NTRIPManager::instance();
    manager->init();

    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_NTRIP/RTK")));
    QVERIFY(shown(QStringLiteral("settingsPage_NTRIPRTK")));
    QVERIFY(clickShown(QStringLiteral("ntripConnectButton")));
    QTRY_COMPARE_WITH_TIMEOUT(manager->connectionStatus(), NTRIPManager::Error, kWaitMs);
    QVERIFY2(manager->statusMessage().startsWith(QLatin1String("Authentication failed (401)")),
             qPrintable(manager->statusMessage()));
    QQuickItem *password = shown(QStringLiteral("ntripPasswordField"));
    QVERIFY(password);
    // The fields must open for editing after the error although the connection setting is still
    // on.
    QTRY_VERIFY_WITH_TIMEOUT(password->isEnabled(), kWaitMs);
    QVERIFY(find(QStringLiteral("ntripHostField"))->isEnabled());
    QCOMPARE(text(QStringLiteral("ntripConnectButton")), QStringLiteral("Connect"));
    screenshot(QStringLiteral("login-refused"));

    // Connect tries again with the settings as they stand: refused once more, still switched on.
    QList<NTRIPManager::ConnectionStatus> seen;
    // The status is already Error before the click, so waiting for Error alone would succeed at
    // once. Recording the changes shows that a new attempt passed through Connecting.
    const QMetaObject::Connection follow = connect(manager, &NTRIPManager::connectionStatusChanged, this,
                                                   [&] { seen.append(manager->connectionStatus()); });
    QVERIFY(clickShown(QStringLiteral("ntripConnectButton")));
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(NTRIPManager::Connecting) && manager->connectionStatus() == NTRIPManager::Error,
                             kWaitMs);
    // The lambda holds a reference to the local list, and later changes are of no interest to it.
    disconnect(follow);
    QVERIFY(!seen.contains(NTRIPManager::Disconnected));
    QVERIFY(settings->ntripServerConnectEnabled()->rawValue().toBool());

    // The corrected password connects.
    QVERIFY(clickShown(QStringLiteral("ntripPasswordField")));
    // Ctrl+A selects the old text, so the typed characters replace "wrong" instead of being added
    // to it.
    QTest::keyClick(_window.get(), Qt::Key_A, Qt::ControlModifier);
    for (const char c : {'p', 'a', 's', 's'}) {
        QTest::keyClick(_window.get(), c);
    }
    // Return commits the field, and that alone leads to a new attempt; Connect is not clicked
    // again.
    QTest::keyClick(_window.get(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(manager->connectionStatus(), NTRIPManager::Connected, kWaitMs);
    QCOMPARE(settings->ntripPassword()->rawValue().toString(), QStringLiteral("pass"));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("ntripConnectButton")), QStringLiteral("Disconnect"), kWaitMs);
    // Once connected, the same field is locked again.
    QVERIFY(!password->isEnabled());
    screenshot(QStringLiteral("connected"));
}

OBK_REGISTER_TEST(NTRIPSettingsXvfbTest);
#include "NTRIPSettingsXvfbTest.moc"
