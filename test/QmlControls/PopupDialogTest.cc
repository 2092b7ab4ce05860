/*
 * Shows small QML windows, opens popup dialogs in them through a factory, and drives them with
 * mouse clicks and Escape. Each test gets a fresh fixture, and the window it shows becomes the
 * shared target for item lookup and clicks, so a window has to be shown first. Outcomes are read
 * from the dialog's signals and properties and from counters on the window. Since a closing dialog
 * is deleted unless told otherwise, tests hold it in a QPointer and can wait for that to turn
 * null.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// OBKPopupDialog and what opens it: the buttons its flags give, accepting and
// rejecting against the window's validation errors, and its lifetime.
class PopupDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonsFromFlags_data();
    void buttonsFromFlags();
    void invalidFieldBlocksAcceptOnly_data();
    void invalidFieldBlocksAcceptOnly();
    void preventCloseHoldsOnce();
    void factoryOpensAndDialogGoesOnClose();
    void factoryWithBrokenComponentGivesNull();
    void messageDialogCallsItsFunctions();

private:
    // A window with the error count and a factory for a dialog whose body is `dialog`;
    // the dialog is opened with `buttons` and returned.
    QObject *openDialog(const QByteArray &buttons, const QByteArray &dialog = QByteArray());
    QQuickItem *dialogItem(const char *objectName) const;
    void click(QQuickItem *item);

    std::unique_ptr<QuickControlFixture> _fixture;
    QQuickWindow *_window = nullptr;
};

void PopupDialogTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void PopupDialogTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
}

void PopupDialogTest::cleanup()
{
    _window = nullptr;
    _fixture.reset();
}

// Both arguments are pasted into the QML source: buttons as the value of the dialog's buttons
// property, dialog as extra lines in its body. Returns null when the window is not exposed, the
// factory gives no dialog, or the dialog is not fully open within 10 seconds, so callers check the
// result first.
QObject *PopupDialogTest::openDialog(const QByteArray &buttons, const QByteArray &dialog)
{
    // The error count starts at 1, not 0, so these dialogs open over an error that is already
    // there. That alone does not hold back Ok: preventCloseHoldsOnce() accepts with the count at
    // 1.
    _window = _fixture->showWindow("Window {\n"
                                   "    width: 640; height: 480\n"
                                   "    property int validationErrorCount: 1\n"
                                   "    property var lastDialog: null\n"
                                   "    OBKPopupDialogFactory { objectName: \"factory\"; dialogComponent: Component {\n"
                                   "        OBKPopupDialog { title: \"Dialog\"; buttons: " + buttons + "\n" + dialog + "\n"
                                   "    } } }\n"
                                   "}");
    if (!_window || !QTest::qWaitForWindowExposed(_window)) {
        return nullptr;
    }
    auto *factory = _window->findChild<QObject *>(QStringLiteral("factory"));
    QVariant result;
    // Functions written in QML take and return QVariant through invokeMethod, so the dialog comes
    // back wrapped. The invalid QVariant stands for no extra properties.
    QMetaObject::invokeMethod(factory, "open", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QVariant()));
    auto *opened = result.value<QObject *>();
    // opened turns true only once any enter transition has finished; clicking sooner could hit a
    // dialog that is still moving.
    if (opened && !QTest::qWaitFor([opened] { return opened->property("opened").toBool(); }, 10000)) {
        return nullptr;
    }
    return opened;
}

// The search starts from the window and not from the dialog, because a popup is not itself an item
// and its visible parts hang in the window's overlay.
QQuickItem *PopupDialogTest::dialogItem(const char *objectName) const
{
    return QuickControlFixture::findItem(_window->contentItem(), QLatin1String(objectName));
}

// Waits for a frame before computing the centre, so the item's position is taken after that frame.
// A failed wait returns from this helper only, and the calling test carries on without the click.
void PopupDialogTest::click(QQuickItem *item)
{
    QVERIFY(QuickControlFixture::waitForFrame(_window));
    QTest::mouseClick(_window, Qt::LeftButton, {}, QuickControlFixture::centreOf(item));
}

void PopupDialogTest::buttonsFromFlags_data()
{
    QTest::addColumn<QByteArray>("buttons");
    QTest::addColumn<QString>("acceptText"); // empty: hidden
    QTest::addColumn<QString>("rejectText");
    QTest::addColumn<bool>("escapeRejects");

    QTest::newRow("Save|Cancel") << QByteArray("Dialog.Save | Dialog.Cancel") << "Save" << "Cancel" << true;
    QTest::newRow("Ok alone") << QByteArray("Dialog.Ok") << "Ok" << QString() << false;
    // Ok and Open both belong to the single accept button, which takes the text of Ok.
    QTest::newRow("Ok|Open: first flag wins") << QByteArray("Dialog.Ok | Dialog.Open") << "Ok" << QString() << false;
    QTest::newRow("Yes|No") << QByteArray("Dialog.Yes | Dialog.No") << "Yes" << "No" << true;
    QTest::newRow("Close alone") << QByteArray("Dialog.Close") << QString() << "Close" << true;
    QTest::newRow("defaults") << QByteArray("Dialog.RestoreDefaults | Dialog.Abort") << "Restore to Defaults" << "Abort" << true;
}

void PopupDialogTest::buttonsFromFlags()
{
    QFETCH(QByteArray, buttons);
    QFETCH(QString, acceptText);
    QFETCH(QString, rejectText);
    QFETCH(bool, escapeRejects);

    QPointer<QObject> dialog = openDialog(buttons);
    QVERIFY(dialog);
    // Both buttons exist whatever the flags are; an unused one is only invisible, so the lookup
    // must succeed for each.
    QQuickItem *accept = dialogItem("popupDialog_acceptButton");
    QQuickItem *reject = dialogItem("popupDialog_rejectButton");
    QVERIFY(accept && reject);
    QCOMPARE(accept->isVisible(), !acceptText.isEmpty());
    QCOMPARE(reject->isVisible(), !rejectText.isEmpty());
    if (!acceptText.isEmpty()) {
        QCOMPARE(accept->property("text").toString(), acceptText);
        // The minimum holds for short texts such as Ok too: a button 40 high has to be at least 60
        // wide.
        QVERIFY(accept->width() >= accept->height() * 1.5);
    }
    if (!rejectText.isEmpty()) {
        QCOMPARE(reject->property("text").toString(), rejectText);
    }
    QCOMPARE(dialogItem("popupDialog_title")->property("text").toString(), QStringLiteral("Dialog"));

    // The dialog's type is defined in QML, so there is no C++ member pointer for its signals and
    // the string form is needed.
    QSignalSpy rejected(dialog, SIGNAL(rejected()));
    // Neither a press beside the frame nor Escape closes a dialog without a way out.
    QTest::mouseClick(_window, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(_window, Qt::Key_Escape);
    // The press and Escape are counted together: with a reject button the two give exactly one
    // rejected(), without one they give none.
    if (escapeRejects) {
        QCOMPARE(rejected.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    } else {
        QCOMPARE(rejected.count(), 0);
        QVERIFY(dialog->property("opened").toBool());
    }
}

void PopupDialogTest::invalidFieldBlocksAcceptOnly_data()
{
    QTest::addColumn<QByteArray>("buttons");
    QTest::addColumn<QByteArray>("press");
    QTest::addColumn<bool>("bypass");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Ok is refused") << QByteArray("Dialog.Ok | Dialog.Cancel") << QByteArray("popupDialog_acceptButton") << false << false;
    QTest::newRow("Cancel always closes") << QByteArray("Dialog.Ok | Dialog.Cancel") << QByteArray("popupDialog_rejectButton") << false << true;
    // Close shares the reject button with Cancel but is held back by the error as Ok is: the flag
    // decides, not the button pressed.
    QTest::newRow("Close is refused") << QByteArray("Dialog.Ok | Dialog.Close") << QByteArray("popupDialog_rejectButton") << false << false;
    QTest::newRow("bypass lets Ok through") << QByteArray("Dialog.Ok | Dialog.Cancel") << QByteArray("popupDialog_acceptButton") << true << true;
}

void PopupDialogTest::invalidFieldBlocksAcceptOnly()
{
    QFETCH(QByteArray, buttons);
    QFETCH(QByteArray, press);
    QFETCH(bool, bypass);
    QFETCH(bool, closes);

    QPointer<QObject> dialog = openDialog(buttons, "bypassNavigationCheck: " + QByteArray(bypass ? "true" : "false")
                                                       + "\nOBKTextField { objectName: \"field\"; text: \"abc\" }");
    QVERIFY(dialog);
    QQuickItem *field = dialogItem("field");
    QVERIFY(field);
    // One error was open before the dialog; the field adds its own.
    QVERIFY(QMetaObject::invokeMethod(field, "showValidationError", Q_ARG(QVariant, QStringLiteral("Not a number")),
                                      Q_ARG(QVariant, QStringLiteral("1")), Q_ARG(QVariant, true)));
    QCOMPARE(_window->property("validationErrorCount").toInt(), 2);

    QSignalSpy accepted(dialog, SIGNAL(accepted()));
    QSignalSpy rejected(dialog, SIGNAL(rejected()));
    click(dialogItem(press.constData()));
    QCOMPARE(accepted.count() + rejected.count(), closes ? 1 : 0);
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        // The field's own error leaves with the dialog: 2 goes back to the 1 from before it
        // opened.
        QCOMPARE(_window->property("validationErrorCount").toInt(), 1);
    } else {
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(_window->property("validationErrorCount").toInt(), 2);
    }
}

// The handler sets preventClose on the first accept only. The dialog stays open that time and the
// flag is back at false afterwards, so the second accept, with acceptCount at 2, closes it.
void PopupDialogTest::preventCloseHoldsOnce()
{
    QPointer<QObject> dialog = openDialog("Dialog.Ok",
                                          "property int acceptCount: 0\n"
                                          "onAccepted: { acceptCount++; if (acceptCount === 1) preventClose = true }");
    QVERIFY(dialog);
    click(dialogItem("popupDialog_acceptButton"));
    QCOMPARE(dialog->property("acceptCount").toInt(), 1);
    QVERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("preventClose").toBool(), false);

    click(dialogItem("popupDialog_acceptButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
}

void PopupDialogTest::factoryOpensAndDialogGoesOnClose()
{
    _window = _fixture->showWindow("Window {\n"
                                   "    width: 640; height: 480\n"
                                   "    property int validationErrorCount: 0\n"
                                   "    OBKPopupDialogFactory { objectName: \"factory\"; dialogComponent: Component {\n"
                                   "        OBKPopupDialog { buttons: Dialog.Ok; destroyOnClose: false } } }\n"
                                   "}");
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    auto *factory = _window->findChild<QObject *>(QStringLiteral("factory"));
    QVariant result;
    QVariantMap props{{QStringLiteral("title"), QStringLiteral("Given")}};
    QVERIFY(QMetaObject::invokeMethod(factory, "open", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, props)));
    QPointer<QObject> dialog = result.value<QObject *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Given"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
    // As large as the window it covers.
    QCOMPARE(dialog->property("width").toReal(), 640.0);

    click(dialogItem("popupDialog_acceptButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 10000);
    // Kept on request; the default goes with the close.
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() requests, so they are flushed by hand.
    // Without this a pending deletion would go unnoticed and the check below would pass too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
}

void PopupDialogTest::factoryWithBrokenComponentGivesNull()
{
    // Qt.createComponent() on a file that does not exist yields a component in an error state
    // rather than null, so open() gets as far as trying to create a dialog from it.
    _window = _fixture->showWindow("Window {\n"
                                   "    OBKPopupDialogFactory { objectName: \"factory\"; dialogComponent: Qt.createComponent(\"Missing.qml\") }\n"
                                   "}");
    QVERIFY(_window);
    auto *factory = _window->findChild<QObject *>(QStringLiteral("factory"));
    QVERIFY(factory);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Component is not ready")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("OBKPopupDialogFactory: Failed to create dialog from dialogComponent")));
    QVariant result;
    // The call itself succeeds; the failure shows as a null result and the two warnings, each of
    // which has to appear for the test to pass.
    QVERIFY(QMetaObject::invokeMethod(factory, "open", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QVariant())));
    QVERIFY(result.value<QObject *>() == nullptr);
}

void PopupDialogTest::messageDialogCallsItsFunctions()
{
    // The callbacks are JavaScript functions that count on the window, so the dialog is opened by
    // a function inside the QML.
    _window = _fixture->showWindow("Window {\n"
                                   "    width: 900; height: 480\n"
                                   "    property int validationErrorCount: 0\n"
                                   "    property int accepts: 0\n"
                                   "    property int closes: 0\n"
                                   "    function openMessage() {\n"
                                   "        return factory.open({ title: \"Vehicle\", text: \"Reboot now?\", buttons: Dialog.Ok | Dialog.Cancel,\n"
                                   "                              acceptFunction: () => accepts++, closeFunction: () => closes++ })\n"
                                   "    }\n"
                                   "    OBKPopupDialogFactory { id: factory; dialogComponent: Component { OBKSimpleMessageDialog {} } }\n"
                                   "}");
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    struct Case {
        const char *button;
        // Running total after this case, not its own share: Ok brings it to 1 and Cancel leaves it
        // there.
        int accepts;
    };
    for (const Case &c : {Case{"popupDialog_acceptButton", 1}, Case{"popupDialog_rejectButton", 1}}) {
        QVariant result;
        QVERIFY(QMetaObject::invokeMethod(_window, "openMessage", Q_RETURN_ARG(QVariant, result)));
        QPointer<QObject> dialog = result.value<QObject *>();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        // The first dialog has been destroyed by the time the second opens, so the text found
        // belongs to the current one.
        QQuickItem *label = QuickControlFixture::findText(_window->contentItem(), QStringLiteral("Reboot now?"));
        QVERIFY(label);
        // A third of the window on the desktop.
        QCOMPARE(label->width(), 300.0);
        click(dialogItem(c.button));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        QCOMPARE(_window->property("accepts").toInt(), c.accepts);
    }
    // One accepted and one rejected dialog add up to 2, so closeFunction is not tied to Cancel
    // alone.
    QCOMPARE(_window->property("closes").toInt(), 2);
}

OBK_REGISTER_TEST(PopupDialogTest);
#include "PopupDialogTest.moc"
