/*
 * Checks the platform flags and font choices of ScreenToolsController, mostly through
 * readFromQml(), which evaluates one property in a small QML document with an engine of its own.
 * The tables give the expected values row by row. The fake mobile source and the language setting
 * outlive a single test, so cleanup() puts both back after each test function and each data row.
 * The font files are checked on their own, straight from the resources.
 */
#include "FactSystem/Fact.h"
#include "QmlControls/ScreenToolsController.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtGui/QFontDatabase>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <memory>

// What the screen metrics learn about the platform and the fonts, read through
// the QML singleton as the control library reads it.
class ScreenToolsControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void platform_data();
    void platform();
    void fakeMobileFollowsTheStartFlag();
    void fontFamilyFollowsLanguage_data();
    void fontFamilyFollowsLanguage();
    void embeddedFonts_data();
    void embeddedFonts();

private:
    // Reads one property of the singleton from QML.
    static QVariant readFromQml(const QByteArray &property);
};

void ScreenToolsControllerTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
}

void ScreenToolsControllerTest::cleanup()
{
    ScreenToolsController::setFakeMobileSource({});
    SettingsManager::instance()->appSettings()->qLocaleLanguage()->setRawValue(75);
}

QVariant ScreenToolsControllerTest::readFromQml(const QByteArray &property)
{
    // Declared first so that it is destroyed last, after the component and the object that depend
    // on it.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The name is pasted into the source as it stands, so it must be a valid property of the
    // singleton.
    component.setData("import QtQml\nimport OBK\nQtObject { property var value: ScreenToolsController." + property + " }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    // If the document does not load, the error text is returned as the value, and the failed
    // comparison then shows the reason.
    return object ? object->property("value") : QVariant(component.errorString());
}

void ScreenToolsControllerTest::platform_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // The expected values describe a Linux desktop, so this table does not hold on another
    // platform.
    QTest::newRow("isLinux") << QByteArray("isLinux") << QVariant(true);
    QTest::newRow("isWindows") << QByteArray("isWindows") << QVariant(false);
    QTest::newRow("isMacOS") << QByteArray("isMacOS") << QVariant(false);
    QTest::newRow("isAndroid") << QByteArray("isAndroid") << QVariant(false);
    QTest::newRow("isiOS") << QByteArray("isiOS") << QVariant(false);
    QTest::newRow("isSerialAvailable") << QByteArray("isSerialAvailable") << QVariant(true);
    QTest::newRow("isMobile") << QByteArray("isMobile") << QVariant(false);
    QTest::newRow("fakeMobile") << QByteArray("fakeMobile") << QVariant(false);
    QTest::newRow("iOSDevice") << QByteArray("iOSDevice") << QVariant(QString());
    // The offscreen platform has no touch screen.
    QTest::newRow("hasTouch") << QByteArray("hasTouch") << QVariant(false);
}

void ScreenToolsControllerTest::platform()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    QCOMPARE(readFromQml(property), expected);
}

void ScreenToolsControllerTest::fakeMobileFollowsTheStartFlag()
{
    ScreenToolsController::setFakeMobileSource([] { return true; });
    // Both flags turn true on the same desktop where platform_data() expects false without a
    // source.
    QCOMPARE(readFromQml("isMobile"), QVariant(true));
    QCOMPARE(readFromQml("fakeMobile"), QVariant(true));
}

void ScreenToolsControllerTest::fontFamilyFollowsLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("family");

    QTest::newRow("English") << 75 << "Open Sans";
    // Of the three languages only this one needs the other family; the rows around it share Open
    // Sans.
    QTest::newRow("Korean") << 142 << "NanumGothic";
    QTest::newRow("Ukrainian") << 303 << "Open Sans";
}

void ScreenToolsControllerTest::fontFamilyFollowsLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, family);

    ScreenToolsController controller;
    Fact *setting = SettingsManager::instance()->appSettings()->qLocaleLanguage();
    // Read again after every change: nothing is cached.
    setting->setRawValue(language == 142 ? 75 : 142);
    (void) controller.normalFontFamily();
    // For 75 the read above was made under 142, so a family kept from then would be NanumGothic
    // and fail below. For 142 the two change places.
    setting->setRawValue(language);
    QCOMPARE(controller.normalFontFamily(), family);
    QCOMPARE(readFromQml("normalFontFamily").toString(), family);
    // Only the growth with the font size is checked, so the test does not depend on the exact
    // metrics of a font.
    QVERIFY(controller.defaultFontDescent(12) > controller.defaultFontDescent(6));
}

void ScreenToolsControllerTest::embeddedFonts_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("family");

    QTest::newRow("Open Sans") << ":/fonts/opensans" << "Open Sans";
    // The weight is not part of the family name, so both weights of a font are expected under the
    // same family.
    QTest::newRow("Open Sans semibold") << ":/fonts/opensans-demibold" << "Open Sans";
    QTest::newRow("Nanum Gothic") << ":/fonts/NanumGothic-Regular" << "NanumGothic";
    QTest::newRow("Nanum Gothic bold") << ":/fonts/NanumGothic-Bold" << "NanumGothic";
}

void ScreenToolsControllerTest::embeddedFonts()
{
    QFETCH(QString, resource);
    QFETCH(QString, family);

    // Tells a resource that is absent from one that is present but cannot be loaded as a font.
    QVERIFY(QFile::exists(resource));
    const int id = QFontDatabase::addApplicationFont(resource);
    // addApplicationFont() returns -1 when it cannot load the font.
    QVERIFY(id >= 0);
    // On failure the message lists the families the file really holds.
    QVERIFY2(QFontDatabase::applicationFontFamilies(id).contains(family),
             qPrintable(QFontDatabase::applicationFontFamilies(id).join(QLatin1Char(','))));
}

OBK_REGISTER_TEST(ScreenToolsControllerTest);
#include "ScreenToolsControllerTest.moc"
