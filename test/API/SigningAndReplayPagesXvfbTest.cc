/*
 * Each case drives QML pages with real mouse clicks inside a window on an X server, and checks
 * what they show against the key store or a replayed log. A case entered without the display flag
 * hands itself to XvfbRun and returns; its body runs only where the flag is set. There, show()
 * builds the page from a QML snippet and must succeed before the lookup helpers are used, since
 * they go through the view and page it stores. The key store is one shared instance, so the key
 * cases empty it at both ends.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Comms/LinkManager.h"
#include "Comms/LogReplayLink.h"
#include "Comms/MAVLinkProtocol.h"
#include "MAVLink/Signing/MAVLinkSigningKeys.h"
#include "MAVLink/Signing/SigningKeyVault.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

namespace {
// The program's link manager; its constructor is for the program and for tests.
class ReplayLinks : public LinkManager
{
public:
    ReplayLinks() = default;
};
} // namespace

// The key page and the replay status bar in a real window of a real X server, driven with the
// mouse where the operator would click.
class SigningAndReplayPagesXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keyPageAddsAndListsKeys();
    void keyPageSaysWhyAKeyWasNotAdded();
    void statusBarPlaysSampleLog();

private:
    // Passed both to the check for a display and to the call that hands the case over, so the two
    // must keep using the same name.
    static constexpr const char *envFlag = "OBK_SIGNING_REPLAY_PAGES_ON_DISPLAY";
    QQuickItem *show(const QByteArray &qml);
    QQuickItem *find(const QString &name) const { return XvfbRun::find(_view->contentItem(), name); }
    // The add dialog, opened from the page's button; null when it did not open.
    QObject *openAddDialog();
    // Searches the QObject tree, so it also reaches objects that are not visual items, such as the
    // dialog; find() walks visual items only. The page must already be shown.
    QObject *child(const char *name) const { return _page->findChild<QObject *>(QLatin1String(name)); }
    QString text(const QString &name) const
    {
        // A missing item yields a marker such as "<no totalText>", so a failed comparison names
        // the item instead of crashing on null.
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }

    // Declared before the page so that it is destroyed after it: the page item was created by this
    // view's engine.
    std::unique_ptr<QQuickView> _view;
    std::unique_ptr<QQuickItem> _page;
};

void SigningAndReplayPagesXvfbTest::initTestCase()
{
    if (XvfbRun::onDisplay(envFlag)) {
        // On any other platform plugin the window would not be on the X server at all.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        SettingsManager::instance()->init();
        MAVLinkSigningKeys::setVault(SigningKeyVault());
        return;
    }
    XvfbRun::requireXvfb();
}

// Returns null when the QML does not build an item or the window is not exposed in time; clicks
// need an exposed window.
QQuickItem *SigningAndReplayPagesXvfbTest::show(const QByteArray &qml)
{
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->setColor(Qt::white);
    _view->resize(900, 600);
    QQmlComponent component(_view->engine());
    component.setData(qml, QUrl());
    _page.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!_page) {
        // The caller's check would only say that show() failed; this puts the QML error into the
        // test log.
        qWarning() << component.errorString();
        return nullptr;
    }
    // Sets the visual parent only; the unique_ptr still owns the item.
    _page->setParentItem(_view->contentItem());
    _view->show();
    return QTest::qWaitForWindowExposed(_view.get()) ? _page.get() : nullptr;
}

// Waits for "opened", which a Qt Quick popup reports only once its opening transition is over, so
// the fields are ready when this returns.
QObject *SigningAndReplayPagesXvfbTest::openAddDialog()
{
    XvfbRun::click(find(QStringLiteral("addKeyButton")));
    QObject *dialog = child("addKeyDialog");
    if (!dialog || !QTest::qWaitFor([dialog] { return dialog->property("opened").toBool(); }, 10000)) {
        return nullptr;
    }
    return dialog;
}

void SigningAndReplayPagesXvfbTest::keyPageAddsAndListsKeys()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SigningAndReplayPagesXvfbTest");
        return;
    }
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    keys->removeAllKeys();
    QVERIFY(show("import Orbisk.AppSettings\nSigningKeyManager { width: 900; height: 600 }"));
    QCOMPARE(text(QStringLiteral("activeKeyLabel")), QStringLiteral("Active Key: None"));
    QVERIFY(find(QStringLiteral("noKeysLabel"))->isVisible());

    QObject *dialog = openAddDialog();
    QVERIFY(dialog);
    QObject *name = child("keyNameField");
    QObject *passphrase = child("passphraseField");
    QVERIFY(name && passphrase);
    name->setProperty("text", QStringLiteral("field"));
    // Seven characters are one short of valid and the eight set next are just enough, which pins
    // the limit from both sides.
    passphrase->setProperty("text", QStringLiteral("1234567"));
    QVERIFY(!dialog->property("inputValid").toBool());
    passphrase->setProperty("text", QStringLiteral("12345678"));
    QVERIFY(dialog->property("inputValid").toBool());
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    // The pass phrase is being turned into a key: the page says so and takes no other key.
    QVERIFY(keys->deriving());
    QVERIFY(find(QStringLiteral("derivingIndicator"))->isVisible());
    QVERIFY(!find(QStringLiteral("addKeyButton"))->isEnabled());

    // 600,000 rounds: seconds on a busy machine, far more under the address checker.
    QTRY_COMPARE_WITH_TIMEOUT(keys->keys()->count(), 1, 180000);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("noKeysLabel"))->isVisible(), 10000);
    QCOMPARE(keys->keyNames(), QStringList{QStringLiteral("field")});
    QVERIFY(!find(QStringLiteral("derivingIndicator"))->isVisible());
    QVERIFY(find(QStringLiteral("addKeyButton"))->isEnabled());
    QVERIFY(!dialog->property("opened").toBool());
    keys->removeAllKeys();
}

void SigningAndReplayPagesXvfbTest::keyPageSaysWhyAKeyWasNotAdded()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SigningAndReplayPagesXvfbTest");
        return;
    }
    const QString refusal = QStringLiteral("Could not add key. Name may already exist or input is invalid.");
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    keys->removeAllKeys();
    // A raw key needs no derivation, so the name is in use before the page opens.
    QVERIFY(keys->addRawKey(QStringLiteral("taken"), keys->generateRandomHexKey()));
    QVERIFY(show("import Orbisk.AppSettings\nSigningKeyManager { width: 900; height: 600 }"));

    // Refused at once: the dialog comes back on the same name with the reason.
    QObject *dialog = openAddDialog();
    QVERIFY(dialog);
    auto *error = qobject_cast<QQuickItem *>(child("addKeyError"));
    QVERIFY(error);
    QVERIFY(!error->isVisible());
    child("keyNameField")->setProperty("text", QStringLiteral("taken"));
    child("passphraseField")->setProperty("text", QStringLiteral("12345678"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    // Both conditions are needed: the dialog has to be open again and also show the reason.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool() && error->isVisible(), 10000);
    QCOMPARE(error->property("text").toString(), refusal);
    QCOMPARE(child("keyNameField")->property("text").toString(), QStringLiteral("taken"));
    // The name is kept for correction, but the pass phrase has to be typed again.
    QCOMPARE(child("passphraseField")->property("text").toString(), QString());
    QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
    // Without this wait, the next openAddDialog() could take the old opening for a new one.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("opened").toBool(), 10000);

    // Refused once the key is derived: the name was taken meanwhile.
    dialog = openAddDialog();
    QVERIFY(dialog);
    // The same error item serves both openings, so the first refusal must not linger in a fresh
    // dialog.
    QVERIFY(!error->isVisible());
    child("keyNameField")->setProperty("text", QStringLiteral("late"));
    child("passphraseField")->setProperty("text", QStringLiteral("12345678"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    QVERIFY(keys->deriving());
    // The name was free when the dialog was accepted; taking it during derivation makes the
    // refusal come at the end, hence the long wait below.
    QVERIFY(keys->addRawKey(QStringLiteral("late"), keys->generateRandomHexKey()));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool() && error->isVisible(), 180000);
    QCOMPARE(error->property("text").toString(), refusal);
    QCOMPARE(child("keyNameField")->property("text").toString(), QStringLiteral("late"));
    QVERIFY(!keys->deriving());
    // "late" is listed once: the raw key stays and the derived one is dropped.
    QCOMPARE(keys->keyNames(), (QStringList{QStringLiteral("taken"), QStringLiteral("late")}));
    keys->removeAllKeys();
}

void SigningAndReplayPagesXvfbTest::statusBarPlaysSampleLog()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "SigningAndReplayPagesXvfbTest");
        return;
    }
    MAVLinkProtocol protocol;
    ReplayLinks manager;
    QVERIFY(show("import Orbisk\nimport \"qrc:/qml/Orbisk/MainWindow\"\nLogReplayStatusBar { width: 900 }"));
    QCOMPARE(text(QStringLiteral("playPauseButton")), QStringLiteral("Play"));
    QVERIFY(find(QStringLiteral("loadLogButton"))->isVisible());

    LogReplayLink *link = manager.startLogReplay(
        OBKTest::autopilotDataPath(QStringLiteral("samples/mavlink-tlog/copter-4.7-sitl-flight.tlog")));
    QVERIFY(link);
    QObject *controller = _page->property("controller").value<QObject *>();
    QVERIFY(controller);
    // Handing over the link directly takes the place of choosing a file through the load button.
    controller->setProperty("link", QVariant::fromValue<QObject *>(link));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("totalText")), QStringLiteral("01m:38s"), 30000);
    // Playback starts without a click. The button names what the next click does, so "Pause" means
    // the log is playing.
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("playPauseButton")), QStringLiteral("Pause"), 30000);
    QVERIFY(!find(QStringLiteral("loadLogButton"))->isVisible());

    XvfbRun::click(find(QStringLiteral("playPauseButton")));
    QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("playPauseButton")), QStringLiteral("Play"), 30000);
    link->disconnect();
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("loadLogButton"))->isVisible(), 30000);
    // The page and view are members and would outlive the local link manager, so they are torn
    // down first, the item before its engine.
    _page.reset();
    _view.reset();
    manager.disconnectAll();
}

OBK_REGISTER_TEST(SigningAndReplayPagesXvfbTest);
#include "SigningAndReplayPagesXvfbTest.moc"
