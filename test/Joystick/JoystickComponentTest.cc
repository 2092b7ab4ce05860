#include "FakeJoystick.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/Common/JoystickComponent.h"
#include "FactSystem/Fact.h"
#include "Settings/JoystickSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// A device with the traits the page's texts depend on.
class TraitJoystick : public FakeJoystick
{
public:
    // The name is the same for all instances, so tests set the calibration setting themselves and
    // do not rely on its earlier value.
    TraitJoystick(int axes, bool needsCalibration, bool gyro)
        : FakeJoystick(QStringLiteral("Trait Device"), axes, 4)
        , _needsCalibration(needsCalibration)
        , _gyro(gyro)
    {
    }
    bool requiresCalibration() const override { return _needsCalibration; }
    bool hasGyroscope() const override { return _gyro; }

private:
    const bool _needsCalibration;
    const bool _gyro;
};

// What the page reads of the joystick manager.
class JoystickPageManagerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *activeJoystick MEMBER activeJoystick CONSTANT)

public:
    void setActive(Joystick *joystick)
    {
        // Stored before the signal goes out, so that a receiver reading the property already finds
        // the new joystick.
        activeJoystick = joystick;
        emit activeJoystickChanged(joystick);
    }

    QObject *activeJoystick = nullptr;

signals:
    void activeJoystickChanged(Joystick *joystick);
};

} // namespace

// The joystick setup page's state: complete without a joystick, following the active joystick's
// calibration, and its status and feature texts.
class JoystickComponentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SettingsManager::instance()->init();
        // The pages here have no vehicle, which their base warns about.
        QLoggingCategory::setFilterRules(QStringLiteral("AutoPilotPlugins.VehicleComponent.warning=false"));
    }
    // The source functions capture a manager local to the test by reference, so they must not
    // outlive it.
    void cleanup() { JoystickComponent::setJoystickManagerSource({}); }
    void followsActiveJoystick();
    void statusTexts_data();
    void statusTexts();
};

void JoystickComponentTest::followsActiveJoystick()
{
    JoystickPageManagerStandIn manager;
    JoystickComponent::setJoystickManagerSource([&manager]() -> QObject * { return &manager; });
    JoystickComponent page(nullptr, nullptr, nullptr);
    QCOMPARE(page.KnownVehicleComponent(), AutoPilotPlugin::KnownJoystickVehicleComponent);
    QVERIFY(page.setupComplete());
    QCOMPARE(page.joystickStatusText(), QStringLiteral("No joystick detected"));
    QVERIFY(page.joystickFeaturesText().isEmpty());

    TraitJoystick stick(2, true, true);
    Fact *calibrated = stick.settings()->calibrated();
    calibrated->setRawValue(false);
    QSignalSpy setupChanged(&page, &VehicleComponent::setupCompleteChanged);
    QSignalSpy statusChanged(&page, &JoystickComponent::joystickStatusChanged);
    manager.setActive(&stick);
    // This spy is never cleared, so its count runs on: 1 for the switch, 2 for the calibration, 3
    // for the switch to none.
    QCOMPARE(setupChanged.count(), 1);
    QVERIFY(!page.setupComplete());
    QCOMPARE(page.joystickStatusText(), QStringLiteral("Needs calibration"));
    QCOMPARE(page.joystickFeaturesText(), QStringLiteral("Gyro"));

    // Cleared so that the count below covers the calibration change alone.
    statusChanged.clear();
    calibrated->setRawValue(true);
    QCOMPARE(setupChanged.count(), 2);
    QCOMPARE(statusChanged.count(), 1);
    QVERIFY(page.setupComplete());
    QCOMPARE(page.joystickStatusText(), QStringLiteral("Calibrated"));

    // Once another is active, the old one's calibration no longer reaches the page.
    manager.setActive(nullptr);
    QCOMPARE(setupChanged.count(), 3);
    calibrated->setRawValue(false);
    // Still 3: the change in the old joystick's setting was not passed on.
    QCOMPARE(setupChanged.count(), 3);
    QVERIFY(page.setupComplete());
}

void JoystickComponentTest::statusTexts_data()
{
    QTest::addColumn<int>("axes");
    QTest::addColumn<bool>("needsCalibration");
    QTest::addColumn<QString>("status");
    // Having no axes wins over the need for calibration, which is set here too.
    QTest::newRow("buttons only") << 0 << true << QStringLiteral("Buttons only");
    // Reads as ready even though the test stores calibrated as false.
    QTest::newRow("needs no calibration") << 2 << false << QStringLiteral("Ready");
}

void JoystickComponentTest::statusTexts()
{
    QFETCH(int, axes);
    QFETCH(bool, needsCalibration);
    QFETCH(QString, status);
    TraitJoystick stick(axes, needsCalibration, false);
    stick.settings()->calibrated()->setRawValue(false);
    JoystickPageManagerStandIn manager;
    // Set directly, without the signal, because no page exists yet to hear it.
    manager.activeJoystick = &stick;
    JoystickComponent::setJoystickManagerSource([&manager]() -> QObject * { return &manager; });
    JoystickComponent page(nullptr, nullptr, nullptr);
    QCOMPARE(page.joystickStatusText(), status);
    QVERIFY(page.joystickFeaturesText().isEmpty());
}

OBK_REGISTER_TEST(JoystickComponentTest);
#include "JoystickComponentTest.moc"
