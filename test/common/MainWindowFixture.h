#pragma once

#include "common/LayoutCheck.h"
#include "common/XvfbRun.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// What the window tests share that open the program's main window on a real X server: the cases
// run in a child process on an Xvfb display (one after another, each with its own window), with fresh window
// settings and a map that asks no outside host; items are found by name, waited for until drawn,
// clicked and photographed.
// A test class derives from QObject first and from this second.
class MainWindowFixture
{
protected:
    static constexpr int kWaitMs = 30000;

    // `envFlag` marks the child process on the display; screenshots are saved as
    // artefacts/<screenshotPrefix>-<name>.png; `waitMs` bounds the waits for items.
    MainWindowFixture(const char *envFlag, const char *testClass, const char *screenshotPrefix, int waitMs = kWaitMs);
    ~MainWindowFixture();

    // For initTestCase().
    void prepareProcess();
    // For init(): true in the child process, after the window settings and map origins are set.
    bool setUpWindowCase();
    // For cleanup().
    void closeWindow();

    // For the constructor of a test whose window draws a Qt Quick 3D scene.
    void drawsScene3D() { _scene3D = true; }

    // True in the child process; in the parent, runs the current case on a display and is false.
    // The class's cases share one child process unless a case asks for a fresh one.
    bool onDisplay(XvfbRun::Child child = XvfbRun::Child::Shared);
    // Sized before its first frame: a size set on a window already drawn reaches its content only
    // with a later resize event, and the frame between shows the page at the old size.
    bool openWindow(const QSize &size = QSize(1280, 800));
    // Null while no window is open.
    QQuickItem *find(const QString &name) const;
    // The item, once it is shown and drawn where it stands; null (and a screenshot of what was
    // shown instead) after the bound.
    QQuickItem *shown(const QString &name);
    bool clickShown(const QString &name);
    // Saves the window as it is drawn and looks at it as an operator would (LayoutCheck): the case
    // fails on a list, table or field too small to use, a short value cut in its field, texts
    // drawn over each other or a control off screen. A name starting "without-" records a
    // failure already reported and is not looked at.
    void screenshot(const QString &name);
    // Keeps a line of what the case measured (memory, rates) beside its screenshots, in
    // artefacts/<screenshotPrefix>-figures.txt: a passing case prints nothing of its child process.
    void keepFigures(const QString &line);

    // Intended overlaps and sizes of this test's pages, beside the shared ones.
    QList<LayoutCheck::Allowance> layoutAllowances = LayoutCheck::sharedAllowances();

    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;

private:
    const char *_envFlag;
    const char *_testClass;
    QString _screenshotPrefix;
    int _waitMs;
    bool _scene3D = false;
};
