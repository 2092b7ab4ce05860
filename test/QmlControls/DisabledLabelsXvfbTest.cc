#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtGui/QColor>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// Labels of controls that are switched off, in the program's main window on a real X server: they
// still read on the panel they lie on, in both palettes. The Plan view's start item, shown when
// the view opens, has its gimbal angles off until the operator asks for them.
class DisabledLabelsXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    DisabledLabelsXvfbTest() : MainWindowFixture(envFlag, "DisabledLabelsXvfbTest", "disabled-labels") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { (void)setUpWindowCase(); }
    void cleanup() { closeWindow(); }
    void gimbalAnglesOfThePlanStart_data();
    void gimbalAnglesOfThePlanStart();

private:
    static constexpr const char *envFlag = "OBK_DISABLED_LABELS_ON_DISPLAY";
};

namespace {

// The visible text items under `root` that read `text`.
QList<QQuickItem *> textsReading(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> items{root};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (!item->isVisible()) {
            continue;
        }
        if (item->inherits("QQuickText") && item->property("text").toString() == text) {
            found.append(item);
        }
        items += item->childItems();
    }
    return found;
}

} // namespace

void DisabledLabelsXvfbTest::gimbalAnglesOfThePlanStart_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void DisabledLabelsXvfbTest::gimbalAnglesOfThePlanStart()
{
    if (!onDisplay()) {
        return;
    }
    QFETCH(bool, dark);
    SettingsManager::instance()->appSettings()->indoorPalette()->setRawValue(dark ? 1 : 0);
    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_plan")));
    // A plan of its own: the start item heads the plan's list.
    QVERIFY(clickShown(QStringLiteral("planTemplate_No Template")));
    // The start item's editor, the current one, on its own panel colour.
    QQuickItem *editor = shown(QStringLiteral("missionItemEditor_0"));
    QVERIFY(editor);
    const QColor panel = editor->property("color").value<QColor>();
    QVERIFY(panel.isValid());

    for (const QString &name : {QStringLiteral("Pitch"), QStringLiteral("Yaw")}) {
        const QList<QQuickItem *> labels = textsReading(editor, name);
        QCOMPARE(labels.size(), 1);
        QQuickItem *label = labels.first();
        QVERIFY2(!label->isEnabled(), qPrintable(name));
        const QColor color = label->property("color").value<QColor>();
        const double contrast = OBKTest::contrastRatio(color, panel);
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("%1: %2 on %3, %4:1").arg(name, color.name(), panel.name()).arg(contrast, 0, 'f', 2)));
    }
    screenshot(QString::fromLatin1(QTest::currentDataTag()));
}

OBK_REGISTER_TEST(DisabledLabelsXvfbTest);
#include "DisabledLabelsXvfbTest.moc"
