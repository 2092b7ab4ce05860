/*
 * Two plan files are written to a temporary directory and opened one after the other through the
 * toolbar's open button, with the path set beforehand in the file dialog controller. For each, the
 * case compares the message shown, waits for another frame and checks that the mission's item
 * count and the empty current plan file are unchanged. init() routes application messages into the
 * window's dialog, which is where the case reads them and closes them, and cleanup() puts the
 * former presenter back. Both depend on the same environment flag, so setup and teardown run as a
 * pair or not at all.
 */
#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/OBKFileDialogController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/OBKAppMessages.h"

#include "mavlink_enums.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// Plan files made to hurt, opened from the Plan view's toolbar as an operator opens a plan: each
// is refused with a short message while the window goes on drawing, and the plan on screen stays.
class PlanFileRefusalXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    PlanFileRefusalXvfbTest() : PlanViewWindowTest(envFlag, "PlanFileRefusalXvfbTest", "plan-refusal") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init();
    void cleanup();
    void hostileFilesRefused();

private:
    static constexpr const char *envFlag = "OBK_PLAN_REFUSAL_ON_DISPLAY";

    // The presenter that init() replaced. cleanup() restores it because the replacement captures
    // this object and its window.
    OBKAppMessages::Presenter _previousPresenter;

    static bool write(const QString &path, const QByteArray &bytes);
    // Closes the open message box that says `text`; false when there is none.
    bool acceptMessage(const QString &text);
};

void PlanFileRefusalXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
    // What the application does at start-up: the operator's messages open the window's dialog.
    _previousPresenter = OBKAppMessages::setPresenter([this](OBKAppMessages::Kind, const QString &message,
                                                             const QString &title) {
        // A message that arrives while there is no window is dropped here.
        if (_window) {
            // The dialog function is reached by name, so the arguments go as QVariant, the type
            // that untyped QML parameters have.
            QMetaObject::invokeMethod(_window.get(), "_showMessageDialog", Q_ARG(QVariant, title),
                                      Q_ARG(QVariant, message));
        }
    });
}

void PlanFileRefusalXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // The presenter goes back before tearDownCase(), so a message raised during teardown no longer
    // takes the path into the window.
    OBKAppMessages::setPresenter(_previousPresenter);
    tearDownCase();
}

bool PlanFileRefusalXvfbTest::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The size comparison catches a short write as well as an error, for which write() returns -1.
    // The file is closed, and so flushed, when the function returns.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool PlanFileRefusalXvfbTest::acceptMessage(const QString &text)
{
    // A Qt Quick popup is a QObject but not an item, so the search runs over the window's objects
    // and not its visual tree. The class is tested by name, and the text must match exactly, so
    // another open popup is not accepted by mistake.
    const auto button = [this, text]() -> QQuickItem * {
        for (QObject *object : _window->findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup") && object->property("opened").toBool()
                && object->property("text").toString() == text) {
                return object->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
            }
        }
        return nullptr;
    };
    // A failed click returns false at once. After a click, the wait for the text to disappear
    // matters to the caller: the next file's check expects its own message alone in the list.
    return XvfbRun::clickWhenStill(_window.get(), button, kWaitMs)
           && QTest::qWaitFor([this, text] { return !shownMessages().contains(text); }, kWaitMs);
}

void PlanFileRefusalXvfbTest::hostileFilesRefused()
{
    if (!onDisplay()) {
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both files share this envelope and differ only in their single mission item, so the two
    // refusals come down to that item.
    const auto plan = [](const QJsonObject &item) {
        const QJsonObject mission{{"version", 2},
                                  {"firmwareType", MAV_AUTOPILOT_ARDUPILOTMEGA},
                                  {"vehicleType", MAV_TYPE_QUADROTOR},
                                  {"plannedHomePosition", QJsonArray{kLatitude, kLongitude, 580}},
                                  {"items", QJsonArray{item}}};
        return QJsonDocument(QJsonObject{{"fileType", "Plan"},
                                         {"version", 1},
                                         {"groundStation", "x"},
                                         {"mission", mission},
                                         {"geoFence", QJsonObject()},
                                         {"rallyPoints", QJsonObject{{"version", 2}, {"points", QJsonArray()}}}})
            .toJson(QJsonDocument::Compact);
    };
    const QString hugeType = dir.filePath(QStringLiteral("huge-type.plan"));
    // The long text is put in after serialising, so 50 * 1024 * 1024 = 52,428,800 characters need
    // not pass through the JSON classes. The quoted placeholder occurs once in the document, and
    // the replacement brings its own quotes, so the result is still well-formed JSON.
    QByteArray text = plan(QJsonObject{{"type", "@"}});
    text.replace("\"@\"", "\"" + QByteArray(50 * 1024 * 1024, 'x') + "\"");
    QVERIFY(write(hugeType, text));
    const QString farAway = dir.filePath(QStringLiteral("far-away.plan"));
    QVERIFY(write(farAway, plan(QJsonObject{{"type", "SimpleItem"},
                                            {"frame", MAV_FRAME_GLOBAL_RELATIVE_ALT},
                                            {"command", MAV_CMD_NAV_WAYPOINT},
                                            {"params", QJsonArray{0, 0, 0, QJsonValue(), 1e308, kLongitude, 30}},
                                            {"autoContinue", true},
                                            {"doJumpId", 1}})));

    QVERIFY(openWindow());
    QVERIFY(openPlanView());
    MissionController *mission = missionController();
    const int itemsBefore = int(mission->visualItems()->count());

    // The first text counts the item from zero, as its place in the JSON array, while the second
    // calls the only item number 1.
    const QList<std::pair<QString, QString>> files{
        {hugeType, QStringLiteral("Text at /mission/items/0/type is longer than 4096 characters.")},
        {farAway, QStringLiteral("Mission item 1: latitude 1e+308 is outside -90 to 90.")}};
    for (const auto &[path, detail] : files) {
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // path is not taken for a placeholder.
        const QString message = QStringLiteral("Error loading Plan file (%1). %2").arg(path, detail);
        // Set before the click, because the click is what asks for a file.
        OBKFileDialogController::setTestNextFile(path);
        QVERIFY(clickShown(QStringLiteral("planToolbar_open")));
        // Refused within the bound, where the 50 MB text once held the window for minutes.
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{message}, kWaitMs);
        // The window goes on drawing with the message up, and the plan on screen is the same.
        QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
        QCOMPARE(int(mission->visualItems()->count()), itemsBefore);
        // A refused file must not become the current one either.
        QVERIFY(planMasterController()->currentPlanFile().isEmpty());
        screenshot(path == hugeType ? QStringLiteral("huge-type") : QStringLiteral("far-away"));
        QVERIFY(acceptMessage(message));
    }
}

OBK_REGISTER_TEST(PlanFileRefusalXvfbTest);
#include "PlanFileRefusalXvfbTest.moc"
