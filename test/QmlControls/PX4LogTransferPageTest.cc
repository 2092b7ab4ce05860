/*
 * Loads the log transfer page from QML and checks its controls while the C++ log manager behind it
 * changes. The manager comes from a vehicle on the stack and reaches QML as the context property
 * testLogManager, which has to be set before the page that names it is loaded. Controls are found
 * by name, so the strings here must match those in the page. The first test also prepares a save
 * folder with files before it builds the vehicle.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/MAVLinkLogFiles.h"
#include "Vehicle/MAVLinkLogManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

// The PX4 log transfer page offscreen on a PX4 vehicle's log manager: the stored files it lists,
// the actions it offers for the selection, its three sections and their filter, and the page
// without a vehicle.
class PX4LogTransferPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsFilesAndActsOnSelection();
    void sectionFilterShowsOneSection_data();
    void sectionFilterShowsOneSection();
    void withoutVehicle();
};

void PX4LogTransferPageTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void PX4LogTransferPageTest::listsFilesAndActsOnSelection()
{
    // Declared first, so the folder outlives the vehicle and the page that use it, and is then
    // removed with its files.
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    SettingsTestHelpers::setSavePath(saveDir.path());
    const QDir logs(saveDir.filePath(QStringLiteral("Logs")));
    // A QDir only names a path; this creates the folder, without which the files below could not
    // be opened.
    QVERIFY(logs.mkpath(QStringLiteral(".")));
    for (const char *name : {"001-a.ulg", "001-b.ulg"}) {
        QFile file(logs.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Filler, not a real log: the test needs only files with these names. Each is flushed and
        // closed when it goes out of scope at the end of its turn.
        file.write(QByteArray(2048, 'x'));
    }
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MAVLinkLogManager *manager = vehicle.mavlinkLogManager();
    // Starts from an empty address, so that upload is held back whatever was set before.
    manager->setEmailAddress(QString());

    // Declared after the vehicle, so the view and its page are destroyed while the manager still
    // exists.
    QuickControlFixture fixture;
    fixture.view()->engine()->rootContext()->setContextProperty(QStringLiteral("testLogManager"), manager);
    QQuickItem *page = fixture.show("import Orbisk.AppSettings\nPX4LogTransferSettings { width: 1000; height: 800; logManager: testLogManager }");
    QVERIFY(page);
    // The name is "select_" plus the file name without its ending: 001-a.ulg gives select_001-a.
    QQuickItem *select = QuickControlFixture::findItem(page, QStringLiteral("select_001-a"));
    QVERIFY(select);
    QVERIFY(QuickControlFixture::findItem(page, QStringLiteral("select_001-b")));
    QVERIFY(!QuickControlFixture::findItem(page, QStringLiteral("noVehicleLabel"))->isVisible());
    QQuickItem *deleteButton = QuickControlFixture::findItem(page, QStringLiteral("deleteButton"));
    QQuickItem *uploadButton = QuickControlFixture::findItem(page, QStringLiteral("uploadButton"));
    // Nothing is selected yet, so there is nothing to delete; of the other two buttons, start is
    // offered and stop is not.
    QVERIFY(!deleteButton->isEnabled());
    QVERIFY(QuickControlFixture::findItem(page, QStringLiteral("startButton"))->isEnabled());
    QVERIFY(!QuickControlFixture::findItem(page, QStringLiteral("stopButton"))->isEnabled());

    // Selected: deletion is offered; upload waits for an e-mail address.
    manager->logFiles()->value<MAVLinkLogFiles *>(0)->setSelected(true);
    // The selection was made in C++, so a checked box shows that the page follows the manager.
    QVERIFY(select->property("checked").toBool());
    QVERIFY(deleteButton->isEnabled());
    QVERIFY(!uploadButton->isEnabled());
    manager->setEmailAddress(QStringLiteral("pilot@example.org"));
    QVERIFY(uploadButton->isEnabled());

    // Emits the signal by name, with no mouse event. That bypasses the enabled state, which is why
    // it is checked separately above.
    QVERIFY(QMetaObject::invokeMethod(deleteButton, "clicked"));
    // Only the selected file goes, from the list, the disk and the page alike; 001-b stays. The
    // selection goes with it, so deletion is no longer offered.
    QCOMPARE(manager->logFiles()->count(), 1);
    QVERIFY(!QFile::exists(logs.filePath(QStringLiteral("001-a.ulg"))));
    QVERIFY(!QuickControlFixture::findItem(page, QStringLiteral("select_001-a")));
    QVERIFY(!deleteButton->isEnabled());
    // Empties the address again so that it does not reach a later test.
    manager->setEmailAddress(QString());
}

void PX4LogTransferPageTest::sectionFilterShowsOneSection_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("sections");

    const QStringList all{"settingsGroup_LogControl", "settingsGroup_UploadSettings", "settingsGroup_LogFiles"};
    // -1 means no filter; 0, 1 and 2 pick one section by its place in this list, so the order here
    // must match the page's numbering.
    QTest::newRow("whole page") << -1 << all;
    for (int section = 0; section < all.size(); ++section) {
        QTest::addRow("section %d", section) << section << QStringList{all.at(section)};
    }
}

void PX4LogTransferPageTest::sectionFilterShowsOneSection()
{
    QFETCH(int, filter);
    QFETCH(QStringList, sections);

    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QuickControlFixture fixture;
    fixture.view()->engine()->rootContext()->setContextProperty(QStringLiteral("testLogManager"), vehicle.mavlinkLogManager());
    QQuickItem *page = fixture.show("import Orbisk.AppSettings\nPX4LogTransferSettings { width: 1000; height: 800; logManager: testLogManager }");
    QVERIFY(page);
    // Set after loading, so the sections have to react to a change and not just to a starting
    // value.
    page->setProperty("sectionFilter", filter);
    QStringList shown;
    for (const char *name : {"settingsGroup_LogControl", "settingsGroup_UploadSettings", "settingsGroup_LogFiles"}) {
        QQuickItem *group = QuickControlFixture::findItem(page, QLatin1String(name));
        // A filtered section is hidden, not removed: it must still be found, and only its
        // visibility differs.
        QVERIFY(group);
        if (group->isVisible()) {
            shown.append(QLatin1String(name));
        }
    }
    // The loop visits the names in the same order as the data list, so the whole lists can be
    // compared.
    QCOMPARE(shown, sections);
    // Each block sits in its own section.
    QCOMPARE(QuickControlFixture::findItem(page, QStringLiteral("startButton"))->isVisible(), sections.contains("settingsGroup_LogControl"));
    QCOMPARE(QuickControlFixture::findItem(page, QStringLiteral("emailField"))->isVisible(), sections.contains("settingsGroup_UploadSettings"));
    QCOMPARE(QuickControlFixture::findItem(page, QStringLiteral("checkAllButton"))->isVisible(), sections.contains("settingsGroup_LogFiles"));
}

void PX4LogTransferPageTest::withoutVehicle()
{
    QuickControlFixture fixture;
    // logManager is left unset here, and the page must still load.
    QQuickItem *page = fixture.show("import Orbisk.AppSettings\nPX4LogTransferSettings { width: 1000; height: 800 }");
    QVERIFY(page);
    QVERIFY(QuickControlFixture::findItem(page, QStringLiteral("noVehicleLabel"))->isVisible());
    // The button is still there to be found but hidden, while the label takes its place.
    QVERIFY(!QuickControlFixture::findItem(page, QStringLiteral("startButton"))->isVisible());
}

OBK_REGISTER_TEST(PX4LogTransferPageTest);
#include "PX4LogTransferPageTest.moc"
