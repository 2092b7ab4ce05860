/*
 * Splits each window case between two processes: in the parent, onDisplay hands the current case
 * to a child on a display and returns false, and in the child it returns true and the case goes
 * on. There, openWindow fills the engine and window that find, shown, clickShown and screenshot
 * work on, and closeWindow empties them again. Pictures and figures go to the artefacts folder,
 * which prepareProcess makes in the child.
 */
#include "MainWindowFixture.h"

#include "common/OBKTestHelpers.h"
#include "common/XvfbRun.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

MainWindowFixture::MainWindowFixture(const char *envFlag, const char *testClass, const char *screenshotPrefix, int waitMs)
    : _envFlag(envFlag)
    , _testClass(testClass)
    , _screenshotPrefix(QString::fromLatin1(screenshotPrefix))
    , _waitMs(waitMs)
{
}

MainWindowFixture::~MainWindowFixture() = default;

void MainWindowFixture::prepareProcess()
{
    XvfbRun::prepareWindowProcess(_envFlag);
    if (XvfbRun::onDisplay(_envFlag)) {
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    }
}

bool MainWindowFixture::setUpWindowCase()
{
    if (!XvfbRun::onDisplay(_envFlag)) {
        return false;
    }
    XvfbRun::freshWindowSettings();
    OBKTest::useLocalMapOrigins();
    return true;
}

void MainWindowFixture::closeWindow()
{
    // The window was created from the engine, so it has to go while the engine still lives.
    _window.reset();
    _engine.reset();
}

bool MainWindowFixture::onDisplay(XvfbRun::Child child)
{
    if (XvfbRun::onDisplay(_envFlag)) {
        return true;
    }
    XvfbRun::runCurrentCaseOnDisplay(_envFlag, _testClass,
                                     _scene3D ? XvfbRun::Drawing::Scene3D : XvfbRun::Drawing::Quick, child);
    return false;
}

bool MainWindowFixture::openWindow(const QSize &size)
{
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    _window->resize(size);
    return QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs);
}

QQuickItem *MainWindowFixture::find(const QString &name) const
{
    return _window ? XvfbRun::find(_window->contentItem(), name) : nullptr;
}

QQuickItem *MainWindowFixture::shown(const QString &name)
{
    QQuickItem *item = nullptr;
    // The item is looked up again at each poll, because QML may create it late or replace it. With
    // no window open the lookup stays null, the wait runs out, and waitForFrameSwap is not reached
    // with a null window.
    if (!QTest::qWaitFor([&] { return (item = find(name)) && item->isVisible() && item->width() > 0; }, _waitMs) ||
        !OBKTest::waitForFrameSwap(_window.get(), _waitMs)) {
        qWarning() << "not shown:" << name;
        screenshot(QStringLiteral("without-") + name);
        return nullptr;
    }
    // Clicks go where the item was last drawn.
    return item;
}

bool MainWindowFixture::clickShown(const QString &name)
{
    QQuickItem *item = shown(name);
    if (!item) {
        return false;
    }
    XvfbRun::click(item);
    return true;
}

void MainWindowFixture::keepFigures(const QString &line)
{
    QFile file(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1-figures.txt").arg(_screenshotPrefix));
    // Appending lets several cases share one file, each line led by its function: "12 MiB" from a
    // case named memory is kept as "memory: 12 MiB". If the file does not open, the line still
    // goes to the log.
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        file.write(QStringLiteral("%1: %2\n").arg(QString::fromLatin1(QTest::currentTestFunction()), line).toUtf8());
    }
    qInfo().noquote() << line;
}

void MainWindowFixture::screenshot(const QString &name)
{
    if (!_window) {
        return;
    }
    (void)OBKTest::waitForFrameSwap(_window.get(), _waitMs);
    const QString file = QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1-%2.png").arg(_screenshotPrefix, name);
    _window->grabWindow().save(file);
    if (name.startsWith(QLatin1String("without-"))) {
        return;
    }
    const QStringList faults = LayoutCheck::problems(_window.get(), layoutAllowances);
    // All faults go into one message, so a single run shows everything wrong with the page.
    if (!faults.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 shows what an operator sees as broken:\n  %2")
                                    .arg(QFileInfo(file).fileName(), faults.join(QStringLiteral("\n  ")))),
                     __FILE__, __LINE__);
    }
}
