#include "SettingsWindowXvfb.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"

#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <xcb/xcb.h>

// Every frame of the main window shows the settings view laid out at the window's own size: as
// the program opens its window at the size stored from the last run (or at its first-start size),
// and as the operator resizes it. A size the program set after its window was shown reached the
// window at once but its content only with a resize event later: a frame drawn between showed
// the page at the old size, a smaller copy of it in the larger window.
class SettingsFramesXvfbTest : public QObject, protected SettingsWindowXvfb
{
    Q_OBJECT

public:
    SettingsFramesXvfbTest() : SettingsWindowXvfb(envFlag, "SettingsFramesXvfbTest", "settings-frames") {}

private slots:
    void initTestCase()
    {
        // Room for the larger window of a case.
        XvfbRun::setScreenSize(1920, 1080);
        prepareProcess();
    }
    void init();
    void cleanup();
    void framesDrawnAtTheWindowSize_data();
    void framesDrawnAtTheWindowSize();

private:
    static constexpr const char *envFlag = "OBK_SETTINGS_FRAMES_ON_DISPLAY";

    // The main window made as the program makes it, with its size when it is first shown and the
    // size of what each frame is made of noted from the start.
    bool openWatched();
    // As a window manager does when the operator drags the window's edge: the X server takes the
    // new size and the program hears of it afterwards.
    bool resizeByTheServer(const QSize &size);
    QSize drawnAt();

    QMutex _mutex;
    QSize _shownAt;
    QSize _drawnAt;
    QStringList _stale;
};

void SettingsFramesXvfbTest::init()
{
    (void)setUpWindowCase();
    const QMutexLocker lock(&_mutex);
    _shownAt = QSize();
    _drawnAt = QSize();
    _stale.clear();
}

void SettingsFramesXvfbTest::cleanup()
{
    if (_window) {
        disconnect(_window.get(), nullptr, this, nullptr);
    }
    closeCase();
}

bool SettingsFramesXvfbTest::openWatched()
{
    _engine.reset(OBKCorePlugin::instance()->createQmlApplicationEngine(nullptr));
    QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/qml/Orbisk/MainWindow.qml")));
    QObject *root = component.beginCreate(_engine->rootContext());
    _window.reset(qobject_cast<QQuickWindow *>(root));
    if (!_window) {
        qWarning() << component.errorString();
        delete root;
        return false;
    }
    QQuickWindow *window = _window.get();
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        const QMutexLocker lock(&_mutex);
        if (visible && !_shownAt.isValid()) {
            _shownAt = window->size();
        }
    });
    // Taken as the scene is handed to the renderer, while the window's thread waits.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [this, window] {
            const QSize size = window->size();
            const QSizeF content = window->contentItem()->size();
            const auto *page = window->property("contentItem").value<QQuickItem *>();
            const qreal pageWidth = page ? page->width() : -1;
            const QMutexLocker lock(&_mutex);
            _drawnAt = size;
            if (content != QSizeF(size) || pageWidth != size.width()) {
                _stale.append(QStringLiteral("%1x%2 (page %3 wide) drawn in %4x%5")
                                  .arg(content.width()).arg(content.height()).arg(pageWidth)
                                  .arg(size.width()).arg(size.height()));
            }
        },
        Qt::DirectConnection);
    component.completeCreate();
    return QTest::qWaitForWindowExposed(window, kWaitMs);
}

bool SettingsFramesXvfbTest::resizeByTheServer(const QSize &size)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return false;
    }
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(x11->connection(), xcb_window_t(_window->winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    return xcb_flush(x11->connection()) > 0;
}

QSize SettingsFramesXvfbTest::drawnAt()
{
    const QMutexLocker lock(&_mutex);
    return _drawnAt;
}

void SettingsFramesXvfbTest::framesDrawnAtTheWindowSize_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QSize>("dragged");
    QTest::newRow("stored 1920x1040, dragged to 1280x720") << QRect(0, 20, 1920, 1040) << QSize(1280, 720);
    QTest::newRow("stored 1280x720, dragged to 1600x1000") << QRect(310, 170, 1280, 720) << QSize(1600, 1000);
    QTest::newRow("first start, dragged to 1440x810") << QRect() << QSize(1440, 810);
}

void SettingsFramesXvfbTest::framesDrawnAtTheWindowSize()
{
    QFETCH(QRect, stored);
    QFETCH(QSize, dragged);
    if (!onDisplay()) {
        return;
    }
    if (stored.isValid()) {
        QSettings settings;
        settings.beginGroup(QStringLiteral("MainWindowState"));
        settings.setValue(QStringLiteral("x"), stored.x());
        settings.setValue(QStringLiteral("y"), stored.y());
        settings.setValue(QStringLiteral("width"), stored.width());
        settings.setValue(QStringLiteral("height"), stored.height());
        settings.setValue(QStringLiteral("visibility"), int(QWindow::Windowed));
    }
    QVERIFY(openWatched());
    const QSize opened = _window->size();
    if (stored.isValid()) {
        QCOMPARE(opened, stored.size());
    }
    {
        // Already at that size when first shown: sized once shown, a frame drawn before the
        // resize event came showed the page at the size the window had before.
        const QMutexLocker lock(&_mutex);
        QCOMPARE(_shownAt, opened);
    }
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickInList(QStringLiteral("settingsButton_Remote ID")));
    QVERIFY(shown(QStringLiteral("settingsPage_RemoteID")));

    QVERIFY(resizeByTheServer(dragged));
    QTRY_COMPARE_WITH_TIMEOUT(drawnAt(), dragged, kWaitMs);
    QVERIFY(clickInList(QStringLiteral("settingsButton_Maps")));
    QVERIFY(shown(QStringLiteral("settingsPage_Maps")));
    {
        const QMutexLocker lock(&_mutex);
        QVERIFY2(_stale.isEmpty(), qPrintable(_stale.join(QStringLiteral("; "))));
    }
    screenshot(QStringLiteral("maps-%1x%2").arg(dragged.width()).arg(dragged.height()));
}

OBK_REGISTER_TEST(SettingsFramesXvfbTest);
#include "SettingsFramesXvfbTest.moc"
