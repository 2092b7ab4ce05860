/*
 * Opens OBKComboBox and OBKOptionsComboBox in a window and checks the popup's geometry, the
 * button's text and the link to a Fact. Each test creates its own fixture on the stack, so the
 * window lasts until that function returns. Popups are opened through the meta-object system, then
 * polled until they report being open, because geometry and entries are only dependable after
 * that.
 */
#include "QuickControlFixture.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "common/OBKTestMain.h"

#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

// Where OBKComboBox's list opens, and what its button shows.
class ComboBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void popupOpensWhereThereIsRoom_data();
    void popupOpensWhereThereIsRoom();
    void alternateTextReplacesTheCurrentItem();
    void optionBoundToBooleanFact();
};

void ComboBoxTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void ComboBoxTest::popupOpensWhereThereIsRoom_data()
{
    QTest::addColumn<int>("y"); // of the box, in a window 200 pixels high
    QTest::addColumn<bool>("above");

    // At y = 150 the list opens upwards and gets 150 - 6 = 144 pixels; at y = 0 it opens downwards
    // into what the box leaves free.
    QTest::newRow("near the bottom, long list") << 150 << true;
    QTest::newRow("near the top") << 0 << false;
}

void ComboBoxTest::popupOpensWhereThereIsRoom()
{
    QFETCH(int, y);
    QFETCH(bool, above);

    QuickControlFixture fixture;
    // The box starts far to the right to exercise the horizontal limit, and a model of 30 entries
    // makes the list longer than the space on either side.
    QQuickItem *box = fixture.show("OBKComboBox { x: 780; y: " + QByteArray::number(y)
                                   + "; model: 30; sizeToContents: true }");
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    auto *popup = box->property("popup").value<QObject *>();
    QVERIFY(popup);
    QVERIFY(QMetaObject::invokeMethod(popup, "open"));
    QTRY_VERIFY(popup->property("opened").toBool());

    const qreal popupY = popup->property("y").toReal();
    const qreal popupHeight = popup->property("height").toReal();
    // The popup's y is relative to the box, so opening above means minus its own height and
    // opening below means the box's height. In both cases 6 pixels stay free at the window's edge.
    if (above) {
        QCOMPARE(popupY, -popupHeight);
        QCOMPARE(popupHeight, y - 6.0);
    } else {
        QCOMPARE(popupY, box->height());
        QCOMPARE(popupHeight, 200 - box->height() - 6);
    }
    // Kept inside the window's right edge.
    QVERIFY(box->x() + popup->property("x").toReal() + popup->property("width").toReal() <= fixture.view()->width());
}

void ComboBoxTest::alternateTextReplacesTheCurrentItem()
{
    QuickControlFixture fixture;
    QQuickItem *box = fixture.show("OBKComboBox { model: [\"Metric\", \"Imperial\"] }");
    QVERIFY(box);
    auto *label = box->property("contentItem").value<QQuickItem *>();
    QCOMPARE(label->property("text").toString(), QStringLiteral("Metric"));
    // alternateText takes the place of the current entry's text on the button; the model and the
    // selection are not touched.
    box->setProperty("alternateText", QStringLiteral("Units"));
    QCOMPARE(label->property("text").toString(), QStringLiteral("Units"));
}

void ComboBoxTest::optionBoundToBooleanFact()
{
    QuickControlFixture fixture;
    // The view is the fact's parent and the fact is the parent of its metadata, so both are
    // deleted along with the window.
    auto *fact = new Fact(0, QStringLiteral("showGrid"), FactMetaData::valueTypeBool, fixture.view());
    fact->setMetaData(new FactMetaData(FactMetaData::valueTypeBool, QStringLiteral("showGrid"), fact));
    fact->setRawValue(false);
    // Must come before show(), as the snippet looks up gridFact while it is being created.
    fixture.view()->engine()->rootContext()->setContextProperty(QStringLiteral("gridFact"), fact);
    QQuickItem *box = fixture.show("OBKOptionsComboBox { width: 200; model: [{ text: \"Grid\", fact: gridFact }] }");
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(fixture.view()));
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("Options"));

    auto *popup = box->property("popup").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(popup, "open"));
    QTRY_VERIFY(popup->property("opened").toBool());
    QQuickItem *entry = nullptr;
    // Assigns and tests in one expression, so each retry searches again until the entry exists.
    // The search starts at the window's content item because an open popup is not a child of the
    // box.
    QTRY_VERIFY((entry = QuickControlFixture::findText(fixture.view()->contentItem(), QStringLiteral("Grid"))));
    QQuickItem *delegate = entry;
    // The text is nested inside the clickable entry, so this climbs to the enclosing check
    // delegate; running out of parents leaves null, which the next check reports.
    while (delegate && !delegate->inherits("QQuickCheckDelegate")) {
        delegate = delegate->parentItem();
    }
    QVERIFY(delegate);
    QVERIFY(!delegate->property("checked").toBool());

    // One click must write true to the fact, close the popup and put the ticked option's name on
    // the button in place of "Options".
    QTest::mouseClick(fixture.view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(delegate));
    QCOMPARE(fact->rawValue().toBool(), true);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("\u2713 Grid"));
}

OBK_REGISTER_TEST(ComboBoxTest);
#include "ComboBoxTest.moc"
