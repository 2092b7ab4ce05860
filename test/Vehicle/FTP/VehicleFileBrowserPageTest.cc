/*
 * The page under test is QML, so the cases reach it from C++ by object name, property and
 * invokeMethod(); an item renamed in the QML shows up here as a null pointer at run time, not as a
 * compile error. showPage() builds a file server, a vehicle and a window for the case, and
 * showListing() goes on to fill the remote folder, hand the vehicle to the page's controller and
 * click refresh. Items are then looked up with findItem() and clicked through the window. Listings
 * and downloads finish through the event loop, so their results are awaited with timeouts.
 * cleanup() takes the page, the window and the fixture apart again, in that order.
 */
#include "FTPPeerFixture.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "QmlControls/ColoredSvgImageProvider.h"
#include "QmlControls/OBKPalette.h"
#include "Vehicle/FTP/FTPController.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The file browser page in a Qt Quick window on the scripted vehicle's file server, driven as
// the operator drives it: refresh, the names shown as plain text, a file downloaded through its
// row's button and the folder dialog, the question before a long download, and the folders that
// can never be deleted. It runs on the process's own platform and again, in a
// child process, in a real window of an X server of its own (Xvfb); that run leaves a picture
// of the page in the build tree (test/artefacts) for a person to look at.
class VehicleFileBrowserPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, failed and skipped ones
    // too, so it must cope with a page that was never created.
    void cleanup();

    void listsAndDownloads();
    void listsAndDownloadsInXServer();
    void largeDownloadAsksFirst_data();
    void largeDownloadAsksFirst();
    void folderDeletion_data();
    void folderDeletion();
    void protectedFoldersKeepDeleteDisabled();
    void failedListingSaysWhy_data();
    void failedListingSaysWhy();

private:
    // `ftp` goes to the scripted server as its behaviour; the default is an empty object. The page
    // comes up without a vehicle: the caller still has to invoke _setActiveVehicle on the
    // controller before refreshing.
    bool showPage(const QJsonObject &ftp = {});
    // Shows the page on the peer's root holding `files` (name, size) and `folders`, listed.
    bool showListing(const QList<QPair<QString, qint64>> &files, const QStringList &folders);
    // Null until the listing has created that row, which is why callers poll for it.
    QQuickItem *row(const QString &name) const;
    QQuickItem *rowChild(const QString &rowName, const QString &objectName) const;
    QQuickItem *messageDialogText() const;
    FTPController *controller() const;
    QQuickItem *findItem(const std::function<bool(QQuickItem *)> &match) const;
    bool click(QQuickItem *item);

    // Declared before the window so that, even without cleanup(), the window is destroyed before
    // the vehicle it may be showing.
    std::unique_ptr<FTPPeerFixture> _fixture;
    std::unique_ptr<QQuickView> _view;
    // Owned by this class, not by the window: setParentItem() sets the visual parent only, so
    // cleanup() has to delete it.
    QQuickItem *_page = nullptr;

    // Set in the child process: the platform it must run on.
    static constexpr char kPlatformVariable[] = "OBK_PAGE_TEST_PLATFORM";
};

bool VehicleFileBrowserPageTest::showPage(const QJsonObject &ftp)
{
    _fixture = std::make_unique<FTPPeerFixture>();
    if (!_fixture->startServer(ftp)) {
        return false;
    }

    _view = std::make_unique<QQuickView>();
    _view->setTitle(QStringLiteral("Vehicle Files"));
    // The import path and the image provider have to be in place before the component below is
    // compiled and created. The engine takes ownership of the provider, so it is not deleted here.
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // The program's engine draws its tinted icons with this provider.
    _view->engine()->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _view->resize(640, 480);
    // The page's texts take the program's colours: it is shown on the program's window colour.
    _view->setColor(OBKPalette().window());
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.Controls\nFTPFileBrowser { width: 640; height: 480 }", QUrl());
    // In the window before it completes, as in the program: its dialogs find their window then.
    _page = qobject_cast<QQuickItem *>(component.beginCreate(_view->engine()->rootContext()));
    // Null when the QML does not compile, an import is missing or the root is not an item. Callers
    // only see false, so the printed errorString() is what explains the failure.
    if (!_page) {
        qWarning() << component.errorString();
        return false;
    }
    _page->setParentItem(_view->contentItem());
    component.completeCreate();
    _view->show();
    // Clicks are sent to the window, so no case goes on before it is exposed.
    return QTest::qWaitForWindowExposed(_view.get(), 30000);
}

void VehicleFileBrowserPageTest::cleanup()
{
    // The page goes first, while the engine it was created in still exists; the window takes that
    // engine with it. The fixture is last because the page's controller has been given its
    // vehicle. Deleting a null page is harmless.
    delete _page;
    _page = nullptr;
    _view.reset();
    _fixture.reset();
}

// Searches breadth first, so the match nearest the root wins. Hidden items are found as well:
// callers that care must test isVisible() themselves.
QQuickItem *VehicleFileBrowserPageTest::findItem(const std::function<bool(QQuickItem *)> &match) const
{
    // Delegates hang in the visual tree only; dialogs in the window's overlay.
    QList<QQuickItem *> pending{_view->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (match(item)) {
            return item;
        }
        pending.append(item->childItems());
    }
    return nullptr;
}

bool VehicleFileBrowserPageTest::click(QQuickItem *item)
{
    // A real click on such an item would do nothing, so the caller is told instead;
    // protectedFoldersKeepDeleteDisabled() relies on that false. True means only that the click
    // was sent, not that the page reacted.
    if (!item || !item->isVisible() || !item->isEnabled()) {
        return false;
    }
    // A press and release at the button's centre, through the window as a mouse would.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // An 80 by 30 button whose corner is at (500, 100) in the scene is clicked at (540, 115).
    QTest::mouseClick(_view.get(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

void VehicleFileBrowserPageTest::listsAndDownloads()
{
    QVERIFY(showPage());
    const bool inXServer = XvfbRun::onDisplay(kPlatformVariable);
    if (inXServer) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Looks like markup and is still a legal file name: a closing tag would need a slash, which
    // would split the name into folders.
    const QString hostileName = QStringLiteral("<i>x<i>.txt");
    QFile file(QDir(_fixture->remote.path()).filePath(hostileName));
    QVERIFY(file.open(QFile::WriteOnly));
    QCOMPARE(file.write("vehicle data"), qint64(12));
    file.close();

    auto *controller = _page->findChild<FTPController *>(QStringLiteral("ftpController"));
    QVERIFY(controller);
    // Called by name through the meta-object, so a changed slot name or argument type makes this
    // return false rather than break the build.
    QVERIFY(QMetaObject::invokeMethod(controller, "_setActiveVehicle", Q_ARG(Vehicle *, _fixture->vehicle())));

    QQuickItem *refresh = findItem([](QQuickItem *item) { return item->objectName() == "ftpFileBrowser_refresh"; });
    QVERIFY(refresh);
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 10000);
    QVERIFY(click(refresh));
    QTRY_COMPARE_WITH_TIMEOUT(controller->currentPath(), QStringLiteral("/"), 10000);

    // The vehicle's name is shown as it is, never as markup.
    QQuickItem *nameLabel = nullptr;
    // The assignment is part of the polled expression: each try searches afresh, and the last hit
    // stays in nameLabel.
    QTRY_VERIFY_WITH_TIMEOUT((nameLabel = findItem([&](QQuickItem *item) {
                                  return item->property("text").toString() == hostileName;
                              })),
                             10000);
    // The text property holds the raw string whatever the format, so the match above does not show
    // how the name is drawn; this does.
    QCOMPARE(nameLabel->property("textFormat").toInt(), int(Qt::PlainText));

    // The row's Download button asks for a folder; the operator picks the local one.
    QQuickItem *downloadButton = nullptr;
    // Looking only among the label's siblings keeps to the button of this file's row.
    for (QQuickItem *sibling : nameLabel->parentItem()->childItems()) {
        if (sibling->property("text").toString() == QStringLiteral("Download")) {
            downloadButton = sibling;
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(downloadButton && downloadButton->isEnabled(), 10000);
    QVERIFY(click(downloadButton));
    QObject *folderDialog = _page->findChild<QObject *>(QStringLiteral("ftpFileBrowser_downloadFolderDialog"));
    QVERIFY(folderDialog);
    QTRY_VERIFY_WITH_TIMEOUT(folderDialog->property("visible").toBool(), 10000);
    // The spy has to exist before accept() starts the download, or the signal could be missed.
    QSignalSpy done(controller, &FTPController::downloadComplete);
    QVERIFY(folderDialog->setProperty("selectedFolder", QUrl::fromLocalFile(_fixture->local.path())));
    QVERIFY(QMetaObject::invokeMethod(folderDialog, "accept"));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    // The name is made harmless on saving: each < and > becomes an underscore, so <i>x<i>.txt
    // arrives as _i_x_i_.txt.
    QFile saved(QDir(_fixture->local.path()).filePath(QStringLiteral("_i_x_i_.txt")));
    QVERIFY(saved.open(QFile::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("vehicle data"));
    QTRY_VERIFY_WITH_TIMEOUT(findItem([](QQuickItem *item) {
                                 return item->property("text").toString().startsWith(QStringLiteral("Saved to "));
                             }),
                             10000);

    // Reached only when the checks above have passed, so the picture shows the page after a
    // finished download.
    if (inXServer) {
        const QString artefacts = QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts");
        QVERIFY(QDir().mkpath(artefacts));
        QVERIFY(_view->grabWindow().save(artefacts + QStringLiteral("/vehicle-file-browser-xcb.png")));
    }
}

void VehicleFileBrowserPageTest::listsAndDownloadsInXServer()
{
    // Keeps the child process from starting another X server and child of its own.
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    XvfbRun::requireXvfb();
    XvfbRun::runCaseOnDisplay(kPlatformVariable, "VehicleFileBrowserPageTest", "listsAndDownloads");
}

FTPController *VehicleFileBrowserPageTest::controller() const
{
    return _page->findChild<FTPController *>(QStringLiteral("ftpController"));
}

// At least one of the two lists must have an entry, since the last one names the row to wait for.
bool VehicleFileBrowserPageTest::showListing(const QList<QPair<QString, qint64>> &files, const QStringList &folders)
{
    if (!showPage()) {
        return false;
    }
    for (const auto &[name, size] : files) {
        QFile file(QDir(_fixture->remote.path()).filePath(name));
        // Sparse: the size is all the page looks at.
        if (!file.open(QFile::WriteOnly) || !file.resize(size)) {
            return false;
        }
    }
    for (const QString &folder : folders) {
        // For "@x" this makes @x/inner, so the listed folders are not empty.
        if (!QDir(_fixture->remote.path()).mkpath(folder + QStringLiteral("/inner"))) {
            return false;
        }
    }
    if (!QMetaObject::invokeMethod(controller(), "_setActiveVehicle", Q_ARG(Vehicle *, _fixture->vehicle()))) {
        return false;
    }
    QQuickItem *refresh = findItem([](QQuickItem *item) { return item->objectName() == "ftpFileBrowser_refresh"; });
    if (!refresh || !QTest::qWaitFor([refresh] { return refresh->isEnabled(); }, 10000) || !click(refresh)) {
        return false;
    }
    // A row can appear while the controller is still working, so both are awaited; the buttons are
    // then in their settled state.
    const QString last = folders.isEmpty() ? files.last().first : folders.last();
    return QTest::qWaitFor([this, last] { return row(last) != nullptr && !controller()->busy(); }, 10000);
}

QQuickItem *VehicleFileBrowserPageTest::row(const QString &name) const
{
    // For big.bin this is ftpFileBrowser_row_big.bin.
    const QString objectName = QStringLiteral("ftpFileBrowser_row_") + name;
    return findItem([&](QQuickItem *item) { return item->objectName() == objectName; });
}

QQuickItem *VehicleFileBrowserPageTest::rowChild(const QString &rowName, const QString &objectName) const
{
    // The buttons have the same object names in every row, so the search starts at one row instead
    // of the window. A missing row puts a null in the queue; the checks below skip it and the
    // result is null.
    QList<QQuickItem *> pending{row(rowName)};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item && item->objectName() == objectName) {
            return item;
        }
        if (item) {
            pending.append(item->childItems());
        }
    }
    return nullptr;
}

// The text item can exist while its dialog is closed, so only a visible one counts as a question
// being asked.
QQuickItem *VehicleFileBrowserPageTest::messageDialogText() const
{
    return findItem([](QQuickItem *item) {
        return item->objectName() == "ftpFileBrowser_messageText" && item->isVisible();
    });
}

void VehicleFileBrowserPageTest::largeDownloadAsksFirst_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("asks");
    // The limit lies somewhere between the rows: 12582912 bytes must ask, 5242880 must not. The
    // qint64 casts matter because Qt Test requires each value to have its column's type.
    QTest::newRow("12 MiB") << qint64(12) * 1024 * 1024 << true;
    QTest::newRow("5 MiB") << qint64(5) * 1024 * 1024 << false;
}

void VehicleFileBrowserPageTest::largeDownloadAsksFirst()
{
    QFETCH(qint64, size);
    QFETCH(bool, asks);
    QVERIFY(showListing({{QStringLiteral("big.bin"), size}}, {}));
    QQuickItem *download = rowChild(QStringLiteral("big.bin"), QStringLiteral("ftpFileBrowser_download"));
    QVERIFY(download);
    QVERIFY(QTest::qWaitFor([download] { return download->isEnabled(); }, 10000));
    QVERIFY(click(download));
    QObject *folderDialog = _page->findChild<QObject *>(QStringLiteral("ftpFileBrowser_downloadFolderDialog"));
    QVERIFY(folderDialog);
    if (!asks) {
        QTRY_VERIFY_WITH_TIMEOUT(folderDialog->property("visible").toBool(), 10000);
        // Checked once the folder dialog is up, the point by which a question would have had to
        // come.
        QCOMPARE(messageDialogText(), nullptr);
        return;
    }
    QQuickItem *text = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((text = messageDialogText()), 10000);
    QVERIFY(text->property("text").toString().startsWith(QStringLiteral("big.bin is ")));
    QVERIFY(text->property("text").toString().endsWith(QStringLiteral("Download it anyway?")));
    // The folder dialog must wait for the answer, not open behind the question.
    QVERIFY(!folderDialog->property("visible").toBool());
    QQuickItem *yes = findItem([](QQuickItem *item) { return item->objectName() == "popupDialog_acceptButton"; });
    QVERIFY(yes);
    QCOMPARE(yes->property("text").toString(), QStringLiteral("Yes"));
    QVERIFY(click(yes));
    QTRY_VERIFY_WITH_TIMEOUT(folderDialog->property("visible").toBool(), 10000);
}

void VehicleFileBrowserPageTest::folderDeletion_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("deletable");
    QTest::addColumn<QString>("hazard"); // a fragment of the note, empty for none

    // The two answers are independent: a folder can be deletable and carry a note, as /APM/LOGS,
    // or be refused and still carry one, as /@SYS/logs. Upper and lower case both count as logs.
    QTest::newRow("plain folder") << "/APM/data" << true << "";
    QTest::newRow("flight logs") << "/APM/LOGS" << true << "flight logs";
    QTest::newRow("mav log area") << "/fs/@MAV_LOG_A/x" << true << "flight logs";
    QTest::newRow("scripts") << "/APM/scripts" << true << "scripts";
    // An at sign blocks deletion when it starts the first path component; in /fs/@MAV_LOG_A/x
    // above it starts the second, and the folder stays deletable.
    QTest::newRow("at sign first") << "/@x" << false << "";
    QTest::newRow("at sign deeper first") << "/@SYS/logs" << false << "flight logs";
    QTest::newRow("dot dot") << "/APM/../x" << false << "";
    QTest::newRow("dot") << "/APM/./x" << false << "";
    QTest::newRow("root") << "/" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("url") << "mftp://x/y" << false << "";
    QTest::newRow("component") << "/a;COMP=2/b" << false << "";
}

void VehicleFileBrowserPageTest::folderDeletion()
{
    QFETCH(QString, path);
    QFETCH(bool, deletable);
    QFETCH(QString, hazard);
    QVERIFY(showPage());
    QVariant answer;
    // Functions declared in QML without types take and return QVariant, so the path is wrapped in
    // one. Both calls work on the path alone, with no vehicle or listing.
    QVERIFY(QMetaObject::invokeMethod(_page, "canDeleteFolder", Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariant, path)));
    QCOMPARE(answer.toBool(), deletable);
    QVERIFY(QMetaObject::invokeMethod(_page, "folderHazardNote", Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariant, path)));
    // contains() is true of any text when the fragment is empty, so this comparison is what proves
    // that no note is given.
    QCOMPARE(answer.toString().isEmpty(), hazard.isEmpty());
    QVERIFY(answer.toString().contains(hazard));
}

void VehicleFileBrowserPageTest::protectedFoldersKeepDeleteDisabled()
{
    QVERIFY(showListing({{QStringLiteral("a.txt"), 3}}, {QStringLiteral("@x"), QStringLiteral("plain")}));
    QQuickItem *protectedButton = rowChild(QStringLiteral("@x"), QStringLiteral("ftpFileBrowser_deleteFolder"));
    QQuickItem *plainButton = rowChild(QStringLiteral("plain"), QStringLiteral("ftpFileBrowser_deleteFolder"));
    QVERIFY(protectedButton && plainButton);
    // The enabled button shows that the page has settled and offers deletion at all; without it, a
    // disabled one beside it would prove little.
    QVERIFY(plainButton->isEnabled());
    QVERIFY(!protectedButton->isEnabled());
    QVERIFY(!click(protectedButton));
    QVERIFY(!controller()->busy());
}

void VehicleFileBrowserPageTest::failedListingSaysWhy_data()
{
    QTest::addColumn<QJsonObject>("ftp");
    QTest::addColumn<QString>("message");
    // Both rows hit the same two opcodes, 3 and 16: here they are refused with an error code,
    // below they are never answered. The operator must be able to tell the two apart by the
    // message.
    QTest::newRow("folder not found") << QJsonObject{{"naks", QJsonObject{{"3", QJsonArray{10}}, {"16", QJsonArray{10}}}}}
                                      << QStringLiteral("List directory failed: the file was not found on the vehicle");
    QTest::newRow("vehicle silent") << QJsonObject{{"silentOpcodes", QJsonArray{3, 16}}}
                                    << QStringLiteral("List directory failed: no response from vehicle");
}

// A listing that fails ends the wait and says why, in words, where the listing would be.
void VehicleFileBrowserPageTest::failedListingSaysWhy()
{
    QFETCH(QJsonObject, ftp);
    QFETCH(QString, message);
    QVERIFY(showPage(ftp));
    QVERIFY(QMetaObject::invokeMethod(controller(), "_setActiveVehicle", Q_ARG(Vehicle *, _fixture->vehicle())));
    QQuickItem *refresh = findItem([](QQuickItem *item) { return item->objectName() == "ftpFileBrowser_refresh"; });
    QVERIFY(refresh);
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 10000);
    QVERIFY(click(refresh));
    // Found while still hidden, so the loop below can poll the same item until it is shown.
    QQuickItem *error = findItem([](QQuickItem *item) { return item->objectName() == "ftpFileBrowser_error"; });
    QVERIFY(error);
    // The vehicle's retries run on the test's clock.
    QVERIFY(QTest::qWaitFor([&] {
        // Each poll moves the fixture's clock on by 100, so the silent vehicle runs out of retries
        // quickly; the 30000 is a limit in real milliseconds.
        _fixture->advance(100);
        return error->isVisible();
    }, 30000));
    QCOMPARE(error->property("text").toString(), message);
    // The failure must leave the page usable: nothing running, no busy sign, and refresh enabled
    // for another try.
    QVERIFY(!controller()->busy());
    QQuickItem *busy = findItem([](QQuickItem *item) { return item->objectName() == "ftpFileBrowser_busy"; });
    QVERIFY(busy && !busy->isVisible());
    QVERIFY(refresh->isEnabled());
}

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included below, after the definition.
OBK_REGISTER_TEST(VehicleFileBrowserPageTest);
#include "VehicleFileBrowserPageTest.moc"
