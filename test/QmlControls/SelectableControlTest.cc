/*
 * Writes two small QML files to a temporary folder, offers their URLs as the enum values of a
 * string fact, and drives a SelectableControl bound to that fact with mouse events. The fact is
 * the shared state: the control shows the file its value names, and a choice in the combo box
 * writes the other URL back, which swaps the inner item. The steps build on one another, so the
 * right click that opens the selection has to come before the combo and unlock steps.
 */
#include "QuickControlFixture.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

// SelectableControl: the control named by a fact, and the choice of another one.
class SelectableControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheChosenControl();
};

void SelectableControlTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void SelectableControlTest::showsTheChosenControl()
{
    // Declared before the fixture and so destroyed after it: the QML files stay on disk for as
    // long as the view can load them.
    QTemporaryDir folder;
    QVariantList files;
    for (const char *name : {"gauge", "dial"}) {
        const QString path = folder.filePath(QStringLiteral("%1.qml").arg(QLatin1String(name)));
        // Goes out of scope at the end of each pass, which flushes and closes the file before the
        // control reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nRectangle { objectName: \"" + QByteArray(name)
                   + "\"; implicitWidth: 120; implicitHeight: 40; property int clicks: 0\n"
                     "    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ } }\n");
        files << QUrl::fromLocalFile(path).toString();
    }

    QuickControlFixture fixture;
    auto *fact = new Fact(0, QStringLiteral("instrument"), FactMetaData::valueTypeString, fixture.view());
    auto *metaData = new FactMetaData(FactMetaData::valueTypeString, QStringLiteral("instrument"), fact);
    metaData->setEnumInfo({QStringLiteral("Gauge"), QStringLiteral("Dial")}, files);
    fact->setMetaData(metaData);
    fact->setRawValue(files.at(0));
    // Has to be set before show, because the scene binds to this name as it is created.
    fixture.view()->engine()->rootContext()->setContextProperty(QStringLiteral("instrumentFact"), fact);

    QQuickItem *root = fixture.show("Item { width: 400; height: 200\n"
                                    "    SelectableControl { objectName: \"selectable\"; y: 100; selectedControl: instrumentFact } }");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    QQuickItem *selectable = QuickControlFixture::findItem(root, QStringLiteral("selectable"));
    QQuickItem *selection = QuickControlFixture::findItem(root, QStringLiteral("selectableControl_selection"));
    QVERIFY(selectable && selection);
    // Read afresh on each call, since a change of the fact replaces the inner item and a kept
    // pointer would go stale.
    auto inner = [selectable] { return selectable->property("innerControl").value<QQuickItem *>(); };
    QTRY_VERIFY_WITH_TIMEOUT(inner() && inner()->objectName() == QLatin1String("gauge"), 10000);

    // A left click belongs to the control shown; a right click offers the choice, above it.
    QTest::mouseClick(fixture.view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(inner()));
    QCOMPARE(inner()->property("clicks").toInt(), 1);
    QVERIFY(!selection->isVisible());
    QTest::mouseClick(fixture.view(), Qt::RightButton, {}, QuickControlFixture::centreOf(inner()));
    QVERIFY(selection->isVisible());
    QCOMPARE(selection->mapToScene(QPointF(0, selection->height())).y(), selectable->mapToScene(QPointF(0, 0)).y());

    QQuickItem *combo = QuickControlFixture::findItem(root, QStringLiteral("selectableControl_combo"));
    QVERIFY(combo);
    QCOMPARE(combo->property("currentText").toString(), QStringLiteral("Gauge"));
    // Setting the index from code does not emit activated, which a combo box sends for a user's
    // choice, so the signal is invoked by hand.
    combo->setProperty("currentIndex", 1);
    QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1)));
    QCOMPARE(fact->rawValue(), files.at(1));
    QTRY_VERIFY_WITH_TIMEOUT(inner() && inner()->objectName() == QLatin1String("dial"), 10000);

    QTest::mouseClick(fixture.view(), Qt::LeftButton, {},
                      QuickControlFixture::centreOf(QuickControlFixture::findItem(root, QStringLiteral("selectableControl_unlock"))));
    QVERIFY(!selection->isVisible());
}

OBK_REGISTER_TEST(SelectableControlTest);
#include "SelectableControlTest.moc"
