#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Vehicle/FTP/FTPController.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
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
// row's button and the folder dialog. It runs on the process's own platform and again, in a
// child process, in a real window of an X server of its own (Xvfb); that run leaves a picture
// of the page in the build tree (test/artefacts) for a person to look at.
class VehicleFileBrowserPageTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void listsAndDownloads();
    void listsAndDownloadsInXServer();

private:
    bool showPage();
    QQuickItem *findItem(const std::function<bool(QQuickItem *)> &match) const;
    bool click(QQuickItem *item);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QTemporaryDir> _remote;
    std::unique_ptr<QTemporaryDir> _local;
    std::unique_ptr<QQuickView> _view;
    QQuickItem *_page = nullptr;

    // Set in the child process: the platform it must run on.
    static constexpr char kPlatformVariable[] = "OBK_PAGE_TEST_PLATFORM";
};

bool VehicleFileBrowserPageTest::showPage()
{
    _remote = std::make_unique<QTemporaryDir>();
    _local = std::make_unique<QTemporaryDir>();
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    if (!_fixture->start({{"ftp", QJsonObject{{"root", _remote->path()}}}}, &error)) {
        qWarning() << error;
        return false;
    }

    _view = std::make_unique<QQuickView>();
    _view->setTitle(QStringLiteral("Vehicle Files"));
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->resize(640, 480);
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.VehicleFiles\nVehicleFileBrowser { width: 640; height: 480 }", QUrl());
    // In the window before it completes, as in the program: its dialogs find their window then.
    _page = qobject_cast<QQuickItem *>(component.beginCreate(_view->engine()->rootContext()));
    if (!_page) {
        qWarning() << component.errorString();
        return false;
    }
    _page->setParentItem(_view->contentItem());
    component.completeCreate();
    _view->show();
    return QTest::qWaitForWindowExposed(_view.get(), 30000);
}

void VehicleFileBrowserPageTest::cleanup()
{
    delete _page;
    _page = nullptr;
    _view.reset();
    _fixture.reset();
    _remote.reset();
    _local.reset();
}

QQuickItem *VehicleFileBrowserPageTest::findItem(const std::function<bool(QQuickItem *)> &match) const
{
    // Delegates hang in the visual tree only.
    QList<QQuickItem *> pending{_page};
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
    if (!item || !item->isVisible() || !item->isEnabled()) {
        return false;
    }
    // A press and release at the button's centre, through the window as a mouse would.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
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

    const QString hostileName = QStringLiteral("<i>x<i>.txt");
    QFile file(QDir(_remote->path()).filePath(hostileName));
    QVERIFY(file.open(QFile::WriteOnly));
    QCOMPARE(file.write("vehicle data"), qint64(12));
    file.close();

    auto *controller = _page->findChild<FTPController *>(QStringLiteral("ftpController"));
    QVERIFY(controller);
    QVERIFY(QMetaObject::invokeMethod(controller, "_setActiveVehicle", Q_ARG(Vehicle *, _fixture->vehicle())));

    QQuickItem *refresh = findItem([](QQuickItem *item) { return item->objectName() == "refreshButton"; });
    QVERIFY(refresh);
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 10000);
    QVERIFY(click(refresh));
    QTRY_COMPARE_WITH_TIMEOUT(controller->currentPath(), QStringLiteral("/"), 10000);

    // The vehicle's name is shown as it is, never as markup.
    QQuickItem *nameLabel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((nameLabel = findItem([&](QQuickItem *item) {
                                  return item->property("text").toString() == hostileName;
                              })),
                             10000);
    QCOMPARE(nameLabel->property("textFormat").toInt(), int(Qt::PlainText));

    // The row's Download button asks for a folder; the operator picks the local one.
    QQuickItem *downloadButton = nullptr;
    for (QQuickItem *sibling : nameLabel->parentItem()->childItems()) {
        if (sibling->property("text").toString() == QStringLiteral("Download")) {
            downloadButton = sibling;
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(downloadButton && downloadButton->isEnabled(), 10000);
    QVERIFY(click(downloadButton));
    QObject *folderDialog = _page->findChild<QObject *>(QStringLiteral("downloadFolderDialog"));
    QVERIFY(folderDialog);
    QTRY_VERIFY_WITH_TIMEOUT(folderDialog->property("visible").toBool(), 10000);
    QSignalSpy done(controller, &FTPController::downloadComplete);
    QVERIFY(folderDialog->setProperty("selectedFolder", QUrl::fromLocalFile(_local->path())));
    QVERIFY(QMetaObject::invokeMethod(folderDialog, "accept"));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QFile saved(QDir(_local->path()).filePath(QStringLiteral("_i_x_i_.txt")));
    QVERIFY(saved.open(QFile::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("vehicle data"));
    QTRY_VERIFY_WITH_TIMEOUT(findItem([](QQuickItem *item) {
                                 return item->property("text").toString().startsWith(QStringLiteral("Downloaded: "));
                             }),
                             10000);

    if (inXServer) {
        const QString artefacts = QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts");
        QVERIFY(QDir().mkpath(artefacts));
        QVERIFY(_view->grabWindow().save(artefacts + QStringLiteral("/vehicle-file-browser-xcb.png")));
    }
}

void VehicleFileBrowserPageTest::listsAndDownloadsInXServer()
{
    if (XvfbRun::onDisplay(kPlatformVariable)) {
        QSKIP("already the run in the X server");
    }
    XvfbRun::requireXvfb();
    XvfbRun::runCaseOnDisplay(kPlatformVariable, "VehicleFileBrowserPageTest", "listsAndDownloads");
}

OBK_REGISTER_TEST(VehicleFileBrowserPageTest);
#include "VehicleFileBrowserPageTest.moc"
