/*
 * Drives the parameter editor's controller against a scripted vehicle and checks what the operator
 * would see and what the vehicle receives. A test first calls loadPeer(), which either loads a
 * served set or starts an empty vehicle to which the test adds facts, and then builds the
 * controller on that vehicle. Delays pass only when the test runs the peer's manual clock. Files
 * are written to a temporary directory, compared through buildDiffFromFile() and sent with
 * sendDiff(), after which the frames recorded at the peer are counted.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/ParameterEditorCategory.h"
#include "QmlControls/ParameterEditorDiff.h"
#include "QmlControls/ParameterTableModel.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/ParameterEditor/ParameterEditorController.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>
#include <memory>

// The parameter editor's controller on a vehicle whose parameters come from the scripted
// vehicle over UDP: lists, search, favourites, resets, and files saved, compared and sent.
class ParameterEditorControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void categoriesAndGroupsInOrder();
    void search_data();
    void search();
    void searchRunsOnceAfterTyping();
    void favorites();
    void lateParameterJoinsInOrder();
    void resetAllToDefaultsSendsStorageCommand();
    void savedFileLayout();
    void floatTexts_data();
    void floatTexts();
    void savedFileLoadsBackUnchanged();
    void offlineFileLoadsUnchanged_data();
    void offlineFileLoadsUnchanged();
    void editedCopiesSendOnlySelectedRows_data();
    void editedCopiesSendOnlySelectedRows();
    void badValuesAndRanges();
    void hostileFiles_data();
    void hostileFiles();
    void wholeVehicleFileSelectedAndCleared();

private:
    bool loadPeer(const QJsonObject &params, MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_GENERIC);
    void addFact(const QString &name, const QString &category, const QString &group, const QString &description = {},
                 FactMetaData::ValueType_t type = FactMetaData::valueTypeInt32, const QVariant &value = 0);
    QString save(ParameterEditorController &controller, const QString &name);
    static QString copterFile();
    static QString px4File();
    static void addOfflineFiles();

    // These three are made anew in init() and dropped in cleanup() for each test and each data
    // row, so no vehicle, message or file carries over.
    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<AppMessageRecorder> _messages;
    std::unique_ptr<QTemporaryDir> _dir;
};

QString ParameterEditorControllerTest::copterFile()
{
    return QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params");
}

QString ParameterEditorControllerTest::px4File()
{
    return QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params");
}

// The shared offline files against a peer of their own autopilot. The PX4 file has CRLF line ends
// and a three-line header of its own.
void ParameterEditorControllerTest::addOfflineFiles()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("autopilot");
    QTest::newRow("ArduPilot Copter") << copterFile() << int(MAV_AUTOPILOT_ARDUPILOTMEGA);
    QTest::newRow("PX4") << px4File() << int(MAV_AUTOPILOT_PX4);
}

void ParameterEditorControllerTest::initTestCase()
{
    // Settings are switched to an INI file before the settings manager is first asked for, since
    // the tests write the favourites setting.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
}

void ParameterEditorControllerTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    _messages = std::make_unique<AppMessageRecorder>();
    _dir = std::make_unique<QTemporaryDir>();
    // The settings manager outlives the single test, so the favourites have to be emptied by hand.
    SettingsManager::instance()->appSettings()->favoriteParameters()->setRawValue(QString());
}

void ParameterEditorControllerTest::cleanup()
{
    // The peer goes first, so the recorder is still there while the vehicle is taken down.
    _peer.reset();
    _messages.reset();
    _dir.reset();
}

bool ParameterEditorControllerTest::loadPeer(const QJsonObject &params, MAV_AUTOPILOT autopilot)
{
    // No list: a vehicle whose parameters the test adds itself.
    if (params.value("list").toArray().isEmpty() && !params.contains("file")) {
        // The peer is started but nothing is loaded, and `autopilot` is not passed on: such a
        // vehicle is always a generic one.
        return _peer->start({{"list", QJsonArray{}}});
    }
    // PX4 asks for the parameter hash first; answering it saves waiting for the list request.
    QJsonObject config = params;
    if (autopilot == MAV_AUTOPILOT_PX4) {
        config.insert("hash", true);
    }
    if (!_peer->start(config, autopilot)) {
        return false;
    }
    return _peer->loadAll();
}

// Adds a parameter the peer knows nothing about, on component 1. The metadata is a child of the
// manager and lives as long as it does. Tests call this before they build the controller, so that
// its first lists already hold the fact.
void ParameterEditorControllerTest::addFact(const QString &name, const QString &category, const QString &group,
                                            const QString &description, FactMetaData::ValueType_t type,
                                            const QVariant &value)
{
    auto *metaData = new FactMetaData(type, name, _peer->manager());
    metaData->setCategory(category);
    metaData->setGroup(group);
    metaData->setShortDescription(description);
    auto *fact = new Fact(1, name, type);
    fact->setMetaData(metaData);
    fact->setRawValue(value);
    _peer->manager()->addParameter(fact);
}

// Returns the path as it was asked for. When `name` has no dot the controller adds an extension,
// and the caller has to add it too before opening the file.
QString ParameterEditorControllerTest::save(ParameterEditorController &controller, const QString &name)
{
    const QString path = _dir->filePath(name);
    controller.saveToFile(path);
    return path;
}

static QStringList names(const QmlObjectListModel *model)
{
    QStringList result;
    for (int i = 0; i < model->count(); ++i) {
        // Read as a Qt property, so that the same helper serves lists of categories and lists of
        // groups.
        result << model->objectAt(i)->property("name").toString();
    }
    return result;
}

static QStringList rowNames(const QAbstractItemModel *model)
{
    QStringList result;
    // Column 1 holds the parameter's name. A null model gives an empty list, because the loop
    // tests the pointer before it asks for rows.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        result << model->index(row, 1).data().toString();
    }
    return result;
}

void ParameterEditorControllerTest::categoriesAndGroupsInOrder()
{
    QVERIFY(loadPeer({{"list", QJsonArray{}}}));
    // The facts are added in an order that differs from the expected one, for categories as well
    // as for groups.
    addFact("B_1", "Battery", "Yaw");
    addFact("B_2", "Battery", "Misc");
    addFact("B_3", "Battery", "Arming");
    addFact("O_1", "Other", "Misc");
    addFact("S_1", "Standard", "Arming");

    ParameterEditorController controller(_peer->fixture().vehicle());
    // The tester listens to the model for as long as it lives and turns inconsistent rows or
    // signals into test failures.
    QAbstractItemModelTester tester(controller.categories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Standard leads, although it was added last and would also come last by the alphabet.
    QCOMPARE(names(controller.categories()), (QStringList{"Standard", "Battery", "Other"}));
    auto *battery = controller.categories()->value<ParameterEditorCategory *>(1);
    // Yaw before Arming shows that groups are not sorted by the alphabet; Misc was added second
    // and still goes to the end.
    QCOMPARE(names(battery->groups()), (QStringList{"Yaw", "Arming", "Misc"}));
    QCOMPARE(controller.currentCategory()->property("name").toString(), QStringLiteral("Standard"));
    QCOMPARE(rowNames(controller.parameters()), QStringList{"S_1"});

    // Choosing a category shows its first group.
    controller.setCurrentCategory(battery);
    QCOMPARE(rowNames(controller.parameters()), QStringList{"B_1"});
}

void ParameterEditorControllerTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    // Both words have to match, in any letter case, and the extra blank adds no empty word.
    // BATT_CAP has only the first word and GPS_VOLT only the second, so neither is found.
    QTest::newRow("two words, two blanks") << "bat  VOLT" << QStringList{"BATT_VOLT"};
    QTest::newRow("one word") << "volt" << QStringList{"BATT_VOLT", "GPS_VOLT"};
    // The name BATT_CAP does not contain the word; only the description, "Full capacity", does.
    QTest::newRow("description") << "capacity" << QStringList{"BATT_CAP"};
    // A lone bracket is no valid regular expression, so it has to be searched for as plain text;
    // ODD has one in its description.
    QTest::newRow("bracket literally") << "[" << QStringList{"ODD"};
    // No name or description contains the text "^gps", so a hit proves that it was taken as a
    // pattern anchored to the start.
    QTest::newRow("expression") << "^gps" << QStringList{"GPS_VOLT"};
}

void ParameterEditorControllerTest::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);

    QVERIFY(loadPeer({{"list", QJsonArray{}}}));
    addFact("BATT_VOLT", "Battery", "Monitor", "Battery voltage");
    addFact("BATT_CAP", "Battery", "Monitor", "Full capacity");
    addFact("GPS_VOLT", "GPS", "Power", "Supply");
    addFact("ODD", "Other", "Misc", "Index [0..3]");

    ParameterEditorController controller(_peer->fixture().vehicle());
    QSignalSpy searched(&controller, &ParameterEditorController::searchCompleted);
    controller.setSearchText(text);
    // Long enough for the search delay to run out; searchRunsOnceAfterTyping() pins that delay
    // between 200 and 300 ms.
    _peer->run(300);
    QCOMPARE(searched.count(), 1);
    QAbstractItemModelTester tester(controller.parameters(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(rowNames(controller.parameters()), found);
    // Results can come from several categories, so none is current while a search is shown.
    QVERIFY(!controller.currentCategory());

    // Clearing the text shows the first category's first group again.
    controller.setSearchText(QString());
    _peer->run(300);
    QCOMPARE(controller.currentCategory()->property("name").toString(), QStringLiteral("Battery"));
    // BATT_VOLT was added first, so this order shows that rows are sorted by name.
    QCOMPARE(rowNames(controller.parameters()), (QStringList{"BATT_CAP", "BATT_VOLT"}));
}

void ParameterEditorControllerTest::searchRunsOnceAfterTyping()
{
    QVERIFY(loadPeer({{"list", ParameterPeer::intParams(3)}}));
    ParameterEditorController controller(_peer->fixture().vehicle());
    QSignalSpy searched(&controller, &ParameterEditorController::searchCompleted);
    for (const char *text : {"P", "P0", "P01"}) {
        controller.setSearchText(QString::fromLatin1(text));
        // Each text comes 200 ms after the one before, so the delay has to start again each time.
        // If it ran on from the first text, a search would have completed by 600 ms.
        _peer->run(200);
    }
    QCOMPARE(searched.count(), 0);
    // Now 300 ms have passed since the last text, and one search runs, for that text alone.
    _peer->run(100);
    QCOMPARE(searched.count(), 1);
    QCOMPARE(rowNames(controller.parameters()), QStringList{"P01"});
    // A long wait afterwards shows that the earlier texts left no search pending.
    _peer->run(1000);
    QCOMPARE(searched.count(), 1);
}

void ParameterEditorControllerTest::favorites()
{
    QVERIFY(loadPeer({{"list", ParameterPeer::intParams(3)}}));
    // The stored text has an empty entry and is out of order; the controller has to drop the one
    // and sort the rest.
    SettingsManager::instance()->appSettings()->favoriteParameters()->setRawValue(QStringLiteral("P02,,P00"));
    ParameterEditorController controller(_peer->fixture().vehicle());
    QCOMPARE(controller.favoriteParameterNames(), (QStringList{"P00", "P02"}));

    controller.setShowFavoritesOnly(true);
    _peer->run(300);
    QCOMPARE(rowNames(controller.parameters()), (QStringList{"P00", "P02"}));

    // Shown at once, without waiting for the search delay.
    controller.toggleFavorite("P00");
    controller.toggleFavorite("P01");
    controller.toggleFavorite("Zed");
    controller.toggleFavorite("Alpha");
    QCOMPARE(rowNames(controller.parameters()), (QStringList{"P01", "P02"}));
    // Alpha and Zed are not on this vehicle. They stay in the list and in the setting, which other
    // vehicles share, but get no row above.
    QCOMPARE(controller.favoriteParameterNames(), (QStringList{"Alpha", "P01", "P02", "Zed"}));
    QCOMPARE(SettingsManager::instance()->appSettings()->favoriteParameters()->rawValue().toString(),
             QStringLiteral("Alpha,P01,P02,Zed"));

    // A rebuild for hidden read-only parameters shows the favourites again.
    controller.setHideReadOnly(true);
    QCOMPARE(rowNames(controller.parameters()), (QStringList{"P01", "P02"}));

    controller.clearAllFavorites();
    // Showing only favourites is still on, so with none left the table is empty and does not fall
    // back to a category.
    QCOMPARE(rowNames(controller.parameters()), QStringList{});
    QCOMPARE(SettingsManager::instance()->appSettings()->favoriteParameters()->rawValue().toString(), QString());
}

void ParameterEditorControllerTest::lateParameterJoinsInOrder()
{
    QVERIFY(loadPeer({{"list", QJsonArray{}}}));
    addFact("B_1", "Battery", "Monitor");
    addFact("B_3", "Battery", "Monitor");
    ParameterEditorController controller(_peer->fixture().vehicle());
    auto *battery = controller.categories()->value<ParameterEditorCategory *>(0);
    // Taken before Alpha moves Battery from index 0 to 1. The pointer to the table stays in use
    // afterwards, so the late parameter has to join this same model.
    ParameterTableModel *monitor = battery->group("Monitor")->facts();
    QAbstractItemModelTester tester(monitor, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Emits the manager's signal directly and does not go through addFact(), so the controller
    // learns of the parameter only from the announcement. The fact is a child of the manager,
    // which deletes it.
    const auto announce = [this](const QString &name, const QString &category) {
        auto *metaData = new FactMetaData(FactMetaData::valueTypeInt32, name, _peer->manager());
        metaData->setCategory(category);
        metaData->setGroup("Monitor");
        auto *fact = new Fact(1, name, FactMetaData::valueTypeInt32, _peer->manager());
        fact->setMetaData(metaData);
        emit _peer->manager()->factsAdded(1, {fact});
    };
    // The first announcement needs a new category in front of the existing one; the second belongs
    // between two rows of an existing group.
    announce("A_1", "Alpha");
    announce("B_2", "Battery");
    QCOMPARE(names(controller.categories()), (QStringList{"Alpha", "Battery"}));
    QCOMPARE(rowNames(monitor), (QStringList{"B_1", "B_2", "B_3"}));
}

void ParameterEditorControllerTest::resetAllToDefaultsSendsStorageCommand()
{
    QVERIFY(loadPeer({{"list", ParameterPeer::intParams(2)}}));
    ParameterEditorController controller(_peer->fixture().vehicle());
    // The peer keeps all frames since its start, including the request from loading, so the count
    // before the reset is the base to compare with.
    const qsizetype listRequests = _peer->framesAtPeer("PARAM_REQUEST_LIST").size();
    controller.resetAllToDefaults();

    // The command has to reach the peer before its record is read.
    QVERIFY(_peer->fixture().flushToPeer());
    const QList<QJsonObject> commands = _peer->fixture().commandsAtPeer(245);
    QCOMPARE(commands.size(), 1);
    const QJsonObject command = commands.first().value("fields").toObject();
    QCOMPARE(commands.first().value("name").toString(), QStringLiteral("COMMAND_LONG"));
    QCOMPARE(command.value("target_component").toInt(), 1);
    QCOMPARE(command.value("param1").toDouble(), 2.0);
    QCOMPARE(command.value("param2").toDouble(), -1.0);
    // And the parameters are read again.
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), listRequests + 1);
}

void ParameterEditorControllerTest::savedFileLayout()
{
    QVERIFY(loadPeer({{"list", ParameterPeer::intParams(2)}}));
    ParameterEditorController controller(_peer->fixture().vehicle());
    // No dot in the file name: the extension is added; a dot anywhere keeps the name.
    const QString path = save(controller, "saved");
    QVERIFY(QFile::exists(path + ".params"));
    QVERIFY(QFile::exists(save(controller, "v1.2_copy")));

    QFile file(path + ".params");
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Eight header lines and two parameters. Skipping empty parts drops the piece after the last
    // line end.
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0], QStringLiteral("# Onboard parameters for Vehicle 1"));
    QCOMPARE(lines[1], QStringLiteral("#"));
    QCOMPARE(lines[2], QStringLiteral("# Stack: Generic"));
    QCOMPARE(lines[3], QStringLiteral("# Vehicle: Multi-Rotor"));
    // Version and revision differ from one vehicle to another, so only their labels are checked.
    QVERIFY(lines[4].startsWith("# Version: "));
    QVERIFY(lines[5].startsWith("# Git Revision: "));
    QCOMPARE(lines[6], QStringLiteral("#"));
    QCOMPARE(lines[7], QStringLiteral("# Vehicle-Id Component-Id Name Value Type"));
    const int compId = _peer->fixture().vehicle()->defaultComponentId();
    // The columns are separated by tabs: vehicle id, component id, name, value and type, with 6
    // for the INT32 values of intParams().
    QCOMPARE(lines[8], QStringLiteral("1\t%1\tP00\t100\t6").arg(compId));
    QCOMPARE(lines[9], QStringLiteral("1\t%1\tP01\t101\t6").arg(compId));

    // An unwritable path tells the operator and writes nothing.
    controller.saveToFile(_dir->filePath("missing/folder/x.params"));
    // Exactly one message also shows that the two successful saves above raised none.
    QCOMPARE(_messages->texts().size(), 1);
    QVERIFY(_messages->texts().first().startsWith("Unable to create file: "));
}

void ParameterEditorControllerTest::floatTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Floats are written with the fewest digits that read back to the same 32-bit value; a third
    // needs eight.
    QTest::newRow("float 1/3") << int(FactMetaData::valueTypeFloat) << double(1.0f / 3.0f) << "0.33333334";
    // One digit is enough for 100, and the general number format then switches to the exponent
    // form. A reader of the file has to accept that.
    QTest::newRow("float 100") << int(FactMetaData::valueTypeFloat) << 100.0 << "1e+02";
    // The sign of a negative zero is dropped, here and for doubles below.
    QTest::newRow("float -0") << int(FactMetaData::valueTypeFloat) << -0.0 << "0";
    // Widened to double, this value is about 0.10000000149, so the text has to be made from the
    // 32-bit value to stay 0.1.
    QTest::newRow("float 0.1") << int(FactMetaData::valueTypeFloat) << double(0.1f) << "0.1";
    // A float cannot hold 123456789; the nearest one is 123456792, for which these eight digits
    // are enough.
    QTest::newRow("float 123456789") << int(FactMetaData::valueTypeFloat) << 123456789.0 << "1.2345679e+08";
    // NaN is written as a dash and not as a number. badValuesAndRanges() shows that such a line is
    // skipped on reading.
    QTest::newRow("float NaN") << int(FactMetaData::valueTypeFloat) << double(NAN) << QString(QChar(0x2013));
    QTest::newRow("double 0.1") << int(FactMetaData::valueTypeDouble) << 0.1 << "0.1";
    QTest::newRow("double -0") << int(FactMetaData::valueTypeDouble) << -0.0 << "0";
    QTest::newRow("uint8 200") << int(FactMetaData::valueTypeUint8) << 200.0 << "200";
}

void ParameterEditorControllerTest::floatTexts()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(QString, text);

    const auto valueType = FactMetaData::ValueType_t(type);
    FactMetaData metaData(valueType, "F");
    Fact fact(1, "F", valueType);
    fact.setMetaData(&metaData);
    // Narrowed to float before it is stored, so the fact holds a 32-bit value like one from a
    // vehicle.
    fact.setRawValue(valueType == FactMetaData::valueTypeFloat ? QVariant(float(value)) : QVariant(value));
    QCOMPARE(ParameterManager::parameterFileValueText(fact), text);
}

void ParameterEditorControllerTest::savedFileLoadsBackUnchanged()
{
    // The list covers texts that easily go wrong: a third, a round hundred, a very small and a
    // very large float, a negative float, a negative INT8, and an unsigned value beyond the signed
    // 32-bit range.
    const float third = 1.0f / 3.0f;
    const QJsonArray list{QJsonObject{{"name", "F_THIRD"}, {"value", double(third)}, {"type", 9}},
                          QJsonObject{{"name", "F_HUNDRED"}, {"value", 100}, {"type", 9}},
                          QJsonObject{{"name", "F_SMALL"}, {"value", double(1.1e-7f)}, {"type", 9}},
                          QJsonObject{{"name", "F_BIG"}, {"value", double(123456789.0f)}, {"type", 9}},
                          QJsonObject{{"name", "F_NEG"}, {"value", double(-2.71828f)}, {"type", 9}},
                          QJsonObject{{"name", "I_NEG"}, {"value", -5}, {"type", 2}},
                          QJsonObject{{"name", "U_BIG"}, {"value", 4000000000.0}, {"type", 5}}};
    QVERIFY(loadPeer({{"list", list}}));
    ParameterEditorController controller(_peer->fixture().vehicle());
    const QString path = save(controller, "round.params");

    // Another reader takes each float column back to the vehicle's 32-bit value.
    QProcess python;
    // For each line of type 9 the script prints the name and the four little-endian bytes of the
    // value in hexadecimal.
    python.start("python3", {"-c", "import struct,sys\n"
                                   "for line in open(sys.argv[1]):\n"
                                   "    p=line.split('\\t')\n"
                                   "    if not line.startswith('#') and p[4].strip()=='9':\n"
                                   "        print(p[2], struct.pack('<f', float(p[3])).hex())\n",
                             path});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList read = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Five of the seven parameters are floats; the script passes over the two integers.
    QCOMPARE(read.size(), 5);
    for (const QString &line : read) {
        const QStringList parts = line.split(' ');
        const float vehicleValue = _peer->manager()->getParameter(-1, parts[0])->rawValue().toFloat();
        QByteArray bytes(4, '\0');
        // Copies the value's own bytes, so that a difference in the last bit shows up. They are in
        // the script's order on a little-endian machine.
        std::memcpy(bytes.data(), &vehicleValue, 4);
        QCOMPARE(parts[1], QString::fromLatin1(bytes.toHex()));
    }

    QVERIFY(controller.buildDiffFromFile(path));
    // All seven lines are read and found equal. Equal parameters are counted but get no row, which
    // is why the list is empty.
    QCOMPARE(controller.diffParsedCount(), list.size());
    QCOMPARE(controller.diffUnchangedCount(), list.size());
    QCOMPARE(controller.diffSendableCount(), 0);
    QCOMPARE(controller.diffList()->count(), 0);
}

void ParameterEditorControllerTest::offlineFileLoadsUnchanged_data()
{
    addOfflineFiles();
}

void ParameterEditorControllerTest::offlineFileLoadsUnchanged()
{
    QFETCH(QString, path);
    QFETCH(int, autopilot);

    // The peer serves the very file that is compared afterwards, so any difference would come from
    // the transfer or from reading the file.
    QVERIFY(loadPeer({{"file", path}}, MAV_AUTOPILOT(autopilot)));
    const int count = int(_peer->manager()->parameterNames(-1).size());
    // Keeps the equal counts below from passing on a set that was hardly loaded at all.
    QVERIFY(count > 1000);
    ParameterEditorController controller(_peer->fixture().vehicle());
    QVERIFY(controller.buildDiffFromFile(path));
    // Equal to the number of names on the vehicle, so no line of the file was passed over.
    QCOMPARE(controller.diffParsedCount(), count);
    QCOMPARE(controller.diffUnchangedCount(), count);
    QCOMPARE(controller.diffSendableCount(), 0);
    QVERIFY(!controller.diffOtherVehicle());
}

void ParameterEditorControllerTest::editedCopiesSendOnlySelectedRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("twoColumn");
    // Three parameters of the file: a float edited by +0.5, one edited by +100 (left out by the
    // operator) and an integer flipped between 1 and 2.
    QTest::addColumn<QStringList>("edited");
    // The order matters: the first name gets +0.5, the second +100, and the third is flipped, as
    // the three awk variables below take them.
    const QStringList copter{"ACRO_BAL_PITCH", "ARMING_MAGTHRESH", "ACRO_TRAINER"};
    const QStringList px4{"MC_ROLL_P", "ADSB_SQUAWK", "SYS_AUTOSTART"};
    QTest::newRow("Copter, our format") << copterFile() << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false << copter;
    QTest::newRow("Copter, two columns") << copterFile() << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << true << copter;
    QTest::newRow("PX4, our format") << px4File() << int(MAV_AUTOPILOT_PX4) << false << px4;
    QTest::newRow("PX4, two columns") << px4File() << int(MAV_AUTOPILOT_PX4) << true << px4;
}

void ParameterEditorControllerTest::editedCopiesSendOnlySelectedRows()
{
    QFETCH(QString, path);
    QFETCH(int, autopilot);
    QFETCH(bool, twoColumn);
    QFETCH(QStringList, edited);

    QVERIFY(loadPeer({{"file", path}}, MAV_AUTOPILOT(autopilot)));
    ParameterEditorController controller(_peer->fixture().vehicle());
    const QString copy = _dir->filePath("edited.param");
    // awk edits three values (one of them a float) and, for two columns, keeps name and value only.
    const QString program = QStringLiteral(
        "{ sub(/\\r$/, \"\") } /^#/ { if (!two) print; next }"
        " $3 == a { $4 = $4 + 0.5 } $3 == b { $4 = $4 + 100 } $3 == c { $4 = ($4 == 1) ? 2 : 1 }"
        " { if (two) print $3, $4; else print $1 \"\\t\" $2 \"\\t\" $3 \"\\t\" $4 \"\\t\" $5 }");
    QProcess awk;
    awk.setStandardOutputFile(copy);
    // The names are handed over as awk variables, so the program text stays the same for each row.
    // It strips a carriage return first, because in a CRLF file it would cling to the last column.
    // Header lines are kept in the five-column copy and dropped from the two-column one.
    awk.start("awk", {"-v", twoColumn ? "two=1" : "two=0", "-v", "a=" + edited[0], "-v", "b=" + edited[1], "-v",
                      "c=" + edited[2], program, path});
    QVERIFY(awk.waitForFinished(30000));
    QCOMPARE(awk.exitCode(), 0);

    QVERIFY(controller.buildDiffFromFile(copy));
    // The changed rows start out selected, so no further step is needed to send them all.
    QCOMPARE(controller.diffSendableCount(), 3);
    QCOMPARE(controller.diffSelectedCount(), 3);
    // Columns that were not edited are copied as the text they were, so all other lines must still
    // equal the vehicle's values.
    QCOMPARE(controller.diffUnchangedCount(), controller.diffParsedCount() - 3);
    QAbstractItemModelTester tester(controller.diffList(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The operator leaves one row out: only the two others go to the vehicle.
    QSignalSpy selected(&controller, &ParameterEditorController::diffSelectedCountChanged);
    ParameterEditorDiff *skipped = nullptr;
    for (int i = 0; i < controller.diffList()->count(); ++i) {
        auto *row = controller.diffList()->value<ParameterEditorDiff *>(i);
        if (row->name == edited[1]) {
            skipped = row;
        }
    }
    // Stops the test if the row was not found, before the pointer is used.
    QVERIFY(skipped);
    skipped->setLoad(false);
    QCOMPARE(controller.diffSelectedCount(), 2);
    // One change of a row gives one signal.
    QCOMPARE(selected.count(), 1);

    controller.sendDiff();
    // Both expected settings are awaited before the frames are counted, so the count below is not
    // taken too early.
    QVERIFY(!_peer->peer().waitForEvent("paramSet", {{"name", edited[0]}}).isEmpty());
    QVERIFY(!_peer->peer().waitForEvent("paramSet", {{"name", edited[2]}}).isEmpty());
    // Exactly two frames: the row left out is missing, and neither of the others was sent twice.
    QCOMPARE(_peer->framesAtPeer("PARAM_SET").size(), 2);
    QCOMPARE(_peer->framesAtPeer("PARAM_SET", {{"param_id", edited[1]}}).size(), 0);
}

void ParameterEditorControllerTest::badValuesAndRanges()
{
    QVERIFY(loadPeer({{"list", QJsonArray{QJsonObject{{"name", "I_VAL"}, {"value", 3}, {"type", 6}},
                                          QJsonObject{{"name", "F_VAL"}, {"value", 1.5}, {"type", 9}}}}}));
    // R_VAL is added here because it needs a range, 0 to 10, which the peer's list does not give.
    // It goes on the vehicle's default component, the one named in the file's lines.
    auto *ranged = new FactMetaData(FactMetaData::valueTypeInt32, "R_VAL", _peer->manager());
    ranged->setRawMin(0);
    ranged->setRawMax(10);
    auto *rangedFact = new Fact(_peer->fixture().vehicle()->defaultComponentId(), "R_VAL", FactMetaData::valueTypeInt32);
    rangedFact->setMetaData(ranged);
    rangedFact->setRawValue(5);
    _peer->manager()->addParameter(rangedFact);

    ParameterEditorController controller(_peer->fixture().vehicle());
    const int compId = _peer->fixture().vehicle()->defaultComponentId();
    const QString path = _dir->filePath("bad.params");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&file);
    // The lines mix tabs, blanks and commas as separators, and five-column lines with a two-column
    // one, all in one file.
    out << "# comment\n"
        << "   # blanks before the hash: not a comment, three parts\n"
        << "1 " << compId << " I_VAL 1.5 6\n"                       // no integer: skipped, not 0
        << "1\t" << compId << "\tF_VAL\t" << QChar(0x2013) << "\t9\n" // the dash written for NaN
        << "1," << compId << ", R_VAL\t 50 6\n"                      // out of range: unselected
        << "1\t" << compId << "\tNEW_VAL\tabc\t6\n"                  // new, not a number: skipped
        << "1\t" << compId << "\tNEW_OK\t7\t6\n"                     // new: sent as created
        << "ONLY_IN_FILE 4\n";                                       // two columns, unknown: cannot send
    file.close();

    QVERIFY(controller.buildDiffFromFile(path));
    // The three are R_VAL, NEW_OK and ONLY_IN_FILE. The line with blanks before the hash and the
    // lines for I_VAL, F_VAL and NEW_VAL are skipped and not counted.
    QCOMPARE(controller.diffParsedCount(), 3);
    // R_VAL and NEW_OK. The two-column line gives no type, and the vehicle has no such parameter
    // to take it from.
    QCOMPARE(controller.diffSendableCount(), 2);
    QCOMPARE(controller.diffNoVehicleCount(), 1);
    // Only NEW_OK: a value out of range can be sent but has to be selected by the operator.
    QCOMPARE(controller.diffSelectedCount(), 1);
    QCOMPARE(controller.diffMissingParams(), QStringList{"ONLY_IN_FILE"});
    QCOMPARE(controller.diffList()->count(), 3);

    // Rows are looked up by name, so the checks do not depend on their order in the list.
    QMap<QString, ParameterEditorDiff *> rows;
    for (int i = 0; i < controller.diffList()->count(); ++i) {
        auto *row = controller.diffList()->value<ParameterEditorDiff *>(i);
        rows.insert(row->name, row);
    }
    QVERIFY(rows["R_VAL"]->outOfRange);
    QVERIFY(!rows["R_VAL"]->load());
    QVERIFY(rows["NEW_OK"]->noVehicleValue && rows["NEW_OK"]->load());
    QVERIFY(rows["ONLY_IN_FILE"]->cannotSend && !rows["ONLY_IN_FILE"]->load());
    // A row that can never be sent does not count however it is marked.
    rows["ONLY_IN_FILE"]->setLoad(true);
    QCOMPARE(controller.diffSelectedCount(), 1);

    controller.sendDiff();
    const QJsonObject created = _peer->peer().waitForEvent("paramSet", {{"name", "NEW_OK"}});
    // The vehicle has no NEW_OK, so this type can only come from the fifth column of the file.
    QCOMPARE(created.value("type").toInt(), 6);
    // One frame in all: R_VAL was not selected, and ONLY_IN_FILE stays behind although it was
    // marked just before.
    QCOMPARE(_peer->framesAtPeer("PARAM_SET").size(), 1);

    // A file of comments only changes nothing and says why.
    QFile comments(_dir->filePath("comments.params"));
    QVERIFY(comments.open(QIODevice::WriteOnly | QIODevice::Text));
    comments.write("# one\n#two\n\n");
    comments.close();
    QVERIFY(!controller.buildDiffFromFile(comments.fileName()));
    QCOMPARE(controller.diffList()->count(), 0);
    // The second format is named by its shape: the program names no other ground station.
    QCOMPARE(_messages->texts().last(),
             QStringLiteral("No valid parameters found in file. Check that the file is in OBK or two-column (name value) format."));
}

// Files no parameter file is, refused at once with a message and the diff before them kept
// (a million lines once took the window past 85 s and 4 GB, one 100 MB line 54 s); and lines a
// vehicle could not take.
void ParameterEditorControllerTest::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("sparseSize"); // a file of that many zero bytes in place of the text
    QTest::addColumn<QString>("message");   // %1 the path; empty: loaded
    QTest::addColumn<QStringList>("rows");

    // Four bytes a line make 4,000,000 bytes, below the limit of 8 MiB, so this file can only be
    // refused for its number of lines.
    QByteArray million;
    for (int i = 0; i < 1000000; ++i) {
        million += "A 1\n";
    }
    QTest::newRow("a million lines") << million << qint64(0)
                                     << "%1 is not a parameter file: it holds more than 65,535 parameter lines, more "
                                        "parameters than a vehicle can have." << QStringList();
    // Made by resizing an empty file, so the test never holds these bytes in memory. They are
    // zeros without a line end.
    QTest::newRow("one 100 MB line") << QByteArray() << qint64(100) * 1024 * 1024
                                     << "%1 is not a parameter file: it holds 100.0 MiB, and a parameter file at most 8 MiB."
                                     << QStringList();
    // One byte over the limit is already refused. Rounded to one decimal, the size in the message
    // still reads 8.0 MiB.
    QTest::newRow("just past the size") << QByteArray() << qint64(8) * 1024 * 1024 + 1
                                        << "%1 is not a parameter file: it holds 8.0 MiB, and a parameter file at most 8 MiB."
                                        << QStringList();
    // PARAM_SET carries 16 characters: the 17th would be cut off and set another parameter.
    QTest::newRow("names past 16 characters") << QByteArray("1\t1\tABCDEFGHIJKLMNOPQ\t5\t6\n1\t1\tABCDEFGHIJKLMNOP\t5\t6\n")
                                              << qint64(0) << "" << QStringList{"ABCDEFGHIJKLMNOP"};
    // If the mark were kept, the header would not begin with a hash; if the carriage return were
    // kept, it would cling to the type.
    QTest::newRow("byte order mark and CRLF") << QByteArray("\xEF\xBB\xBF# header\r\n1\t1\tNEW_A\t3\t6\r\n")
                                              << qint64(0) << "" << QStringList{"NEW_A"};
}

void ParameterEditorControllerTest::hostileFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, sparseSize);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);

    QVERIFY(loadPeer({{"list", QJsonArray{QJsonObject{{"name", "I_VAL"}, {"value", 3}, {"type", 6}}}}}));
    ParameterEditorController controller(_peer->fixture().vehicle());
    const int compId = _peer->fixture().vehicle()->defaultComponentId();
    // A file with one change, I_VAL from 3 to 4, is loaded first. Its single row is what has to
    // survive when the next file is refused.
    const QString before = _dir->filePath("before.params");
    QFile good(before);
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(QStringLiteral("1\t%1\tI_VAL\t4\t6\n").arg(compId).toLatin1());
    good.close();
    QVERIFY(controller.buildDiffFromFile(before));
    QCOMPARE(controller.diffList()->count(), 1);

    const QString path = _dir->filePath("hostile.params");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Either way of filling the file has to succeed, or the row would test an empty or shortened
    // one.
    QVERIFY(sparseSize > 0 ? file.resize(sparseSize) : file.write(text) == text.size());
    file.close();
    // Leaves only the messages of the file under test to be compared below.
    _messages->clear();
    // The call succeeds exactly for those rows that expect no message.
    QCOMPARE(controller.buildDiffFromFile(path), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(_messages->texts(), QStringList{message.arg(path)});
        QCOMPARE(controller.diffList()->count(), 1);
        // The count alone would not show that the row is still the earlier one.
        QCOMPARE(controller.diffList()->value<ParameterEditorDiff *>(0)->name, QStringLiteral("I_VAL"));
        return;
    }
    QStringList names;
    for (int i = 0; i < controller.diffList()->count(); ++i) {
        names.append(controller.diffList()->value<ParameterEditorDiff *>(i)->name);
    }
    // Here the new file replaces the earlier diff: I_VAL is gone and only the new names are
    // listed.
    QCOMPARE(names, rows);
}

// A file of as many new parameters as a vehicle can have: every row made and selected, and the
// count follows each row as the operator clears and sets them all.
void ParameterEditorControllerTest::wholeVehicleFileSelectedAndCleared()
{
    QVERIFY(loadPeer({{"list", QJsonArray{QJsonObject{{"name", "I_VAL"}, {"value", 3}, {"type", 6}}}}}));
    ParameterEditorController controller(_peer->fixture().vehicle());
    // 65535 is the largest unsigned 16-bit number and the limit named in the message of
    // hostileFiles().
    constexpr int kParameters = 65535;
    // With this line the file has 65,536 lines, one more than the limit, and must still load.
    QByteArray text("# a comment line does not count\n");
    for (int i = 0; i < kParameters; ++i) {
        // Names run from P0 to P65534, all different and well under 16 characters. The vehicle has
        // none of them, so each line becomes a new row that is selected from the start.
        text += "1\t1\tP" + QByteArray::number(i) + "\t" + QByteArray::number(i) + "\t6\n";
    }
    const QString path = _dir->filePath("whole.params");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(controller.buildDiffFromFile(path));
    QCOMPARE(controller.diffList()->count(), kParameters);
    QCOMPARE(controller.diffSelectedCount(), kParameters);
    QSignalSpy selected(&controller, &ParameterEditorController::diffSelectedCountChanged);
    for (int i = 0; i < kParameters; ++i) {
        controller.diffList()->value<ParameterEditorDiff *>(i)->setLoad(false);
    }
    QCOMPARE(controller.diffSelectedCount(), 0);
    // One signal for each row cleared; changes are neither merged nor announced twice.
    QCOMPARE(selected.count(), kParameters);
    controller.diffList()->value<ParameterEditorDiff *>(7)->setLoad(true);
    // Setting a row that is already set must not count it again, so the total below stays 1.
    controller.diffList()->value<ParameterEditorDiff *>(7)->setLoad(true);
    QCOMPARE(controller.diffSelectedCount(), 1);
    // One more line is one more than any vehicle has.
    QVERIFY(file.open(QIODevice::Append));
    // The parameter lines now number 65,536, and the whole file is refused instead of being cut at
    // the limit.
    file.write("1\t1\tP_LAST\t1\t6\n");
    file.close();
    QVERIFY(!controller.buildDiffFromFile(path));
    // The diff from before the refused file is still there in full.
    QCOMPARE(controller.diffList()->count(), kParameters);
}

OBK_REGISTER_TEST(ParameterEditorControllerTest);
#include "ParameterEditorControllerTest.moc"
