/*
 * Calls the show and clear functions of a text field in sequences taken from a table, then
 * compares the field's own error flag with the error count of the window around it. The two can
 * differ: a quiet call changes the flag and leaves the count alone, and a repeated call must not
 * count twice.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The validation errors of OBKTextField and the window's count of them, which
// view switches and dialogs check.
class TextFieldTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void errorsCountOncePerField_data();
    void errorsCountOncePerField();
};

void TextFieldTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void TextFieldTest::errorsCountOncePerField_data()
{
    QTest::addColumn<QStringList>("calls"); // "show", "show-quiet", "clear", "clear-quiet"
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("error");

    QTest::newRow("double show counts once") << QStringList{"show", "show"} << 1 << true;
    QTest::newRow("show then clear") << QStringList{"show", "clear"} << 0 << false;
    QTest::newRow("clear without an error") << QStringList{"clear", "clear"} << 0 << false;
    QTest::newRow("quiet show leaves the count") << QStringList{"show-quiet"} << 0 << true;
    // The first call makes the count 1 and sets the flag; the quiet clear drops the flag alone, so
    // the count stays 1 with no error showing.
    QTest::newRow("quiet clear leaves the count") << QStringList{"show", "clear-quiet"} << 1 << false;
}

void TextFieldTest::errorsCountOncePerField()
{
    QFETCH(QStringList, calls);
    QFETCH(int, count);
    QFETCH(bool, error);

    QuickControlFixture fixture;
    QQmlComponent component(fixture.view()->engine());
    // The root is a window of its own that declares the counter; the fixture lends just its
    // engine.
    component.setData("import QtQuick\nimport Orbisk.Controls\n"
                      "Window { property int validationErrorCount: 0; OBKTextField { objectName: \"field\"; text: \"12\" } }",
                      QUrl());
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    auto *field = window->findChild<QQuickItem *>(QStringLiteral("field"));
    QVERIFY(field);

    for (const QString &call : calls) {
        // "show-quiet" passes both tests on the name: it starts with "show" and its suffix makes
        // counted false.
        const bool counted = !call.endsWith(QLatin1String("-quiet"));
        if (call.startsWith(QLatin1String("show"))) {
            // Untyped parameters of a QML function are QVariants to invokeMethod, so each argument
            // is wrapped as one.
            QVERIFY(QMetaObject::invokeMethod(field, "showValidationError", Q_ARG(QVariant, QStringLiteral("Too high")),
                                              Q_ARG(QVariant, QStringLiteral("12")), Q_ARG(QVariant, counted)));
        } else {
            QVERIFY(QMetaObject::invokeMethod(field, "clearValidationError", Q_ARG(QVariant, counted)));
        }
    }
    QCOMPARE(window->property("validationErrorCount").toInt(), count);
    QCOMPARE(field->property("validationError").toBool(), error);
}

OBK_REGISTER_TEST(TextFieldTest);
#include "TextFieldTest.moc"
