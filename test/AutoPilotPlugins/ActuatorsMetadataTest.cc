/*
 * Feeds small JSON documents to Actuators and reads back the outputs, functions and mixer groups
 * built from them. load() delivers a document and init() then builds the model, so they are called
 * in that order, and the tests change single sections of minimal() to reach one rule at a time.
 * The later tests use the geometry image provider, one instance shared by these tests: they fill
 * its actuator list, request a pixmap, and then ask which motor lies at a position. Hits are
 * answered from the last drawing, so a changed list needs a new request first.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Actuators/ActuatorOutput.h"
#include "Vehicle/Actuators/ActuatorOutputConfigParameter.h"
#include "Vehicle/Actuators/Actuators.h"
#include "Vehicle/Actuators/MixerChannel.h"
#include "Vehicle/Actuators/MixerChannelConfigInstance.h"
#include "Vehicle/Actuators/MixerConfigGroup.h"
#include "Vehicle/Actuators/Mixers.h"
#include "Vehicle/Actuators/VehicleGeometryImageProvider.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

// The actuator metadata as the model reads it, without a vehicle (so no parameters): the sections
// it needs, the load error it keeps, and the entries it drops. Also the geometry image's hit test.
class ActuatorsMetadataTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls a slot ending in _data first and then runs the slot of the same name once per
    // row.
    void missingSections_data();
    void missingSections();
    void loadErrorKept();
    void functionsAndActuatorTypes();
    void inconsistentEntriesDropped();
    void groupsNumberFunctionsAcrossGroups();
    void selectOutputOutOfRange();
    void hitTestNeedsAnImage();
    void stackedMotorsDrawnBelow_data();
    void discShrinksAboveSixActuators_data();
    void discShrinksAboveSixActuators();
    void stackedMotorsDrawnBelow();

private:
    // The smallest document that initialises: the three required sections are present but empty.
    // Outputs are an array, the other two are objects.
    static QJsonObject minimal()
    {
        return {{"outputs_v1", QJsonArray{}}, {"functions_v1", QJsonObject{}}, {"mixer_v1", QJsonObject{}}};
    }
};

void ActuatorsMetadataTest::missingSections_data()
{
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("error");

    QTest::newRow("complete") << QStringList{} << QString();
    QTest::newRow("no mixer") << QStringList{"mixer_v1"} << QStringLiteral("Missing required JSON sections: mixer_v1");
    // The keys are removed in another order than the message names them: the message follows the
    // fixed order outputs, functions, mixer.
    QTest::newRow("none") << QStringList{"mixer_v1", "outputs_v1", "functions_v1"}
                          << QStringLiteral("Missing required JSON sections: outputs_v1, functions_v1, mixer_v1");
}

void ActuatorsMetadataTest::missingSections()
{
    QFETCH(QStringList, removed);
    QFETCH(QString, error);
    QJsonObject document = minimal();
    for (const QString &key : removed) {
        document.remove(key);
    }
    // Only the first removed key comes back as null. So "no mixer" tests a null section alone, and
    // "none" tests one null section together with two absent ones.
    if (!removed.isEmpty()) {
        // A null section counts as missing too.
        document.insert(removed.first(), QJsonValue::Null);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(error));
    }
    Actuators actuators(nullptr, nullptr);
    actuators.load(QStringLiteral("a.json"), QJsonDocument(document));
    // init() prints this warning because there is no parameter manager, yet it still builds the
    // model. Tests here that call init() register it beforehand.
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    actuators.init();
    QCOMPARE(actuators.initialized(), error.isEmpty());
    QCOMPARE(actuators.initError(), error);
    // The page is shown even when loading failed, and initError() carries the reason.
    QVERIFY(actuators.showUi());
    QCOMPARE(actuators.actuatorOutputs()->count(), 0);
    QVERIFY(!actuators.selectedActuatorOutput());
}

void ActuatorsMetadataTest::loadErrorKept()
{
    Actuators actuators(nullptr, nullptr);
    QTest::ignoreMessage(QtWarningMsg, "Could not load metadata file: /no/such.json");
    // An empty document stands for a file that could not be read. The error names the path passed
    // in.
    actuators.load(QStringLiteral("/no/such.json"), QJsonDocument());
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    // Registered a second time because init() reports the stored load error again.
    QTest::ignoreMessage(QtWarningMsg, "Could not load metadata file: /no/such.json");
    actuators.init();
    QVERIFY(!actuators.initialized());
    QCOMPARE(actuators.initError(), QStringLiteral("Could not load metadata file: /no/such.json"));

    // A later delivery clears the error; once initialised nothing is parsed again.
    actuators.load(QStringLiteral("b.json"), QJsonDocument(minimal()));
    QVERIFY(actuators.initError().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    actuators.init();
    QVERIFY(actuators.initialized());
    // This document lacks the three sections and would produce an error if it were parsed, so an
    // empty error shows that the first successful initialisation stands.
    actuators.load(QStringLiteral("c.json"), QJsonDocument(QJsonObject{}));
    actuators.init();
    QVERIFY(actuators.initError().isEmpty());
}

void ActuatorsMetadataTest::functionsAndActuatorTypes()
{
    // Two entries are unusable: "12" has no label and "abc" is not a number. Both are dropped and
    // the other three stay.
    QJsonObject document = minimal();
    document["functions_v1"] = QJsonObject{{"12", QJsonObject{{"note", QJsonObject{{"text", "n"}}}}},
                                           {"abc", QJsonObject{{"label", "Bad"}}},
                                           {"105", QJsonObject{{"label", "Motor 5"}}},
                                           {"300", QJsonObject{{"label", "Other"}}},
                                           {"201", QJsonObject{{"label", "Servo 1"}, {"exclude-from-actuator-testing", true}}}};
    // A function gets its type from the range that contains its number: 105 lies in 101 to 112 and
    // is a motor, 201 lies in 201 to 208 and is a servo. 300 lies in neither range and keeps an
    // empty type.
    document["mixer_v1"] = QJsonObject{
        {"actuator-types",
         QJsonObject{{"motor", QJsonObject{{"function-min", 101}, {"function-max", 112},
                                           {"values", QJsonObject{{"min", 0}, {"max", 1}, {"default-is-nan", true}}}}},
                     {"servo", QJsonObject{{"function-min", 201}, {"function-max", 208},
                                           {"values", QJsonObject{{"min", -1}, {"max", 1}, {"default", 0.5}}}}}}}};
    Actuators actuators(nullptr, nullptr);
    actuators.load(QStringLiteral("a.json"), QJsonDocument(document));
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    actuators.init();
    QVERIFY(actuators.initialized());
    const Mixer::FunctionDefs &functions = actuators.mixer()->functions();
    // The keys come back in ascending order, not in the order of the document.
    QCOMPARE(functions.keys(), (QList<int>{105, 201, 300}));
    QCOMPARE(functions.value(105).actuatorType, QStringLiteral("motor"));
    QCOMPARE(functions.value(201).actuatorType, QStringLiteral("servo"));
    QVERIFY(functions.value(201).excludeFromActuatorTesting);
    QVERIFY(functions.value(300).actuatorType.isEmpty());
    const Mixer::ActuatorTypeDefs &types = actuators.mixer()->actuatorTypes();
    // default-is-nan yields NaN. NaN is unequal even to itself, so this needs isnan() and not
    // QCOMPARE with a NaN constant.
    QVERIFY(std::isnan(types.value("motor").defaultValue));
    QCOMPARE(types.value("servo").defaultValue, 0.5f);
    // Defining a motor type is not enough: there is no mixer config here that places any motors.
    QVERIFY(!actuators.isMultirotor());
    // A motor type but no motor drawn and no output: nothing to identify, refused.
    QVERIFY(!actuators.initMotorAssignment());
    QVERIFY(!actuators.motorAssignmentMessage().isEmpty());
}

void ActuatorsMetadataTest::inconsistentEntriesDropped()
{
    QJsonObject document = minimal();
    // The group below has four rows. "One" gives one value, which is shared by the rows; "Two"
    // gives two, which fits neither one nor four. "Pos" has a function name that is not known,
    // which costs a warning but not the column.
    const QJsonArray items{QJsonObject{{"name", ""}, {"label", "One"}, {"value", QJsonArray{0.5}}},
                           QJsonObject{{"name", ""}, {"label", "Two"}, {"value", QJsonArray{1, 2}}},
                           QJsonObject{{"name", "X${i}"}, {"label", "Pos"}, {"function", "reversible"}}};
    document["mixer_v1"] = QJsonObject{
        {"config", QJsonArray{QJsonObject{{"option", "true"}, {"title", "Fixed"},
                                          {"actuators", QJsonArray{QJsonObject{{"count", 4}, {"actuator-type", "none"},
                                                                               {"per-item-parameters", items}}}}}}},
        {"rules", QJsonArray{QJsonObject{{"select-identifier", "t"}, {"apply-identifiers", QJsonArray{"a", "b"}},
                                         {"items", QJsonObject{{"1", QJsonArray{QJsonObject{}, QJsonObject{}}},
                                                               {"2", QJsonArray{QJsonObject{{"min", 1}}, QJsonObject{}}},
                                                               {"3", QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}}}}}}}}};
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    QTest::ignoreMessage(QtWarningMsg, "Invalid mixer param config: 4 , 2");
    // The quotes are part of the message, since QDebug prints a QString in quotes.
    QTest::ignoreMessage(QtWarningMsg, "Unknown param function: \"reversible\"");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Rules: unexpected num items in .* expected: 2$"));
    Actuators actuators(nullptr, nullptr);
    actuators.load(QStringLiteral("a.json"), QJsonDocument(document));
    actuators.init();
    QVERIFY(actuators.initialized());
    Mixer::Mixers *mixer = actuators.mixer();
    QCOMPARE(mixer->title(), QStringLiteral("Fixed"));
    QCOMPARE(mixer->groups()->count(), 1);
    // get() returns a plain QObject, so the columns and rows are read through its properties by
    // name.
    auto *group = mixer->groups()->get(0);
    auto *columns = group->property("channelConfigs").value<QmlObjectListModel *>();
    auto *channels = group->property("channels").value<QmlObjectListModel *>();
    // "Two" is dropped; an unknown actuator type gives rows without a function.
    QCOMPARE(columns->count(), 2);
    QCOMPARE(columns->get(0)->property("label").toString(), QStringLiteral("One"));
    QCOMPARE(channels->count(), 4);
    // "none" is not a defined actuator type, so the four rows have no function number and there is
    // nothing to list.
    QVERIFY(mixer->usedFunctions(false).isEmpty());
}

// Two groups of four motors share one type. The test follows function numbers, type indices and
// labels from the first group into the second.
void ActuatorsMetadataTest::groupsNumberFunctionsAcrossGroups()
{
    QJsonObject document = minimal();
    QJsonObject functions;
    // Functions 101 to 108 are labelled "Motor 1" to "Motor 8".
    for (int motor = 1; motor <= 8; ++motor) {
        functions.insert(QString::number(100 + motor), QJsonObject{{"label", QStringLiteral("Motor %1").arg(motor)}});
    }
    document["functions_v1"] = functions;
    const QJsonArray fixed{QJsonObject{{"name", ""}, {"label", "Fixed"}, {"value", QJsonArray{7}}}};
    document["mixer_v1"] = QJsonObject{
        {"actuator-types", QJsonObject{{"motor", QJsonObject{{"function-min", 101}, {"function-max", 112}}}}},
        {"config",
         QJsonArray{QJsonObject{{"option", "false"}, {"title", "Never"}},
                    QJsonObject{{"option", "true"},
                                {"title", "Two rings"},
                                {"actuators",
                                 QJsonArray{QJsonObject{{"count", 4}, {"actuator-type", "motor"}, {"item-label-prefix", "Front ${i}"}},
                                            QJsonObject{{"count", 4},
                                                        {"actuator-type", "motor"},
                                                        {"item-label-prefix", QJsonArray{"A", "B"}},
                                                        {"per-item-parameters", fixed}}}}}}}};
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    // Two label prefixes for four rows are reported but not fatal: the rows that have a prefix use
    // it and the rest do without.
    QTest::ignoreMessage(QtWarningMsg, "Invalid mixer config (item-label-prefix): 4 , 2");
    Actuators actuators(nullptr, nullptr);
    actuators.load(QStringLiteral("a.json"), QJsonDocument(document));
    actuators.init();
    Mixer::Mixers *mixer = actuators.mixer();
    QCOMPARE(mixer->title(), QStringLiteral("Two rings"));
    QCOMPARE(mixer->groups()->count(), 2);
    QStringList labels;
    for (int g = 0; g < 2; ++g) {
        QmlObjectListModel *rows = mixer->groups()->value<Mixer::MixerConfigGroup *>(g)->channels();
        QCOMPARE(rows->count(), 4);
        for (int i = 0; i < 4; ++i) {
            auto *row = rows->value<Mixer::MixerChannel *>(i);
            // The second ring's functions and type indices go on from the first; row indices restart.
            QCOMPARE(row->outputFunction(), 101 + 4 * g + i);
            QCOMPARE(row->actuatorTypeIndex(), 4 * g + i);
            QCOMPARE(row->paramIndex(), i);
            labels << row->label();
        }
    }
    // A single prefix is used for the whole group, with ${i} counted from 1. A prefixed row shows
    // the function's own label in brackets; "Motor 7" and "Motor 8" have no prefix and show that
    // label alone.
    QCOMPARE(labels, (QStringList{"Front 1 (Motor 1)", "Front 2 (Motor 2)", "Front 3 (Motor 3)", "Front 4 (Motor 4)",
                                  "A (Motor 5)", "B (Motor 6)", "Motor 7", "Motor 8"}));
    // functionLabel() returns the prefix without the bracketed part, or the function's own label
    // when the row has no prefix.
    QCOMPARE(mixer->functionLabel(102), QStringLiteral("Front 2"));
    QCOMPARE(mixer->functionLabel(108), QStringLiteral("Motor 8"));
    // One fixed value serves every row.
    auto *last = mixer->groups()->value<Mixer::MixerConfigGroup *>(1)->channels()->value<Mixer::MixerChannel *>(3);
    QCOMPARE(last->configInstances()->value<Mixer::ChannelConfigInstance *>(0)->fact()->rawValue().toFloat(), 7.0f);
    QVERIFY(mixer->usedFunctions(true).isEmpty());
    QCOMPARE(mixer->usedFunctions(false).size(), 8);
}

void ActuatorsMetadataTest::selectOutputOutOfRange()
{
    QJsonObject document = minimal();
    // "A" declares two enable parameters, "B" declares one, and "C" has a subgroup but no
    // parameters.
    document["outputs_v1"] = QJsonArray{
        QJsonObject{{"label", "A"},
                    {"parameters", QJsonArray{QJsonObject{{"name", "EN_A"}, {"label", "First"}, {"function", "enable"}},
                                              QJsonObject{{"name", "EN_A2"}, {"label", "Second"}, {"function", "enable"}}}}},
        QJsonObject{{"label", "B"}, {"parameters", QJsonArray{QJsonObject{{"name", "EN_B"}, {"function", "enable"}}}}},
        QJsonObject{{"label", "C"}, {"subgroups", QJsonArray{QJsonObject{{"label", "S"}}}}}};
    Actuators actuators(nullptr, nullptr);
    actuators.load(QStringLiteral("a.json"), QJsonDocument(document));
    QTest::ignoreMessage(QtWarningMsg, "Incorrect calling order, parameters not yet ready");
    actuators.init();
    // Outputs with an enable parameter stay even when their parameters are missing; "C" has no
    // output function parameter and goes.
    QCOMPARE(actuators.actuatorOutputs()->count(), 2);
    // Lookup by name succeeds only for a registered type, so this checks that the pointer type has
    // been registered by now.
    QVERIFY(QMetaType::fromName("Actuators*").isValid());
    // A second enable parameter replaces the first, which is deleted.
    auto *first = actuators.actuatorOutputs()->value<ActuatorOutputs::ActuatorOutput *>(0);
    QCOMPARE(first->enableParam()->label(), QStringLiteral("Second"));
    // Counting the children shows that the replaced parameter is really gone and not just
    // unreferenced.
    QCOMPARE(first->findChildren<ActuatorOutputs::ConfigParameter *>().size(), 1);
    actuators.selectActuatorOutput(1);
    QCOMPARE(actuators.selectedActuatorOutput()->property("label").toString(), QStringLiteral("B"));
    // With two outputs, index 5 is out of range and selects the first one. "B" was selected
    // before, so the call falls back to "A" and does not simply keep the old selection.
    actuators.selectActuatorOutput(5);
    QCOMPARE(actuators.selectedActuatorOutput()->property("label").toString(), QStringLiteral("A"));
}

void ActuatorsMetadataTest::hitTestNeedsAnImage()
{
    GeometryImage::VehicleGeometryImageProvider *provider = GeometryImage::VehicleGeometryImageProvider::instance();
    // The provider outlives a single test, so the list is emptied before use and again at the end.
    provider->actuators().clear();
    QSize size;
    // Fewer than two actuators: a transparent image and nothing to hit.
    const QImage empty = provider->requestPixmap(QString(), &size, QSize(100, 80)).toImage();
    QCOMPARE(size, QSize(100, 80));
    QCOMPARE(empty.pixelColor(50, 40).alpha(), 0);
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(100, 80), QPointF(50, 40)), -1);

    ActuatorGeometry front;
    front.kind = ActuatorGeometry::Kind::Motor;
    front.number = 0;
    front.position = QVector3D(1, 1, 0);
    front.highlighted = true;
    // The copy takes over kind and highlight, so the highlight has to be switched off explicitly
    // below.
    ActuatorGeometry back = front;
    back.number = 1;
    back.position = QVector3D(-1, -1, 0);
    back.highlighted = false;
    provider->actuators() = {front, back};
    provider->requestPixmap(QString(), &size, QSize(400, 400));
    // 400 x 400 keeps room for the axis sign: 375 px, disc 116.25, scale 129.375 per metre.
    const QPointF frontCentre(375 * 0.5 + 20 + 129.375, 375 * 0.5 + 5 - 129.375);
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(400, 400), frontCentre), 0);
    // Shown at twice the size, the click is halved first.
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(800, 800), frontCentre * 2), 0);
    // Only highlighted motors can be hit.
    const QPointF backCentre(375 * 0.5 + 20 - 129.375, 375 * 0.5 + 5 + 129.375);
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(400, 400), backCentre), -1);
    // Where two highlighted discs overlap, a click names neither.
    ActuatorGeometry beside = front;
    beside.number = 2;
    // 0.1 m is about 13 px at this scale, well inside the disc radius of 58 px, so the front
    // centre lies on both discs. The bounds stay the same, so frontCentre is still valid.
    beside.position = QVector3D(1, 0.9f, 0);
    provider->actuators() = {front, back, beside};
    provider->requestPixmap(QString(), &size, QSize(400, 400));
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(400, 400), frontCentre), -1);
    provider->actuators().clear();
}

void ActuatorsMetadataTest::discShrinksAboveSixActuators_data()
{
    QTest::addColumn<int>("count");
    // Of the image's drawn side.
    QTest::addColumn<double>("disc");

    // The share drops between six and seven actuators, so both sides of that limit are tested.
    QTest::newRow("two") << 2 << 0.31;
    QTest::newRow("six") << 6 << 0.31;
    QTest::newRow("seven") << 7 << 0.25;
}

void ActuatorsMetadataTest::discShrinksAboveSixActuators()
{
    QFETCH(int, count);
    QFETCH(double, disc);
    GeometryImage::VehicleGeometryImageProvider *provider = GeometryImage::VehicleGeometryImageProvider::instance();
    ActuatorGeometry front;
    front.kind = ActuatorGeometry::Kind::Motor;
    front.position = QVector3D(1, 1, 0);
    front.highlighted = true;
    ActuatorGeometry back = front;
    back.number = 1;
    back.position = QVector3D(-1, -1, 0);
    back.highlighted = false;
    provider->actuators() = {front, back};
    // Servos at the centre count as actuators without moving the bounds.
    for (int i = 2; i < count; ++i) {
        // For the "seven" row the loop adds five servos to the two motors.
        ActuatorGeometry servo;
        servo.kind = ActuatorGeometry::Kind::Servo;
        servo.number = i;
        provider->actuators().append(servo);
    }
    QSize size;
    provider->requestPixmap(QString(), &size, QSize(400, 400));
    // Clearing here does not affect the checks below, because they use the positions recorded by
    // requestPixmap().
    provider->actuators().clear();

    // 400 x 400 keeps room for the axis sign: a side of 375 px, two metres across.
    const double d = 375 * disc;
    // The motors are two metres apart and half a disc must fit beyond each, so two metres span the
    // side less one disc. For 0.31 the disc is 116.25 px and the scale 129.375; for 0.25 they are
    // 93.75 px and 140.625.
    const double scale = (375 - d) / 2;
    const QPointF centre(375 * 0.5 + 20 + scale, 375 * 0.5 + 5 - scale);
    // One pixel inside the disc's edge hits and one pixel outside misses, which pins the radius:
    // 58.125 px for 0.31 and 46.875 px for 0.25.
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(size), centre + QPointF(d / 2 - 1, 0)), 0);
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(size), centre + QPointF(d / 2 + 1, 0)), -1);
}

void ActuatorsMetadataTest::stackedMotorsDrawnBelow_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<int>("width");
    // Closer than 0.03 m the second motor sits under the first; at 0.03 m it is a motor of its own.
    QTest::newRow("coaxial") << 0.0 << true << 400;
    QTest::newRow("0.02 apart") << 0.02 << true << 400;
    QTest::newRow("0.03 apart") << 0.03 << false << 400;
    // A wide image needs no room for the axis sign.
    QTest::newRow("coaxial, wide") << 0.0 << true << 800;
}

void ActuatorsMetadataTest::stackedMotorsDrawnBelow()
{
    QFETCH(double, offset);
    QFETCH(bool, stacked);
    QFETCH(int, width);
    GeometryImage::VehicleGeometryImageProvider *provider = GeometryImage::VehicleGeometryImageProvider::instance();
    ActuatorGeometry top;
    top.kind = ActuatorGeometry::Kind::Motor;
    top.number = 0;
    top.position = QVector3D(1, 0, 0);
    ActuatorGeometry under = top;
    under.number = 1;
    under.position = QVector3D(1, float(offset), 0);
    // Only this motor is highlighted, so a hit can name no other. At 0.03 m the discs lie about 4
    // px apart and overlap almost completely, and the click is still unambiguous.
    under.highlighted = true;
    ActuatorGeometry back = top;
    back.number = 2;
    back.position = QVector3D(-1, -1, 0);
    provider->actuators() = {top, under, back};
    QSize size;
    provider->requestPixmap(QString(), &size, QSize(width, 400));
    provider->actuators().clear();

    // The layout of the image: a margin for the axis sign unless the image is 60 px wider than high,
    // discs of 0.31 of the side for up to six actuators, stacked motors shifted down by 0.44 of a disc.
    const bool margin = 400 + 60 > width;
    // 10 px go to a border of 5 px on each side, and 15 px more to the axis sign if it needs room.
    // A 400 px wide image gives 375 by 375, an 800 px wide one 390 by 790.
    const double h = 390 - (margin ? 15 : 0);
    const double w = width - 10 - (margin ? 15 : 0);
    const double d = std::min(h, w) * 0.31;
    // In the coaxial case at width 400 the disc is 116.25 px and the shift 51.15 px.
    const double shift = stacked ? d * 0.44 : 0;
    // The motors span two metres in height and 1 + offset in width; the tighter direction sets the
    // scale. The shift is taken off the height first, so coaxial at width 400 gives (375 - 51.15 -
    // 116.25) / 2 = 103.8 px per metre.
    const double scale = std::min((h - shift - d) / 2, (w - d) / (1 + offset));
    // The pixel position of the vehicle's origin. Sideways the motors run from -1 to offset, so
    // their middle is (offset - 1) / 2 and not zero; the correction centres them in the drawing.
    const QPointF origin(w / 2 + (margin ? 20 : 5) - (offset - 1) / 2 * scale, (h - shift) / 2 + 5);
    const QPointF centre(origin.x() + scale * offset, origin.y() - scale);
    // A stacked motor is hit in its visible strip below the one over it, a primary one on its disc.
    const QPointF strip = centre + QPointF(0, d / 2 + shift / 2);
    QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(size), stacked ? strip : centre), 1);
    if (stacked) {
        // The upper disc covers this point, and its motor is not highlighted, so the click does
        // not pass through to the motor below.
        QCOMPARE(provider->getHighlightedMotorIndexAtPos(QSizeF(size), centre), -1);
    }
}

OBK_REGISTER_TEST(ActuatorsMetadataTest);
#include "ActuatorsMetadataTest.moc"
