#include "QuickControlFixture.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "common/OBKTestMain.h"

#include <QtCore/QRegularExpression>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// The ruler-style value slider and its fact-bound form, in a real Qt Quick window.
class SliderControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rulerTicks_data();
    void rulerTicks();
    void tickLabelsKeepApart_data();
    void tickLabelsKeepApart();
    void rulerDragStopsAtTheRange_data();
    void rulerDragStopsAtTheRange();
    void typedValueIsClamped();
    void factSliderDragWritesOnce();
    void rulerWithoutRange();

private:
    QQuickItem *valueSlider(const QByteArray &properties);
    static void dragRuler(QQuickView *view, QQuickItem *slider, int dx, const std::function<void()> &betweenMoves = {});

    std::unique_ptr<QuickControlFixture> _fixture;
};

void SliderControlsTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void SliderControlsTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
}

void SliderControlsTest::cleanup()
{
    _fixture.reset();
}

QQuickItem *SliderControlsTest::valueSlider(const QByteArray &properties)
{
    QQuickItem *slider = _fixture->show("ValueSlider { property real fontWidth: ScreenTools.defaultFontPixelWidth; " + properties + " }");
    if (slider && !QTest::qWaitForWindowExposed(_fixture->view())) {
        return nullptr;
    }
    return slider;
}

// Drags from near the slider's left end, away from the pointer.
void SliderControlsTest::dragRuler(QQuickView *view, QQuickItem *slider, int dx, const std::function<void()> &betweenMoves)
{
    const QPoint start = slider->mapToScene(QPointF(slider->width() / 8, slider->height() / 2)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    constexpr int moves = 40;
    for (int i = 1; i <= moves; ++i) {
        if (betweenMoves) {
            betweenMoves();
        }
        QTest::mouseMove(view, start + QPoint(dx * i / moves, 0));
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(dx, 0));
}

void SliderControlsTest::rulerTicks_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("majorTicks"); // on screen
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("lastLabel");

    // Half of 120 font widths each side of the value at 6 font widths a step.
    QTest::newRow("0..100 step 10, 120 font widths")
        << QByteArray("width: fontWidth * 120; from: 0; to: 100; majorTickStepSize: 10; decimalPlaces: 0")
        << 21 << "-100" << "100";
    QTest::newRow("step 0.5 labels one decimal")
        << QByteArray("width: fontWidth * 20; from: 0; to: 5; majorTickStepSize: 0.5; decimalPlaces: 1")
        << 3 << "-0.5" << "0.5";
    // 40,000 steps: only the ticks on screen are built.
    QTest::newRow("0..100000 step 5")
        << QByteArray("width: fontWidth * 120; from: 0; to: 100000; majorTickStepSize: 5; decimalPlaces: 0")
        << 21 << "-50" << "50";
}

void SliderControlsTest::rulerTicks()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, majorTicks);
    QFETCH(QString, firstLabel);
    QFETCH(QString, lastLabel);

    QQuickItem *slider = valueSlider(properties);
    QVERIFY(slider);

    // Major ticks whose place lies across the slider, and every tick item built.
    const auto onScreen = [slider](int *built) {
        QList<QQuickItem *> ticks;
        *built = 0;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("majorTick") || item->objectName() == QLatin1String("minorTick")) {
                ++*built;
                const qreal x = item->mapToItem(slider, QPointF(0, 0)).x();
                if (item->objectName() == QLatin1String("majorTick") && item->isVisible() && x >= 0 && x <= slider->width()) {
                    ticks.append(item);
                }
            }
            for (QQuickItem *child : item->childItems()) {
                collect(child);
            }
        };
        collect(slider);
        std::sort(ticks.begin(), ticks.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        return ticks;
    };
    const auto label = [](QQuickItem *tick) { return tick->findChild<QQuickItem *>(QStringLiteral("tickLabel"))->property("text").toString(); };
    const int fontWidth = slider->property("fontWidth").toInt();
    // Two ticks per step across the width, and a few spare.
    const int bound = int(slider->width() / (fontWidth * 3)) + 4;

    int built = 0;
    QList<QQuickItem *> ticks = onScreen(&built);
    QCOMPARE(ticks.size(), majorTicks);
    QVERIFY2(built <= bound, qPrintable(QString::number(built)));
    QCOMPARE(label(ticks.first()), firstLabel);
    QCOMPARE(label(ticks.last()), lastLabel);
    // Ticks outside the range are faded.
    QCOMPARE(ticks.first()->opacity(), 0.5);

    // Far along the range the ticks there are shown, still from the same few items.
    const double to = slider->property("to").toDouble();
    QVERIFY(QMetaObject::invokeMethod(slider, "setValue", Q_ARG(QVariant, to * 0.8)));
    ticks = onScreen(&built);
    QCOMPARE(ticks.size(), majorTicks);
    QVERIFY2(built <= bound, qPrintable(QString::number(built)));
    const double step = slider->property("majorTickStepSize").toDouble();
    const int decimals = step < 1 ? 1 : 0;
    QCOMPARE(label(ticks.first()), QString::number(to * 0.8 - (majorTicks - 1) / 2 * step, 'f', decimals));
    QCOMPARE(label(ticks.last()), QString::number(to * 0.8 + (majorTicks - 1) / 2 * step, 'f', decimals));
    QCOMPARE(label(ticks.at(majorTicks / 2)), QString::number(to * 0.8, 'f', decimals));
}

void SliderControlsTest::tickLabelsKeepApart_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("everyMajorTick"); // 1: each major tick labelled, 0: labels thinned, -1: either

    QTest::newRow("step 10, short labels") << QByteArray("from: 0; to: 100; majorTickStepSize: 10; decimalPlaces: 0") << 1;
    // A gain's scale as the tuning pages set it.
    QTest::newRow("step 0.025 below zero") << QByteArray("from: -0.3; to: 0.5; value: -0.1; majorTickStepSize: 0.025; decimalPlaces: 3")
                                           << -1;
    QTest::newRow("labels wider than a step")
        << QByteArray("from: 10000; to: 10001; value: 10000.5; majorTickStepSize: 0.00001; decimalPlaces: 5") << 0;
    // A derivative gain's scale as the tuning pages set it: the labels, barely wider than a step,
    // were left out on every second tick, and none showed.
    QTest::newRow("four decimals") << QByteArray("from: 0.0004; to: 0.01; value: 0.003; majorTickStepSize: 0.0002; decimalPlaces: 4")
                                   << 1;
    // A value of many decimals: its box is wider than a step and stood on its neighbours' labels.
    QTest::newRow("pointer wider than a step")
        << QByteArray("from: 0; to: 0.5; value: 0.135; majorTickStepSize: 0.025; decimalPlaces: 6") << -1;
}

// Neighbouring tick labels never run into each other, under the pointer's box or past the
// ruler's ends (a label there is left out); thinned labels stay on round values.
void SliderControlsTest::tickLabelsKeepApart()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, everyMajorTick);

    QQuickItem *slider = valueSlider("width: fontWidth * 60; " + properties);
    QVERIFY(slider);
    auto *pointer = slider->findChild<QQuickItem *>(QStringLiteral("pointer"));
    QVERIFY(pointer);
    // Where each stands across the slider (labels and pointer lie on different lines).
    const auto across = [slider](QQuickItem *item) {
        const QRectF place = item->mapRectToItem(slider, QRectF(0, 0, item->width(), 1));
        return QRectF(place.x(), 0, place.width(), 1);
    };
    const QRectF box = across(pointer);
    const qreal fontWidth = slider->property("fontWidth").toReal();
    QList<QQuickItem *> shown;
    int thinned = 0; // left out away from the pointer
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("majorTick") && item->isVisible()) {
            const qreal x = item->mapToItem(slider, QPointF(0, 0)).x();
            auto *label = item->findChild<QQuickItem *>(QStringLiteral("tickLabel"));
            const QRectF place = across(label);
            if (x >= 0 && x <= slider->width() && label->isVisible()) {
                shown.append(label);
            } else if (x >= 0 && x <= slider->width() && !place.intersects(box.adjusted(-fontWidth, 0, fontWidth, 0))
                       && place.left() >= 0 && place.right() <= slider->width()) {
                ++thinned;
            }
        }
        for (QQuickItem *child : item->childItems()) {
            collect(child);
        }
    };
    collect(slider);
    std::sort(shown.begin(), shown.end(), [slider](QQuickItem *a, QQuickItem *b) {
        return a->mapToItem(slider, QPointF()).x() < b->mapToItem(slider, QPointF()).x();
    });
    QVERIFY2(shown.size() >= 3, qPrintable(QString::number(shown.size())));
    if (everyMajorTick >= 0) {
        QCOMPARE(thinned == 0, everyMajorTick == 1);
    }
    for (QQuickItem *label : std::as_const(shown)) {
        QVERIFY2(!across(label).intersects(box),
                 qPrintable(label->property("text").toString() + QStringLiteral(" under the pointer")));
        // Nor cut by the ruler's ends.
        QVERIFY2(across(label).left() >= 0 && across(label).right() <= slider->width(),
                 qPrintable(label->property("text").toString() + QStringLiteral(" cut at an end")));
    }
    for (qsizetype i = 1; i < shown.size(); ++i) {
        const QRectF left = shown.at(i - 1)->mapRectToItem(slider, QRectF(0, 0, shown.at(i - 1)->width(), 1));
        const QRectF right = shown.at(i)->mapRectToItem(slider, QRectF(0, 0, shown.at(i)->width(), 1));
        QVERIFY2(left.right() < right.left(), qPrintable(shown.at(i - 1)->property("text").toString() + QLatin1Char(' ')
                                                          + shown.at(i)->property("text").toString()));
    }
    // The labelled values are equally spaced multiples of the step.
    const double step = slider->property("majorTickStepSize").toDouble();
    const double first = shown.at(0)->property("text").toDouble();
    const double spacing = shown.at(1)->property("text").toDouble() - first;
    QVERIFY(spacing > 0);
    QCOMPARE(std::abs(std::fmod(std::round(first / step), std::round(spacing / step))), 0.0);
}

void SliderControlsTest::rulerDragStopsAtTheRange_data()
{
    QTest::addColumn<int>("fontWidths"); // dragged to the right
    QTest::addColumn<double>("value");

    QTest::newRow("fully right stops on from") << 100 << 0.0;
    QTest::newRow("fully left stops on to") << -100 << 100.0;
    QTest::newRow("one step right") << 6 << 40.0;
}

void SliderControlsTest::rulerDragStopsAtTheRange()
{
    QFETCH(int, fontWidths);
    QFETCH(double, value);

    QQuickItem *slider = valueSlider("width: fontWidth * 120; value: 50; majorTickStepSize: 10; decimalPlaces: 0");
    QVERIFY(slider);
    const int fontWidth = slider->property("fontWidth").toInt();
    dragRuler(_fixture->view(), slider, fontWidths * fontWidth);
    QCOMPARE(slider->property("value").toDouble(), value);
}

void SliderControlsTest::typedValueIsClamped()
{
    QQuickItem *slider = valueSlider("width: fontWidth * 60; value: 30; majorTickStepSize: 10; decimalPlaces: 0; unitsString: \"m\"");
    QVERIFY(slider);
    auto *pointer = slider->findChild<QQuickItem *>(QStringLiteral("pointer"));
    QVERIFY(pointer);
    QVERIFY(QuickControlFixture::findText(pointer, QStringLiteral("30 m")));

    QTest::mouseClick(_fixture->view(), Qt::LeftButton, {}, QuickControlFixture::centreOf(pointer));
    auto *field = slider->findChild<QQuickItem *>(QStringLiteral("valueField"));
    QVERIFY(field);
    QTRY_VERIFY(field->isVisible() && field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QStringLiteral("30"));

    for (char digit : {'2', '5', '0'}) {
        QTest::keyClick(_fixture->view(), digit);
    }
    QTest::keyClick(_fixture->view(), Qt::Key_Return);
    QCOMPARE(slider->property("value").toDouble(), 100.0);
    QVERIFY(!field->isVisible());
}

void SliderControlsTest::factSliderDragWritesOnce()
{
    // Lives as long as the window that shows it.
    auto *fact = new Fact(0, QStringLiteral("altitude"), FactMetaData::valueTypeDouble, _fixture->view());
    auto *metaData = new FactMetaData(FactMetaData::valueTypeDouble, QStringLiteral("altitude"), fact);
    metaData->setRawMin(0);
    metaData->setRawMax(100);
    // One decimal: every move of the drag changes the value.
    metaData->setDecimalPlaces(1);
    fact->setMetaData(metaData);
    fact->setRawValue(50);
    _fixture->view()->engine()->rootContext()->setContextProperty(QStringLiteral("testFact"), fact);

    QQuickItem *slider = _fixture->show("FactSlider { width: ScreenTools.defaultFontPixelWidth * 120; fact: testFact; majorTickStepSize: 10 }");
    QVERIFY(slider);
    QVERIFY(QTest::qWaitForWindowExposed(_fixture->view()));
    QCOMPARE(slider->property("value").toDouble(), 50.0);
    QSignalSpy writes(fact, &Fact::valueChanged);

    // Forty moves, 50 ms apart: two seconds of dragging.
    const int fontWidth = qRound(slider->width() / 120);
    dragRuler(_fixture->view(), slider, 5 * fontWidth, [this] { _fixture->clock().step(50); });
    QCOMPARE(writes.count(), 0);
    _fixture->clock().step(450);
    QCOMPARE(writes.count(), 0);
    _fixture->clock().step(100);
    QCOMPARE(writes.count(), 1);
    _fixture->clock().step(1000);
    QCOMPARE(writes.count(), 1);
    QCOMPARE(fact->rawValue().toDouble(), slider->property("value").toDouble());
    QVERIFY(fact->rawValue().toDouble() < 50.0);
}

// A fact without limits spans a float's whole range (ArduPilot's FS_GCS_TIMEOUT in some metadata):
// its tick count wrapped to -1 and the ticks' list warned "Model size of -1 is less than 0".
void SliderControlsTest::rulerWithoutRange()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Model size")));
    QQuickItem *slider = valueSlider("width: fontWidth * 40; from: -3.4028234663852886e38; to: 3.4028234663852886e38; "
                                     "majorTickStepSize: 5; decimalPlaces: 0");
    QVERIFY(slider);
    QVERIFY(slider->property("_tickWindow").toInt() > 0);
}

OBK_REGISTER_TEST(SliderControlsTest);
#include "SliderControlsTest.moc"
