#include "SettingsWindowXvfb.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtGui/QFontMetricsF>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// The settings window and the first-run Preferences as an operator reads them in a 1280 x 720
// window: text fields wide enough to read what was typed, a side column that keeps its width,
// the preferred firmware of the vehicle that is connected, and the descriptions' words.
class SettingsReadingXvfbTest : public QObject, protected SettingsWindowXvfb
{
    Q_OBJECT

public:
    SettingsReadingXvfbTest() : SettingsWindowXvfb(envFlag, "SettingsReadingXvfbTest", "settings-reading") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void)setUpWindowCase(); }
    void cleanup() { closeCase(); }
    void textFieldsReadWhatWasTyped_data();
    void textFieldsReadWhatWasTyped();
    void sideColumnKeepsItsWidth();
    void preferencesOfferTheConnectedFirmware();
    void colorSchemeDescribedInItsOwnSpelling();

private:
    static constexpr const char *envFlag = "OBK_SETTINGS_READING_ON_DISPLAY";
    bool openSettings() { return SettingsWindowXvfb::openSettings(720); }
};

void SettingsReadingXvfbTest::textFieldsReadWhatWasTyped_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("NTRIP/RTK") << "NTRIP/RTK"
                               << QStringList{"ntripHostField", "settingsTextField_ntripUsername",
                                              "settingsTextField_ntripMountpoint"};
    QTest::newRow("Remote ID") << "Remote ID"
                               << QStringList{"settingsTextField_basicID", "settingsTextField_operatorIDFAA"};
    QTest::newRow("Maps") << "Maps" << QStringList{"settingsTextField_mapboxAccount", "settingsTextField_mapboxStyle"};
}

// A host, a user name, a mount point or an id shows a dozen characters or more of what was typed:
// beside their long labels these fields were 45 to 60 pixels wide.
void SettingsReadingXvfbTest::textFieldsReadWhatWasTyped()
{
    QFETCH(QString, page);
    QFETCH(QStringList, fields);
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openSettings());
    QVERIFY(clickInList(QStringLiteral("settingsButton_") + page));
    for (const QString &name : fields) {
        QQuickItem *field = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((field = find(name)) && field->isVisible(), qPrintable(name), kWaitMs);
        const QFontMetricsF metrics(field->property("font").value<QFont>());
        const qreal wanted = metrics.horizontalAdvance(QStringLiteral("caster.example"));
        QVERIFY2(field->width() >= wanted,
                 qPrintable(QStringLiteral("%1: %2 px, %3 wanted").arg(name).arg(field->width()).arg(wanted)));
    }
    screenshot(QStringLiteral("fields-") + QString(page).replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-')).toLower());
}

// From page to page the side column keeps its width, so the page beside it stays put under the
// pointer; at 1280 x 720 the page list, the Remote ID sections open, scrolls within the window.
void SettingsReadingXvfbTest::sideColumnKeepsItsWidth()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openSettings());
    QQuickItem *list = find(QStringLiteral("settings_buttonList"));
    QVERIFY(list);
    const qreal width = list->width();
    QVERIFY(width > 0);
    QStringList widths;
    for (const char *page : {"Fly View", "NTRIP/RTK", "Telemetry", "Comm Links", "Maps", "Remote ID"}) {
        QVERIFY(clickInList(QStringLiteral("settingsButton_") + QLatin1String(page)));
        QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
        if (list->width() != width) {
            widths.append(QStringLiteral("%1: %2").arg(QLatin1String(page)).arg(list->width()));
        }
    }
    QVERIFY2(widths.isEmpty(), qPrintable(QStringLiteral("General: %1; ").arg(width) + widths.join(QStringLiteral("; "))));
    // Remote ID, its sections listed: the list ends inside the window and scrolls to its last entry.
    const QRectF inScene = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    QVERIFY(inScene.bottom() <= _window->height());
    QQuickItem *last = find(QStringLiteral("settingsButton_Help"));
    QVERIFY(last);
    QVERIFY(clickInList(QStringLiteral("settingsButton_Help")));
    QVERIFY(shown(QStringLiteral("settingsButton_Help")));
    QVERIFY(clickInList(QStringLiteral("settingsButton_Remote ID")));
    QVERIFY(shown(QStringLiteral("settingsPage_RemoteID")));
    screenshot(QStringLiteral("remote-id-1280x720"));
}

// The first-run Preferences, a PX4 vehicle connected: the preferred firmware offered is PX4's,
// not the setting's default ArduPilot.
void SettingsReadingXvfbTest::preferencesOfferTheConnectedFirmware()
{
    if (!onDisplay()) {
        return;
    }
    QString error;
    QVERIFY2(startVehicle(MAV_AUTOPILOT_PX4, &error), qPrintable(error));
    // A first start: the prompt has not been shown.
    AppSettings *app = SettingsManager::instance()->appSettings();
    app->firstRunPromptIdsShown()->setRawValue(QString());
    QCOMPARE(app->preferredFirmwareClass()->rawValue().toInt(), int(MAV_AUTOPILOT_ARDUPILOTMEGA));
    QVERIFY(openWindow());
    _window->resize(1280, 720);
    QQuickItem *firmware = shown(QStringLiteral("preferredFirmware"));
    QVERIFY(firmware);
    QTRY_COMPARE(app->preferredFirmwareClass()->rawValue().toInt(), int(MAV_AUTOPILOT_PX4));
    QTRY_COMPARE(firmware->property("currentText").toString(), QStringLiteral("PX4 Pro"));
    screenshot(QStringLiteral("first-run-px4"));
}

// The colour scheme's description spells the word as its label does.
void SettingsReadingXvfbTest::colorSchemeDescribedInItsOwnSpelling()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openSettings());
    Fact *scheme = SettingsManager::instance()->appSettings()->indoorPalette();
    QCOMPARE(scheme->label(), QStringLiteral("Color Scheme"));
    QVERIFY(XvfbRun::findVisible(_window->contentItem(), QString(), scheme->shortDescription()));
    QVERIFY2(scheme->shortDescription().startsWith(QStringLiteral("Color scheme")), qPrintable(scheme->shortDescription()));
    screenshot(QStringLiteral("general"));
}

OBK_REGISTER_TEST(SettingsReadingXvfbTest);
#include "SettingsReadingXvfbTest.moc"
