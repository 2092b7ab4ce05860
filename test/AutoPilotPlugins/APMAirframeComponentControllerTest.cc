/*
 * Runs APMAirframeComponentController against a simulated vehicle and checks the frame classes it
 * lists and the parameter changes it proposes and sends. connectVehicle loads the parameters into
 * a new ParameterPeer and makes its vehicle the active one; controllers are created after that,
 * with no vehicle passed in, so they depend on this order. One FrameParamsServer serves the whole
 * run, while cleanup drops the peer and the environment variables after each row, so that no row
 * sees the vehicle or the hosts of another.
 */
#include "FrameParamsServer.h"
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMAirframeComponentController.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The frame pages' controller: the frame classes of a Copter, Rover and Plane from their offline
// parameters and metadata, and frame parameter files fetched from a local http.server standing in
// for the repository API and its file host.
class APMAirframeComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void copterFrameClasses();
    void otherVehiclesFrameClasses_data();
    void otherVehiclesFrameClasses();
    void paramFileLines_data();
    void paramFileLines();
    void frameFileFromTheApi_data();
    void frameFileFromTheApi();
    void fileHostRule_data();
    void fileHostRule();

private:
    bool connectVehicle(const QString &params, MAV_TYPE type);
    APMFrameClass *frameClass(APMAirframeComponentController &controller, int value) const;
    // Usable between a successful connectVehicle and cleanup; outside that span _peer is null.
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }

    // Started once and shared by the rows, so each row of frameFileFromTheApi asks for a file name
    // of its own.
    FrameParamsServer _server;
    std::unique_ptr<ParameterPeer> _peer;
};

void APMAirframeComponentControllerTest::initTestCase()
{
    QVERIFY(_server.start());
}

// The active vehicle belongs to the peer, so it is cleared first; the other way round, the
// application would still point at a destroyed vehicle. Qt Test calls this after a failed row as
// well, so a host set by fileHostRule cannot reach the rows that expect the default.
void APMAirframeComponentControllerTest::cleanup()
{
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
    qunsetenv(APMAirframeComponentController::apiUrlVariable);
    qunsetenv(APMAirframeComponentController::fileHostVariable);
}

// Reports failure by its return value because a QVERIFY in here would leave this helper and let
// the test run on. Callers wrap the call in QVERIFY.
bool APMAirframeComponentControllerTest::connectVehicle(const QString &params, MAV_TYPE type)
{
    _peer = std::make_unique<ParameterPeer>();
    if (!_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/%1").arg(params)}},
                      MAV_AUTOPILOT_ARDUPILOTMEGA, {}, type)) {
        return false;
    }
    // Firmware 4.7: its parameter metadata names the frame classes.
    _peer->fixture().vehicle()->setFirmwareVersion(4, 7, 0);
    // Comes after the version is set, because the metadata goes with the firmware version.
    if (!_peer->loadAll()) {
        return false;
    }
    // Made active once its parameters are complete, so a controller created next can build its
    // class list straight away.
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    return true;
}

// Searches by class number, since positions in the model differ from it: with 0 and 6 left out of
// the Copter list, the numbers have gaps. Returns null for a class that is not listed. The entry
// comes from the controller's model, so use it while the controller lives.
APMFrameClass *APMAirframeComponentControllerTest::frameClass(APMAirframeComponentController &controller, int value) const
{
    QmlObjectListModel *model = controller.frameClassModel();
    for (int i = 0; i < model->count(); ++i) {
        auto *entry = qobject_cast<APMFrameClass *>(model->get(i));
        if (entry && entry->frameClass() == value) {
            return entry;
        }
    }
    return nullptr;
}

void APMAirframeComponentControllerTest::copterFrameClasses()
{
    QVERIFY(connectVehicle(QStringLiteral("Copter.OfflineEditing.params"), MAV_TYPE_QUADROTOR));
    APMAirframeComponentController controller;
    // Every class after "Undefined" but the helicopter's.
    QList<int> classes;
    for (int i = 0; i < controller.frameClassModel()->count(); ++i) {
        classes << qobject_cast<APMFrameClass *>(controller.frameClassModel()->get(i))->frameClass();
    }
    QCOMPARE(classes.size(), 16);
    QVERIFY(!classes.contains(0));
    QVERIFY(!classes.contains(6));
    QCOMPARE(frameClass(controller, 5)->name(), QStringLiteral("Y6"));

    // Quad: the table's six types, in its order.
    APMFrameClass *quad = frameClass(controller, 1);
    // The two lists run in parallel: the first entry pairs 1 with "X", the second 0 with "Plus".
    // The order is thus not that of the numbers, and a position must not be taken for a type.
    QCOMPARE(quad->frameTypeEnumValues(), (QVariantList{1, 0, 2, 3, 4, 5}));
    QCOMPARE(quad->frameTypeEnumStrings(), (QStringList{"X", "Plus", "V", "H", "V-Tail", "A-Tail"}));
    QCOMPARE(quad->defaultFrameType(), 1);
    QCOMPARE(quad->imageResourceDefault(), QStringLiteral("/qmlimages/Airframe/QuadRotorX"));

    // Y6: types 10 and 11; its picture follows FRAME_TYPE, 11 having none of its own.
    APMFrameClass *y6 = frameClass(controller, 5);
    QCOMPARE(y6->frameTypeEnumValues(), (QVariantList{10, 11}));
    QCOMPARE(y6->imageResourceDefault(), QStringLiteral("/qmlimages/Airframe/Y6B"));
    QSignalSpy pictureChanged(y6, &APMFrameClass::imageResourceChanged);
    QSignalSpy typeChanged(y6, &APMFrameClass::frameTypeChanged);
    // Writing 10 first gives a known start, so the step to 11 is a real change whatever the
    // offline file holds.
    param("FRAME_TYPE")->setRawValue(10);
    QCOMPARE(y6->imageResource(), QStringLiteral("/qmlimages/Airframe/Y6B"));
    param("FRAME_TYPE")->setRawValue(11);
    QCOMPARE(y6->frameType(), 11);
    QCOMPARE(y6->imageResource(), QStringLiteral("/qmlimages/Airframe/AirframeUnknown"));
    // At least one and not exactly two, because the write of 10 changes nothing if the parameter
    // already had that value. Type and picture both follow FRAME_TYPE and must be announced
    // equally often.
    QVERIFY(pictureChanged.count() >= 1);
    QCOMPARE(typeChanged.count(), pictureChanged.count());

    // Dodeca-hexa (12): pictures of its own for X and plus (it showed the unknown picture).
    APMFrameClass *dodeca = frameClass(controller, 12);
    QVERIFY(dodeca);
    QCOMPARE(dodeca->imageResourceDefault(), QStringLiteral("/qmlimages/Airframe/DodecaRotorXCoaxial"));
    for (const QString &picture : {dodeca->imageResourceDefault(), QStringLiteral("/qmlimages/Airframe/DodecaRotorPlusCoaxial")}) {
        // The names carry neither the ":" of a Qt resource path nor the ".svg" ending, so both are
        // added here to find out whether the picture is really built in.
        QVERIFY2(QFile::exists(QLatin1Char(':') + picture + QLatin1String(".svg")), qPrintable(picture));
    }

    // Y plus (7): no frame type to choose. A class outside the table: the unknown picture.
    APMFrameClass *yPlus = frameClass(controller, 7);
    // -1 means that there is no default type. 0 could not serve for that, since it is a real type,
    // "Plus" on the quad.
    QCOMPARE(yPlus->defaultFrameType(), -1);
    QVERIFY(!yPlus->frameTypeSupported());
    QVERIFY(yPlus->frameTypeEnumValues().isEmpty());
    APMFrameClass *deca = frameClass(controller, 14);
    QVERIFY(!deca->frameTypeSupported());
    QCOMPARE(deca->imageResourceDefault(), QStringLiteral("/qmlimages/Airframe/AirframeUnknown.svg"));
    QCOMPARE(deca->imageResource(), QStringLiteral("/qmlimages/Airframe/AirframeUnknown"));
}

void APMAirframeComponentControllerTest::otherVehiclesFrameClasses_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("classes");
    QTest::addColumn<QString>("firstPicture");
    // Rover: every class after the first, with the rover and boat pictures.
    QTest::newRow("rover") << "Rover.OfflineEditing.params" << int(MAV_TYPE_GROUND_ROVER) << QList<int>{1, 2, 3}
                           << "/qmlimages/Airframe/Rover";
    // For plane and sub the model has to be empty, so there is no first picture to name.
    QTest::newRow("plane") << "Plane.OfflineEditing.params" << int(MAV_TYPE_FIXED_WING) << QList<int>{} << QString();
    QTest::newRow("sub") << "Sub.OfflineEditing.params" << int(MAV_TYPE_SUBMARINE) << QList<int>{} << QString();
}

void APMAirframeComponentControllerTest::otherVehiclesFrameClasses()
{
    QFETCH(QString, params);
    QFETCH(int, type);
    QFETCH(QList<int>, classes);
    QFETCH(QString, firstPicture);
    QVERIFY(connectVehicle(params, MAV_TYPE(type)));
    APMAirframeComponentController controller;
    QList<int> listed;
    for (int i = 0; i < controller.frameClassModel()->count(); ++i) {
        auto *entry = qobject_cast<APMFrameClass *>(controller.frameClassModel()->get(i));
        listed << entry->frameClass();
        QVERIFY(!entry->frameTypeSupported());
    }
    QCOMPARE(listed, classes);
    // Guards the lookups below: with an empty model frameClass returns null. Class 1 is checked by
    // its current picture, class 2 by its default one.
    if (!classes.isEmpty()) {
        QCOMPARE(frameClass(controller, 1)->imageResource(), firstPicture);
        QCOMPARE(frameClass(controller, 2)->imageResourceDefault(), QStringLiteral("/qmlimages/Airframe/Boat"));
    }
}

void APMAirframeComponentControllerTest::paramFileLines_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    // "A,1" gives A with 1, while the comment and the blank line are dropped. "  MISSING , 2
    // ,extra" gives MISSING with 2: blanks around both fields go, and so do the third field and
    // the carriage return.
    QTest::newRow("lines") << QByteArray("A,1\n#c\n\n  MISSING , 2 ,extra\r\n") << true << QStringList{"A", "MISSING"}
                           << QStringList{"1", "2"};
    QTest::newRow("comments only") << QByteArray("# one\n\n   \n#two") << true << QStringList{} << QStringList{};
    // A value may be empty but a name may not, as the "no name" row shows.
    QTest::newRow("empty value kept") << QByteArray("A,\n") << true << QStringList{"A"} << QStringList{""};
    // One bad line refuses the whole file, so the good "A,1" before it is not returned either.
    QTest::newRow("no comma") << QByteArray("A,1\nB 2\n") << false << QStringList{} << QStringList{};
    QTest::newRow("no name") << QByteArray(",2\n") << false << QStringList{} << QStringList{};
}

void APMAirframeComponentControllerTest::paramFileLines()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, taken);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QList<APMAirframeComponentController::FileLine> lines;
    QString error;
    QCOMPARE(APMAirframeComponentController::parseParamFile(contents, &lines, &error), taken);
    // An error text comes with a refusal and with nothing else, so a caller can rely on either
    // sign.
    QCOMPARE(error.isEmpty(), taken);
    QStringList parsedNames;
    QStringList parsedValues;
    for (const auto &line : lines) {
        parsedNames << line.name;
        parsedValues << line.value;
    }
    QCOMPARE(parsedNames, names);
    QCOMPARE(parsedValues, values);
}

// The changed column names the parameters expected as pending, refreshed tells whether the
// vehicle's parameter list is requested once more by the end, and an empty message means that the
// application shows none.
void APMAirframeComponentControllerTest::frameFileFromTheApi_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("otherHost");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<bool>("refreshed");
    QTest::addColumn<QString>("message");
    // Two of these lines hold settings, but the vehicle has no parameter called MISSING. That line
    // parses and then drops out, which leaves one change.
    const QByteArray lines("ATC_RAT_RLL_P,0.145\n#c\n\nMISSING,2\n");
    QTest::newRow("one change") << "Sub/frame-4_0_0.params" << lines << false << QStringList{"ATC_RAT_RLL_P"} << true << QString();
    // With nothing to change, the list is requested again without applyPendingChanges being
    // called.
    QTest::newRow("nothing on the vehicle") << "none.params" << QByteArray("#c\n\nMISSING,2\n") << false << QStringList{}
                                            << true << QString();
    QTest::newRow("another host") << "elsewhere.params" << lines << true << QStringList{} << false
                                  << "Param file download refused";
    // The first line would be a valid change, yet nothing is offered, since a file is taken whole
    // or not at all.
    QTest::newRow("comma-less line") << "broken.params" << QByteArray("ATC_RAT_RLL_P,0.145\nATC_RAT_PIT_P 0.2\n") << false
                                     << QStringList{} << false << "Param file refused";
    // Empty contents tell the test to put nothing on the server, so the first request, to the API,
    // already fails.
    QTest::newRow("missing on the server") << "absent.params" << QByteArray() << false << QStringList{} << false
                                           << "Param file github json download failed";
}

void APMAirframeComponentControllerTest::frameFileFromTheApi()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, otherHost);
    QFETCH(QStringList, changed);
    QFETCH(bool, refreshed);
    QFETCH(QString, message);
    QVERIFY(connectVehicle(QStringLiteral("Copter.OfflineEditing.params"), MAV_TYPE_QUADROTOR));
    _server.useForFrameParams();
    if (!contents.isEmpty()) {
        const QString file = QStringLiteral("raw/") + name;
        QVERIFY(_server.putFile(file, contents));
        // The same server under another name is another host.
        const QString host = otherHost ? _server.origin().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"))
                                       : _server.origin();
        // Loading takes two steps: the API's answer names an address, and the file is fetched from
        // there. In the "another host" row the file does exist, so the refusal comes from its
        // address.
        QVERIFY(_server.putApiAnswer(name, host + QStringLiteral("/") + file));
    }
    const float before = param("ATC_RAT_RLL_P")->rawValue().toFloat();
    // If the vehicle already had 0.145 there would be no change to find, so that case is ruled out
    // first.
    QVERIFY(qAbs(before - 0.145f) > 1e-4f);
    // Connecting may have requested the list already, so the later checks count from here.
    const int listsBefore = _peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_LIST")).size();

    AppMessageRecorder messages;
    APMAirframeComponentController controller;
    QSignalSpy loading(&controller, &APMAirframeComponentController::loadingChanged);
    controller.loadParameters(name);
    // loadParameters returns before the download is over, so loading has to be true at once.
    // Together with the end of the wait that makes two signals, one for on and one for off, in
    // failing rows too.
    QVERIFY(controller.loading());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.loading(), OBKTest::peerStartMs);
    QCOMPARE(loading.count(), 2);
    // An override cursor stays until it is restored, so a failure path that forgot to do so would
    // leave the application with a busy cursor.
    QVERIFY(!QGuiApplication::overrideCursor());
    QStringList listed;
    for (const QVariant &change : controller.pendingChanges()) {
        listed << change.toMap().value("name").toString();
    }
    QCOMPARE(listed, changed);
    if (message.isEmpty()) {
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    } else {
        QVERIFY2(messages.contains(message), qPrintable(messages.texts().join('\n')));
    }
    // Nothing is written before the operator applies the list.
    QVERIFY(_peer->framesAtPeer(QStringLiteral("PARAM_SET")).isEmpty());
    if (!changed.isEmpty()) {
        const QVariantMap change = controller.pendingChanges().first().toMap();
        // The entry keeps the text of the file beside the vehicle's present value, so that the
        // operator can compare the two.
        QCOMPARE(change.value("value").toString(), QStringLiteral("0.145"));
        QCOMPARE(change.value("current").toString(), param("ATC_RAT_RLL_P")->rawValueString());
        // While changes are pending the list must not be requested again; that waits until they
        // have been applied.
        QCOMPARE(_peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_LIST")).size(), listsBefore);
        controller.applyPendingChanges();
        QVERIFY(controller.pendingChanges().isEmpty());
        const float value = 0.145f;
        // Compares the four bytes of the float as the peer received them, so rounding in a text
        // form cannot hide a difference. waitForEvent also holds the test until the write has
        // arrived, before the frames are counted below.
        const QByteArray bytes = QByteArray(reinterpret_cast<const char *>(&value), sizeof value).toHex();
        QCOMPARE(_peer->peer().waitForEvent("paramSet", {{"name", "ATC_RAT_RLL_P"}}).value("bytes").toString(),
                 QString::fromLatin1(bytes));
    }
    const QList<QJsonObject> sets = _peer->framesAtPeer(QStringLiteral("PARAM_SET"));
    // One PARAM_SET for each change, which means none for MISSING and none in the refused rows.
    QCOMPARE(sets.size(), changed.size());
    QCOMPARE(_peer->framesAtPeer(QStringLiteral("PARAM_REQUEST_LIST")).size(), listsBefore + (refreshed ? 1 : 0));
}

// An empty host leaves the variable unset, so the built-in default applies. Scheme, host and port
// all have to match, and the host may be in any case.
void APMAirframeComponentControllerTest::fileHostRule_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("on");
    QTest::newRow("default host") << QString() << "https://raw.githubusercontent.com/a/b/frame.params" << true;
    QTest::newRow("default host, upper case") << QString() << "https://RAW.githubusercontent.com/x" << true;
    QTest::newRow("plain http to the default") << QString() << "http://raw.githubusercontent.com/x" << false;
    QTest::newRow("another host") << QString() << "https://example.com/x" << false;
    // In this row and the next the host name is right, but the port or the user part is not.
    // Comparing names alone would let both through.
    QTest::newRow("another port") << QString() << "https://raw.githubusercontent.com:8443/x" << false;
    QTest::newRow("user info") << QString() << "https://me@raw.githubusercontent.com/x" << false;
    QTest::newRow("local file") << QString() << "file:///etc/passwd" << false;
    // A configured host replaces the default together with its scheme and port, so plain http
    // passes here, while port 8001 in the next row does not.
    QTest::newRow("configured") << "http://127.0.0.1:8000" << "http://127.0.0.1:8000/raw/x" << true;
    QTest::newRow("configured, other port") << "http://127.0.0.1:8000" << "http://127.0.0.1:8001/raw/x" << false;
}

void APMAirframeComponentControllerTest::fileHostRule()
{
    QFETCH(QString, host);
    QFETCH(QString, url);
    QFETCH(bool, on);
    // cleanup removes the variable after the row, so the rows for the default host do not depend
    // on their place in the table.
    if (!host.isEmpty()) {
        qputenv(APMAirframeComponentController::fileHostVariable, host.toUtf8());
    }
    QCOMPARE(APMAirframeComponentController::onFileHost(QUrl(url)), on);
}

OBK_REGISTER_TEST(APMAirframeComponentControllerTest);
#include "APMAirframeComponentControllerTest.moc"
