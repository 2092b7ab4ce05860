#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "Vehicle/FTP/FTPController.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The file browser page in a real Qt Quick window, on the scripted vehicle's file server: it
// lists the vehicle's folder, shows the names as plain text and downloads a file.
class VehicleFileBrowserPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsAndDownloads();

private:
    QQuickItem *findItem(const std::function<bool(QQuickItem *)> &match) const;

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QTemporaryDir> _remote;
    std::unique_ptr<QTemporaryDir> _local;
    std::unique_ptr<QQuickView> _view;
    QQuickItem *_page = nullptr;
};

void VehicleFileBrowserPageTest::init()
{
    _remote = std::make_unique<QTemporaryDir>();
    _local = std::make_unique<QTemporaryDir>();
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_fixture->start({{"ftp", QJsonObject{{"root", _remote->path()}}}}, &error), qPrintable(error));

    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->resize(640, 480);
    QQmlComponent component(_view->engine());
    component.setData("import Orbisk.VehicleFiles\nVehicleFileBrowser { width: 640; height: 480 }", QUrl());
    _page = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(_page, qPrintable(component.errorString()));
    _page->setParentItem(_view->contentItem());
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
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

void VehicleFileBrowserPageTest::listsAndDownloads()
{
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
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 5000);
    QVERIFY(QMetaObject::invokeMethod(refresh, "clicked"));
    QTRY_COMPARE_WITH_TIMEOUT(controller->currentPath(), QStringLiteral("/"), 10000);

    // The vehicle's name is shown as it is, never as markup.
    QQuickItem *nameLabel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((nameLabel = findItem([&](QQuickItem *item) {
                                  return item->property("text").toString() == hostileName;
                              })),
                             10000);
    QCOMPARE(nameLabel->property("textFormat").toInt(), int(Qt::PlainText));

    QSignalSpy done(controller, &FTPController::downloadComplete);
    QVERIFY(controller->downloadEntry(hostileName, _local->path()));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().at(1).toString(), QString());
    QFile saved(QDir(_local->path()).filePath(QStringLiteral("_i_x_i_.txt")));
    QVERIFY(saved.open(QFile::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("vehicle data"));
    QVERIFY(findItem([](QQuickItem *item) {
        return item->property("text").toString().startsWith(QStringLiteral("Downloaded: "));
    }));
}

OBK_REGISTER_TEST(VehicleFileBrowserPageTest);
#include "VehicleFileBrowserPageTest.moc"
