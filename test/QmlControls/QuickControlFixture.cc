/*
 * Shows QML snippets in real windows while the time of their animations is moved by hand. The
 * fixture installs a driver whose clock advances only in step(), loads snippets with the import
 * lines put in front, and finds items and their positions for clicks. show() and showWindow()
 * return null if creation fails; otherwise the fixture owns the result and destroys it when the
 * next one of its kind is made.
 */
#include "QuickControlFixture.h"

#include "FactSystem/Fact.h"
#include "QmlControls/ColoredSvgImageProvider.h"
#include "QmlControls/OBKPalette.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "common/OBKTestHelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantAnimation>
#include <QtCore/QtMath>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

void ManualAnimationDriver::start()
{
    // Set before the driver runs, so elapsed() begins at 0 even if _now already stands at 500.
    _startedAt = _now;
    QAnimationDriver::start();
}

void ManualAnimationDriver::step(qint64 ms)
{
    // Whole frames of 10 ms only: step(25) runs three and moves the clock by 30 ms, and step(0)
    // does nothing.
    for (qint64 done = 0; done < ms; done += 10) {
        // Animations start from queued calls: let them in before each frame.
        QCoreApplication::processEvents();
        // The clock moves before advance(), which makes the animations read elapsed().
        _now += 10;
        advance();
    }
}

void QuickControlFixture::initTestCase()
{
    // Some controls show a map (the main window does): no tile is asked of an outside host.
    OBKTest::useLocalMapOrigins();
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
    SettingsManager::instance()->appSettings()->qLocaleLanguage()->setRawValue(75);
    // Qt Quick takes this choice only before the first window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QuickControlFixture::QuickControlFixture()
    : _view(std::make_unique<QQuickView>())
{
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of the provider.
    _view->engine()->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _driver.install();
    // An endless run keeps the driver going: each time the animation timer stops
    // and restarts it mixes in wall-clock time, which would make steps uneven.
    _ticking.setStartValue(0);
    _ticking.setEndValue(1);
    _ticking.setDuration(1000);
    _ticking.setLoopCount(-1);
    _ticking.start();
    _driver.step(20);
}

QuickControlFixture::~QuickControlFixture()
{
    // Items go before the view, whose engine created them, and the endless animation stops before
    // its driver is removed.
    _window.reset();
    _item.reset();
    _view.reset();
    _ticking.stop();
    _driver.uninstall();
    OBKPalette::setGlobalTheme(OBKPalette::Light);
}

static constexpr char kImports[] = "import QtQuick\nimport QtQuick.Controls\nimport Orbisk\nimport Orbisk.Controls\n";

QQuickWindow *QuickControlFixture::showWindow(const QByteArray &qml)
{
    QQmlComponent component(_view->engine());
    component.setData(kImports + qml, QUrl());
    _window.reset(qobject_cast<QQuickWindow *>(component.create()));
    if (!_window) {
        qWarning() << component.errorString();
        return nullptr;
    }
    _window->show();
    return _window.get();
}

QQuickItem *QuickControlFixture::show(const QByteArray &qml)
{
    QQmlComponent component(_view->engine());
    component.setData(kImports + qml, QUrl());
    _item.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!_item) {
        qWarning() << component.errorString();
        return nullptr;
    }
    // The parent item makes the control visible in the view; ownership stays with _item.
    _item->setParentItem(_view->contentItem());
    // An item 900 wide gets a window of 940, one of 500 gets the minimum of 800.
    _view->resize(qMax(800, qCeil(_item->width()) + 40), 200);
    _view->show();
    return _item.get();
}

bool QuickControlFixture::waitForFrame(QQuickWindow *window)
{
    return OBKTest::waitForFrameSwap(window, 10000);
}

QPoint QuickControlFixture::centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Searches depth first and returns the first exact match, or null.
QQuickItem *QuickControlFixture::findText(QQuickItem *root, const QString &text)
{
    if (root->inherits("QQuickText") && root->property("text").toString() == text) {
        return root;
    }
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findText(child, text)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem *QuickControlFixture::findItem(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName) {
        return root;
    }
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}
