/*
 * Builds camera controls with a null vehicle, feeds them definition XML, and compares the facts,
 * active settings and completion state that result. The XML goes in either through
 * loadCameraDefinition() or by emitting dataReady(), as a finished download would. Qt Test runs
 * init() and cleanup() around each data row, with rows coming from the matching _data slot. The
 * save path, default locale and offline finder are process-wide, so each is replaced or restored
 * between cases. The condition and value-coding checks need no camera at all.
 */
#include "Camera/CameraHooks.h"
#include "Camera/CameraSettingRules.h"
#include "Camera/OBKCameraParamIO.h"
#include "Camera/VehicleCameraControl.h"
#include "FactSystem/Fact.h"
#include "MAVLinkLib.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtXml/QDomDocument>

#include <cstring>

// Reading camera definitions without a vehicle: the project's fixture files under
// Camera/definitions, their translations, the setting rules, and the coding of PARAM_EXT values.
class CameraDefinitionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void translationsReachOnlyWhatIsRead_data();
    void translationsReachOnlyWhatIsRead();
    void failedLoadLeavesNothing();
    void writeOnlySettingsComplete();
    void exclusionsAndRanges();
    void conditions_data();
    void conditions();
    void receivedValues_data();
    void receivedValues();
    void textValueField();
    void parameterAttributes();
    void offlineDefinition_data();
    void offlineDefinition();

private:
    // Replacing or destroying the pointer deletes the folder on disk, so a case's cached files go
    // when the next init() runs.
    std::unique_ptr<QTemporaryDir> _saveDir;
};

namespace {

// A file that cannot be opened gives an empty array and no error of its own; the caller notices
// only through what the load then does.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(OBK_TEST_SOURCE_DIR "/Camera/definitions/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A camera control without a vehicle: nothing is sent, the definition is read as it comes.
std::unique_ptr<VehicleCameraControl> control(const char *uri = "")
{
    // Zero-filled, so fields not set below, such as the definition version, read as 0 and the
    // short names copied in stay terminated.
    mavlink_camera_information_t info{};
    std::strncpy(info.cam_definition_uri, uri, sizeof(info.cam_definition_uri));
    std::strcpy(reinterpret_cast<char *>(info.vendor_name), "Acme");
    std::strcpy(reinterpret_cast<char *>(info.model_name), "Cam1");
    info.flags = CAMERA_CAP_FLAGS_CAPTURE_IMAGE;
    // The message is a local: the pointer passed here is valid only during construction.
    return std::make_unique<VehicleCameraControl>(&info, nullptr, 100);
}

} // namespace

void CameraDefinitionTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void CameraDefinitionTest::init()
{
    // A fresh save folder each time: no case reads another's cached definition.
    _saveDir = std::make_unique<QTemporaryDir>();
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir->path());
}

void CameraDefinitionTest::cleanup()
{
    // The default locale belongs to the whole process. Restoring it here rather than in the test
    // covers the early return of a failed check too.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void CameraDefinitionTest::translationsReachOnlyWhatIsRead_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manual");

    QTest::newRow("en_US: none") << "en_US" << "Exposure Mode" << "Manual";
    // An exact locale match is not needed: German text listed for another country still serves.
    QTest::newRow("de_DE takes de_CH") << "de_DE" << "Belichtung" << "Manuell";
    // The second pass does not replace hyphens: fr-CA does not serve fr_FR.
    QTest::newRow("fr_FR finds no fr-CA") << "fr_FR" << "Exposure Mode" << "Manual";
}

void CameraDefinitionTest::translationsReachOnlyWhatIsRead()
{
    QFETCH(QString, locale);
    QFETCH(QString, description);
    QFETCH(QString, manual);
    // Must come before the load. It is the only input that differs between the rows; the other two
    // columns are expectations.
    QLocale::setDefault(QLocale(locale));

    auto camera = control();
    QVERIFY(camera->loadCameraDefinition(fixture(QStringLiteral("acme_cam1.xml"))));
    Fact *exposure = camera->getFact(QStringLiteral("CAM_EXPMODE"));
    QVERIFY(exposure);
    QCOMPARE(exposure->shortDescription(), description);
    // Index 1 pairs with the value 1 in the enumValues() check below: strings and values are
    // parallel lists.
    QCOMPARE(exposure->enumStrings().at(1), manual);
    // Names and values sent to the camera stay as the file has them, whatever the translations say.
    QVERIFY(camera->factExists(QStringLiteral("CAM_ISO")));
    QVERIFY(!camera->factExists(QStringLiteral("KAMERA_ISO")));
    QCOMPARE(exposure->enumValues(), (QVariantList{0u, 1u}));
    // Pointers are compared, so the "camera." prefix has to lead to the very same Fact, not to an
    // equal copy.
    QCOMPARE(camera->getFact(QStringLiteral("camera.CAM_ISO")), camera->getFact(QStringLiteral("CAM_ISO")));
    // The information message left its version at 0, so 2 can only come from the definition.
    QCOMPARE(camera->version(), 2);
}

// A definition that fails part-way leaves no half set of settings: the camera stays basic.
void CameraDefinitionTest::failedLoadLeavesNothing()
{
    auto camera = control();
    QVERIFY(!camera->loadCameraDefinition(fixture(QStringLiteral("broken_late.xml"))));
    QVERIFY(camera->isBasic());
    QVERIFY(camera->factNames().isEmpty());
    QVERIFY(camera->activeSettings().isEmpty());
    QVERIFY(camera->rules().ranges().isEmpty());
    QVERIFY(!camera->paramTransfer(QStringLiteral("CAM_GOOD")));
    // The model name comes from the information message, not the definition, and so survives the
    // failed load.
    QCOMPARE(camera->modelName(), QStringLiteral("Cam1"));
}

void CameraDefinitionTest::writeOnlySettingsComplete()
{
    // A camera that names a definition waits for it before it starts; this one comes by hand.
    auto camera = control("http://127.0.0.1:9/none.xml");
    // Attached before the data arrives, so that the single emission caused by the load is counted.
    QSignalSpy ready(camera.get(), &VehicleCameraControl::parametersReady);
    QVERIFY(!camera->paramComplete());
    emit camera->dataReady(fixture(QStringLiteral("write_only.xml")));
    // Nothing can be read from a camera whose settings are all write-only, so it is done at once
    // rather than waiting forever.
    QVERIFY(!camera->isBasic());
    QVERIFY(camera->paramComplete());
    QCOMPARE(ready.count(), 1);
}

void CameraDefinitionTest::exclusionsAndRanges()
{
    auto camera = control();
    QVERIFY(camera->loadCameraDefinition(fixture(QStringLiteral("acme_cam1.xml"))));
    const QStringList all{"CAM_EXPMODE", "CAM_ISO", "CAM_SHUTTERSPD", "CAM_WBMODE", "CAM_LEVEL", "CAM_LABEL"};
    QCOMPARE(camera->activeSettings(), all);
    // Attached after the load, so the count below covers only the two exposure changes.
    QSignalSpy activeChanged(camera.get(), &VehicleCameraControl::activeSettingsChanged);

    Fact *exposure = camera->getFact(QStringLiteral("CAM_EXPMODE"));
    // Each change takes two calls: one sets the fact, the other tells the control to work out its
    // rules again. Exposure mode 0 takes CAM_ISO and CAM_SHUTTERSPD out of the list; mode 1 puts
    // them back in their old places.
    exposure->containerSetRawValue(0u);
    camera->cameraParameterChanged(exposure);
    QCOMPARE(camera->activeSettings(),
             (QStringList{"CAM_EXPMODE", "CAM_WBMODE", "CAM_LEVEL", "CAM_LABEL"}));
    exposure->containerSetRawValue(1u);
    camera->cameraParameterChanged(exposure);
    QCOMPARE(camera->activeSettings(), all);
    QCOMPARE(activeChanged.count(), 2);

    // Sunny limits the ISO choices; Auto gives them all back.
    Fact *whiteBalance = camera->getFact(QStringLiteral("CAM_WBMODE"));
    Fact *iso = camera->getFact(QStringLiteral("CAM_ISO"));
    whiteBalance->containerSetRawValue(1u);
    camera->cameraParameterChanged(whiteBalance);
    QCOMPARE(iso->enumStrings(), (QStringList{"100", "200"}));
    whiteBalance->containerSetRawValue(0u);
    camera->cameraParameterChanged(whiteBalance);
    QCOMPARE(iso->enumStrings(), (QStringList{"100", "200", "400"}));
}

void CameraDefinitionTest::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");

    // MODE is 1, ISO 100, WB 2 below.
    QTest::newRow("empty") << "" << true;
    // Read left to right: MODE=0 is false, AND ISO=100 stays false, OR WB=2 makes it true.
    // Grouping the OR first would give false.
    QTest::newRow("no precedence") << "MODE=0 AND ISO=100 OR WB=2" << true;
    // MODE=1 is true and ISO=200 false. Were the lower-case word taken for an "or", the result
    // would be true.
    QTest::newRow("and in lower case") << "MODE=1 and ISO=200" << false;
    QTest::newRow("any other word is or") << "MODE=0 plus ISO=100" << true;
    // The split leaves "ISO>" as the name, which the lookup does not find, so the condition fails
    // although 100 equals 100.
    QTest::newRow(">= names a setting ISO>") << "ISO>=100" << false;
    QTest::newRow("== reads as =") << "ISO==100" << true;
    // As text "100" sorts before "9", since '1' comes before '9'; as numbers the condition would
    // hold.
    QTest::newRow("texts, not numbers") << "ISO>9" << false;
    // False although MODE is 1: a comparison has to be written without spaces.
    QTest::newRow("spaces around the operator") << "MODE = 1" << false;
    QTest::newRow("not equal") << "WB!=3" << true;
    QTest::newRow("unknown setting") << "FOO=1" << false;
}

void CameraDefinitionTest::conditions()
{
    QFETCH(QString, condition);
    QFETCH(bool, holds);

    Fact mode(100, QStringLiteral("MODE"), FactMetaData::valueTypeUint32);
    Fact iso(100, QStringLiteral("ISO"), FactMetaData::valueTypeUint32);
    Fact wb(100, QStringLiteral("WB"), FactMetaData::valueTypeUint32);
    mode.containerSetRawValue(1u);
    iso.containerSetRawValue(100u);
    wb.containerSetRawValue(2u);
    // The return type is spelled out because the lambda returns both a Fact pointer and nullptr,
    // which cannot be deduced together. An unknown name must yield null, as the FOO row relies on.
    const CameraSettingRules::FactLookup facts = [&](const QString &name) -> Fact * {
        for (Fact *fact : {&mode, &iso, &wb}) {
            if (fact->name() == name) {
                return fact;
            }
        }
        return nullptr;
    };
    CameraSettingRules rules;
    QCOMPARE(rules.processCondition(condition, facts), holds);
}

void CameraDefinitionTest::receivedValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("value");

    // The same byte as in the next row: the type alone decides between -1 and 255.
    QTest::newRow("INT8 0xFF") << 2 << QByteArray("\xff", 1) << QVariant(-1);
    QTest::newRow("UINT8 0xFF") << 1 << QByteArray("\xff", 1) << QVariant(255);
    // Low byte first gives 0xFFFE, which is -2; the other order would give 0xFEFF, or -257.
    QTest::newRow("INT16 little-endian") << 4 << QByteArray("\xfe\xff", 2) << QVariant(-2);
    // The length is passed explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    QTest::newRow("REAL64") << 10 << QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8) << QVariant(1.5);
    QTest::newRow("CUSTOM up to the zero") << 11 << QByteArray("abc\0def", 7) << QVariant(QStringLiteral("abc"));
    // The byte is 5, yet 0 is expected: an unknown type yields a fixed value, not the raw byte.
    QTest::newRow("unknown type") << 12 << QByteArray("\x05", 1) << QVariant(0);
}

void CameraDefinitionTest::receivedValues()
{
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, value);
    // The decoder gets a bare pointer without a length, so the buffer has the full 128 bytes of
    // the message field, zeros after the value.
    QByteArray field(128, '\0');
    std::memcpy(field.data(), bytes.constData(), size_t(bytes.size()));
    // Has to be announced before the call. Qt Test also fails the row if the message does not
    // appear.
    if (type == 12) {
        QTest::ignoreMessage(QtCriticalMsg, "Invalid param_type used for camera setting: 12");
    }
    QCOMPARE(OBKCameraParamIO::valueFromMessage(field.constData(), uint8_t(type)), value);
}

void CameraDefinitionTest::textValueField()
{
    // Text is sent at its own length, without padding; 200 characters are cut to the 128 the field
    // holds.
    QCOMPARE(OBKCameraParamIO::encodeValue(QStringLiteral("0123456789"), FactMetaData::valueTypeString),
             QByteArray("0123456789"));
    QCOMPARE(OBKCameraParamIO::encodeValue(QString(200, QLatin1Char('x')), FactMetaData::valueTypeString).size(), 128);
    QCOMPARE(OBKCameraParamIO::wireType(FactMetaData::valueTypeString), 11);
    // A full 16-byte name has no terminator.
    QCOMPARE(OBKCameraParamIO::paramName("ABCDEFGHIJKLMNOPQRS"), QStringLiteral("ABCDEFGHIJKLMNOP"));
}

// How each parameter's attributes are read: only "0" hides a setting, a type is matched in any
// letter case, the first of two same-named parameters wins, a missing default is 0.
void CameraDefinitionTest::parameterAttributes()
{
    const auto definition = [](const QString &parameters) {
        return QStringLiteral("<?xml version=\"1.0\"?><mavlinkcamera><definition version=\"1\"><model>Cam1</model>"
                              "<vendor>Acme</vendor></definition><parameters>%1</parameters></mavlinkcamera>")
            .arg(parameters)
            .toUtf8();
    };
    // The name fills both %1 places. The two-argument arg() substitutes in one pass, so a percent
    // sign in the attributes would not be replaced again.
    const auto parameter = [](const QString &name, const QString &attributes) {
        return QStringLiteral("<parameter name=\"%1\" %2><description>%1</description></parameter>").arg(name, attributes);
    };

    auto camera = control();
    QVERIFY(camera->loadCameraDefinition(definition(
        parameter("CAM_SHOWN", "type=\"uint8\" default=\"1\" control=\"false\"") +
        parameter("CAM_HIDDEN", "type=\"uint8\" default=\"1\" control=\"0\"") +
        parameter("CAM_BOTH", "type=\"FLOAT\" default=\"2.5\" readonly=\"1\" writeonly=\"1\"") +
        parameter("CAM_SHOWN", "type=\"int32\" default=\"7\"") +
        parameter("CAM_NODEFAULT", "type=\"Uint16\""))));
    // The repeated CAM_SHOWN is listed twice here but has one fact, which keeps the first entry's
    // uint8 type and default 1, not int32 and 7.
    QCOMPARE(camera->activeSettings(), (QStringList{"CAM_SHOWN", "CAM_BOTH", "CAM_SHOWN", "CAM_NODEFAULT"}));
    QCOMPARE(camera->factNames().count(QStringLiteral("CAM_SHOWN")), 1);
    QCOMPARE(camera->getFact(QStringLiteral("CAM_SHOWN"))->type(), FactMetaData::valueTypeUint8);
    QCOMPARE(camera->getFact(QStringLiteral("CAM_SHOWN"))->rawValue().toInt(), 1);
    Fact *both = camera->getFact(QStringLiteral("CAM_BOTH"));
    QCOMPARE(both->type(), FactMetaData::valueTypeFloat);
    QVERIFY(both->readOnly());
    QVERIFY(both->writeOnly());
    QCOMPARE(camera->getFact(QStringLiteral("CAM_NODEFAULT"))->rawValue().toInt(), 0);

    // A type outside the known names fails the whole load.
    auto unknownType = control();
    // CAM_A is valid and comes first, so this also shows that settings read before the bad type
    // are dropped.
    QVERIFY(!unknownType->loadCameraDefinition(
        definition(parameter("CAM_A", "type=\"uint8\" default=\"0\"") + parameter("CAM_B", "type=\"int128\""))));
    QVERIFY(unknownType->isBasic());
    QVERIFY(unknownType->factNames().isEmpty());
}

void CameraDefinitionTest::offlineDefinition_data()
{
    QTest::addColumn<QString>("offlineFile");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("found") << "acme_cam1.xml" << true;
    // The finder reports success but names a file that cannot be opened; the camera must end up as
    // if none had been found.
    QTest::newRow("found but unreadable") << "missing.xml" << false;
    QTest::newRow("none") << "" << false;
}

// A camera that sent no definition: the program's own file for that model is used when there is one.
void CameraDefinitionTest::offlineDefinition()
{
    QFETCH(QString, offlineFile);
    QFETCH(bool, loaded);
    QString askedFor;
    // The finder holds references to this function's locals, so it must not outlive them.
    CameraHooks::setOfflineDefinitionFinder([&](const QString &model, QFile &file) {
        askedFor = model;
        file.setFileName(QStringLiteral(OBK_TEST_SOURCE_DIR "/Camera/definitions/") + offlineFile);
        return !offlineFile.isEmpty();
    });
    // Runs on every exit, including a failed check, and before askedFor and the fetched values are
    // destroyed.
    const auto restore = qScopeGuard([] { CameraHooks::setOfflineDefinitionFinder(nullptr); });
    auto camera = control("http://127.0.0.1:9/none.xml");
    // Empty data stands for a download that brought nothing, which is what makes the control turn
    // to the finder.
    emit camera->dataReady(QByteArray());
    QCOMPARE(askedFor, QStringLiteral("Cam1"));
    QCOMPARE(!camera->isBasic(), loaded);
    // Without a definition there is nothing to wait for, so the control must be complete. With one
    // loaded, completion is left open.
    QVERIFY(camera->paramComplete() || loaded);
}

OBK_REGISTER_TEST(CameraDefinitionTest);
#include "CameraDefinitionTest.moc"
