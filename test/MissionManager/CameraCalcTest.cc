/*
 * Checks CameraCalc through its public facts only: each test builds a calculator on the plan made
 * by init(), sets input facts in order and compares the facts that the change signals recompute.
 * The two metadata members serve as the vehicle's camera list, so brand, model and name lookups
 * give known answers. Data functions feed the footprint and plan file tests, which run once per
 * row. Results derived from the optics are scaled and rounded to whole numbers before comparing,
 * so floating point noise cannot fail a row.
 */
#include "common/OBKTestMain.h"

#include "Camera/CameraMetaData.h"
#include "FactSystem/Fact.h"
#include "MissionManager/CameraCalc.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The camera of the imaging patterns: footprints and spacings from the camera and the distance or
// the ground resolution, the known cameras of the vehicle, and the plan file object.
class CameraCalcTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before all tests, while init() runs again before every test function
    // and every data row, so no row sees a plan that another one changed.
    void initTestCase();
    void init();
    void footprints_data();
    void footprints();
    void densityGivesDistance();
    void knownCameras();
    void cameraModel();
    void saveLoadKeepsStoredSpacings();
    void loadFormats_data();
    void loadFormats();

private:
    std::unique_ptr<PlanMasterController> _plan;
    // Known cameras live as long as the vehicle's list that points at them.
    CameraMetaData _wideCamera{QStringLiteral("Acme Wide"), QStringLiteral("Acme"), QStringLiteral("Wide"), 13.2,
                               8.8, 5472, 3648, 8.8, true, false, 2.0, QStringLiteral("Acme Wide (old)")};
    // This camera differs from the wide one in orientation, fixed mounting and trigger interval,
    // so knownCameras() can tell that these values came from the metadata and not from what the
    // calculator held before.
    CameraMetaData _narrowCamera{QStringLiteral("Borealis N1"), QStringLiteral("Borealis"), QStringLiteral("N1"),
                                 6.3, 4.7, 4000, 3000, 25, false, true, 0.5, QString()};
};

void CameraCalcTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void CameraCalcTest::init()
{
    // Assigning the new plan destroys the previous one. Calculators hold a pointer to it, so tests
    // keep them as locals that are gone before the next init().
    _plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // The list stores pointers to the members, not copies. It has to be in place before a test
    // builds its CameraCalc, because the brand list and the name lookups are expected to contain
    // these cameras.
    _plan->controllerVehicle()->setStaticCameraListForTest(
        {QVariant::fromValue(&_wideCamera), QVariant::fromValue(&_narrowCamera)});
}

void CameraCalcTest::footprints_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("frontal");

    // 50 m × 6.17 mm × 100 / (4000 px × 4.5 mm) ≈ 1.714 cm/px over 4000 × 3000 px.
    QTest::newRow("landscape") << true << 68.56 << 51.42;
    // Portrait turns the camera, so the 3000 px edge now lies across the flight line and the 4000
    // px edge along it. The density stays at 1.714 cm/px and only the two products change places.
    QTest::newRow("portrait: the image's sides swap") << false << 51.42 << 68.56;
    // With 70 % overlaps the adjusted footprints are about 20.57 and 15.42 m.
}

void CameraCalcTest::footprints()
{
    QFETCH(bool, landscape);
    QFETCH(double, side);
    QFETCH(double, frontal);

    CameraCalc camera(_plan.get(), QStringLiteral("CameraCalcTest"));
    // The custom camera takes its optics from the facts set below. A known camera would bring its
    // own from the metadata, and the manual one would calculate nothing.
    camera.cameraName()->setRawValue(QString::fromLatin1(CameraCalc::customCameraName));
    QVERIFY(camera.isCustomCamera());
    camera.sensorWidth()->setRawValue(6.17);
    // The height is deliberately not in the pixel ratio of the width: by itself it would give 50 ×
    // 4.55 / 4.5 ≈ 50.56 m. The expected 51.42 m therefore shows that both footprints come from
    // the density of the sensor width.
    camera.sensorHeight()->setRawValue(4.55);
    camera.imageWidth()->setRawValue(4000);
    camera.imageHeight()->setRawValue(3000);
    camera.focalLength()->setRawValue(4.5);
    camera.frontalOverlap()->setRawValue(70);
    camera.sideOverlap()->setRawValue(70);
    // With the distance as the given value, a change of distance rewrites the density. The flag
    // must be set before the distance, or the density would count as the input.
    camera.valueSetIsDistance()->setRawValue(true);
    // A density of 0 would stop the calculation; any positive one is replaced.
    camera.imageDensity()->setRawValue(1.0);
    camera.landscape()->setRawValue(landscape);
    // The last input to be set, so the values checked below belong to the complete set of optics,
    // overlaps and orientation.
    camera.distanceToSurface()->setRawValue(50.0);

    // The density is about 1.7139 cm/px, which times 1000 rounds to 1714; the footprints are
    // compared in whole centimetres in the same way.
    QCOMPARE(qRound(camera.imageDensity()->rawValue().toDouble() * 1000), 1714);
    QCOMPARE(qRound(camera.imageFootprintSide() * 100), qRound(side * 100));
    QCOMPARE(qRound(camera.imageFootprintFrontal() * 100), qRound(frontal * 100));
    const double adjustedSide = camera.adjustedFootprintSide()->rawValue().toDouble();
    // The image's long edge gives 68.56 × 0.3 ≈ 20.57 m in both rows. It is the side spacing in
    // landscape and the frontal spacing in portrait, hence the choice of fact.
    QCOMPARE(qRound((landscape ? adjustedSide : camera.adjustedFootprintFrontal()->rawValue().toDouble()) * 100),
             2057);
    // An overlap of 70 % leaves 30 % of the footprint as new ground, which is the spacing between
    // neighbouring transects on the side and between pictures in the frontal direction.
    QCOMPARE(qRound(camera.adjustedFootprintSide()->rawValue().toDouble() * 100),
             qRound(camera.imageFootprintSide() * 0.3 * 100));
    QCOMPARE(qRound(camera.adjustedFootprintFrontal()->rawValue().toDouble() * 100),
             qRound(camera.imageFootprintFrontal() * 0.3 * 100));

    // A density of 0 stops the calculation; the spacings stand.
    const double spacing = camera.adjustedFootprintSide()->rawValue().toDouble();
    // The density has to be the given value first, so that the zero below is an input to the
    // calculation and not a result about to be replaced.
    camera.valueSetIsDistance()->setRawValue(false);
    camera.imageDensity()->setRawValue(0.0);
    QCOMPARE(camera.adjustedFootprintSide()->rawValue().toDouble(), spacing);
}

void CameraCalcTest::densityGivesDistance()
{
    CameraCalc camera(_plan.get(), QStringLiteral("CameraCalcTest"));
    camera.cameraName()->setRawValue(QString::fromLatin1(CameraCalc::customCameraName));
    camera.sensorWidth()->setRawValue(6.17);
    camera.imageWidth()->setRawValue(4000);
    camera.focalLength()->setRawValue(4.5);
    camera.valueSetIsDistance()->setRawValue(false);
    camera.imageDensity()->setRawValue(2.0);
    // The same relation solved for the distance: 2 cm/px × 4000 px × 4.5 mm / (6.17 mm × 100) ≈
    // 58.35 m. Only the width side of the sensor enters, so the test sets neither height.
    QCOMPARE(qRound(camera.distanceToSurface()->rawValue().toDouble() * 100), 5835);

    // The manual camera never recalculates: the operator's values stand.
    camera.cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    QVERIFY(camera.isManualCamera());
    // The flag was set to false above, so this shows that choosing the manual camera switches it
    // back to a given distance.
    QVERIFY(camera.valueSetIsDistance()->rawValue().toBool());
    camera.adjustedFootprintSide()->setRawValue(12.0);
    // For a camera with optics a new distance would recompute the spacing, so this order, spacing
    // first and distance second, is what puts the 12 m at risk.
    camera.distanceToSurface()->setRawValue(80.0);
    QCOMPARE(camera.adjustedFootprintSide()->rawValue().toDouble(), 12.0);
}

void CameraCalcTest::knownCameras()
{
    CameraCalc camera(_plan.get(), QStringLiteral("CameraCalcTest"));
    // The manual and the custom entry come ahead of the vehicle's brands, and each brand is listed
    // by its name alone.
    QCOMPARE(camera.cameraBrandList(),
             QStringList({QStringLiteral("Manual (no camera specs)"), QStringLiteral("Custom Camera"),
                          QStringLiteral("Acme"), QStringLiteral("Borealis")}));

    camera.cameraName()->setRawValue(QString::fromLatin1(CameraCalc::manualCameraName));
    // The absolute frame is set while the manual camera is chosen, since the switch to a known
    // camera below must have something to take back. The spy is created afterwards, so its single
    // signal is the one from that switch.
    camera.setDistanceMode(MissionController::AltitudeFrameAbsolute);
    QSignalSpy modeSpy(&camera, &CameraCalc::distanceModeChanged);
    camera.setCameraBrand(QStringLiteral("Borealis"));
    // Choosing a brand also chooses a model of it. The camera name is the full metadata name,
    // while the model list shows only the model part.
    QCOMPARE(camera.cameraName()->rawValue().toString(), QStringLiteral("Borealis N1"));
    QCOMPARE(camera.cameraModel(), QStringLiteral("N1"));
    QCOMPARE(camera.cameraModelList(), QStringList({QStringLiteral("N1")}));
    QCOMPARE(camera.focalLength()->rawValue().toDouble(), 25.0);
    QCOMPARE(camera.landscape()->rawValue().toBool(), false);
    QCOMPARE(camera.fixedOrientation()->rawValue().toBool(), true);
    QCOMPARE(camera.minTriggerInterval()->rawValue().toDouble(), 0.5);
    // Only the manual camera may hold an absolute distance.
    QCOMPARE(camera.distanceMode(), MissionController::AltitudeFrameRelative);
    QCOMPARE(modeSpy.count(), 1);

    // The last constructor argument of the wide camera is a former name, and the lookup translates
    // it into the present one. A name that matches no camera becomes the custom camera, so a plan
    // made with an unlisted camera still has a usable name.
    QCOMPARE(camera.canonicalCameraName(QStringLiteral("Acme Wide (old)")), QStringLiteral("Acme Wide"));
    QCOMPARE(camera.canonicalCameraName(QStringLiteral("Nobody's camera")), QStringLiteral("Custom Camera"));
    camera.cameraName()->setRawValue(QStringLiteral("Nobody's camera"));
    QVERIFY(camera.isCustomCamera());
}

void CameraCalcTest::cameraModel()
{
    CameraCalc camera(_plan.get(), QStringLiteral("CameraCalcTest"));
    camera.setCameraBrand(QStringLiteral("Acme"));
    QCOMPARE(camera.cameraModel(), QStringLiteral("Wide"));
    QSignalSpy modelSpy(&camera, &CameraCalc::cameraModelChanged);
    // Setting the model already chosen is a no-op and must not announce a change.
    camera.setCameraModel(QStringLiteral("Wide"));
    QCOMPARE(modelSpy.count(), 0);

    // A model another brand makes leaves the camera as it was.
    camera.setCameraModel(QStringLiteral("N1"));
    // The refused model still gives one signal, although the camera name stays the same. Code that
    // listens to the signal must read the model again and not assume that it changed.
    QCOMPARE(modelSpy.count(), 1);
    QCOMPARE(camera.cameraName()->rawValue().toString(), QStringLiteral("Acme Wide"));

    camera.setCameraBrand(QStringLiteral("Borealis"));
    // An empty model matches no camera. The following call shows that the brand survives it and
    // that the model can still be chosen.
    camera.setCameraModel(QString());
    camera.setCameraModel(QStringLiteral("N1"));
    QCOMPARE(camera.cameraName()->rawValue().toString(), QStringLiteral("Borealis N1"));

    camera.cameraName()->setRawValue(QString::fromLatin1(CameraCalc::customCameraName));
    QVERIFY(camera.isCustomCamera());
    QVERIFY(!camera.isManualCamera());
    QSignalSpy listSpy(&camera, &CameraCalc::cameraModelListChanged);
    // Handing back the list the calculator already has must stay silent.
    camera.setCameraModelList(camera.cameraModelList());
    QCOMPARE(listSpy.count(), 0);
}

void CameraCalcTest::saveLoadKeepsStoredSpacings()
{
    CameraCalc source(_plan.get(), QStringLiteral("CameraCalcTest"));
    source.setCameraBrand(QStringLiteral("Acme"));
    source.distanceToSurface()->setRawValue(60.0);
    QJsonObject json;
    source.save(json);
    // Spacings as another program wrote them: a plan load keeps them, a preset recomputes them.
    json.insert(QStringLiteral("AdjustedFootprintSide"), 11.0);

    CameraCalc planLoad(_plan.get(), QStringLiteral("CameraCalcTestOther"));
    QString error;
    // The last argument selects the preset behaviour. With false the spacing in the object wins
    // over the optics; with true, as below, the 11 m are dropped and the source's own spacing
    // comes back.
    QVERIFY2(planLoad.load(json, false, error, false), qPrintable(error));
    QCOMPARE(planLoad.cameraName()->rawValue().toString(), QStringLiteral("Acme Wide"));
    QCOMPARE(planLoad.cameraBrand(), QStringLiteral("Acme"));
    QCOMPARE(planLoad.adjustedFootprintSide()->rawValue().toDouble(), 11.0);
    QCOMPARE(planLoad.distanceToSurface()->rawValue().toDouble(), 60.0);

    CameraCalc presetLoad(_plan.get(), QStringLiteral("CameraCalcTestThird"));
    QVERIFY2(presetLoad.load(json, false, error, true), qPrintable(error));
    QCOMPARE(qRound(presetLoad.adjustedFootprintSide()->rawValue().toDouble() * 100),
             qRound(source.adjustedFootprintSide()->rawValue().toDouble() * 100));
}

void CameraCalcTest::loadFormats_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("followTerrain");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("distanceMode");
    QTest::addColumn<QString>("cameraName");

    const QJsonObject manual{{"CameraName", "Manual (no camera specs)"},
                             {"AdjustedFootprintSide", 20},
                             {"AdjustedFootprintFrontal", 15},
                             {"DistanceToSurface", 40}};
    // This object has no version key, and each row works on a copy. Later inserts into v1 do not
    // reach rows already added, because QJsonObject detaches when it is written to.
    QJsonObject v3 = manual;
    v3.insert("version", 3);
    v3.insert("DistanceMode", 1);
    // Rows that expect an error carry -1 and an empty name as fillers; loadFormats() does not
    // compare them when the load fails.
    QTest::newRow("version 3") << v3 << false << "CameraCalc section version 3 not supported" << -1 << QString();

    QJsonObject v1 = manual;
    v1.insert("version", 1);
    v1.insert("DistanceToSurfaceRelative", false);
    QTest::newRow("version 1, absolute") << v1 << false << QString() << MissionController::AltitudeFrameAbsolute
                                         << "Manual (no camera specs)";
    // The flag in the object still says not relative, so this row shows that terrain following
    // passed by the caller takes precedence over it.
    QTest::newRow("version 1, old terrain following")
        << v1 << true << QString() << MissionController::AltitudeFrameCalcAboveTerrain << "Manual (no camera specs)";
    v1.insert("DistanceToSurfaceRelative", true);
    QTest::newRow("version 1, relative") << v1 << false << QString() << MissionController::AltitudeFrameRelative
                                         << "Manual (no camera specs)";

    QJsonObject v0 = manual;
    // Without a version key the object is read as version 0, where the spec type 0 means the
    // manual camera and the stored name is ignored. It has no relative flag either, and the
    // expected result is then the absolute frame.
    v0.insert("CameraSpecType", 0);
    v0.insert("CameraName", "whatever was stored");
    QTest::newRow("version 0, manual") << v0 << false << QString() << MissionController::AltitudeFrameAbsolute
                                       << "Manual (no camera specs)";

    QJsonObject noDistance = manual;
    noDistance.insert("version", 2);
    noDistance.insert("DistanceMode", 1);
    noDistance.remove("DistanceToSurface");
    QTest::newRow("missing key") << noDistance << false
                                 << "The following required keys are missing: DistanceToSurface" << -1 << QString();
}

void CameraCalcTest::loadFormats()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, followTerrain);
    QFETCH(QString, error);
    QFETCH(int, distanceMode);
    QFETCH(QString, cameraName);

    CameraCalc camera(_plan.get(), QStringLiteral("CameraCalcTest"));
    QString errorString;
    const bool loaded = camera.load(json, followTerrain, errorString, false);
    // An empty expected message stands for a load that must succeed, so one column decides both
    // the return value and the text.
    QCOMPARE(loaded, error.isEmpty());
    QCOMPARE(errorString, error);
    if (loaded) {
        QCOMPARE(camera.distanceMode(), distanceMode);
        QCOMPARE(camera.cameraName()->rawValue().toString(), cameraName);
        // The spacing of 20 m comes from the shared base object, so every format that loads must
        // deliver it unchanged.
        QCOMPARE(camera.adjustedFootprintSide()->rawValue().toDouble(), 20.0);
    }
}

OBK_REGISTER_TEST(CameraCalcTest);
#include "CameraCalcTest.moc"
