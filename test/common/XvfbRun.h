#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// Pages tested in a real window of a real X server: the platform is chosen when the application
// starts, so the cases run in the test executable started once more on an Xvfb display, with
// `envFlag` set there.
namespace XvfbRun {

bool onDisplay(const char *envFlag);
// The size of the screen of the X server this process starts for its cases (1024 x 768 unless
// set); to call from initTestCase, before the first case runs on the display.
void setScreenSize(int width, int height);
// Fails the current case when Xvfb is missing; to call from initTestCase.
void requireXvfb();
// For initTestCase of a test that shows the program's window: in the child on Xvfb the application
// is set up as the program's window wants it; in the parent the case fails unless Xvfb can run.
void prepareWindowProcess(const char *envFlag);
// For init in that child: settings as a fresh install leaves them, in English, with the first-run
// prompt already shown.
void freshWindowSettings();
// What the case draws: Qt Quick items only, or a Qt Quick 3D scene too (which Qt Quick's software
// renderer cannot draw: it needs the GL path even in the address-checked build).
enum class Drawing { Quick, Scene3D };
// Where the case runs: in the child process the class's earlier cases ran in (each case still has
// its own init and cleanup), or in a child of its own, for a case that needs a fresh process.
enum class Child { Shared, Fresh };
// Runs the case `function` (or `function:tag`) of `testClass` in a child process on the Xvfb display
// this process shares between its cases; fails with its output unless it ran and passed. The child
// is shared by the class's cases that run one after another with the same drawing, and must end
// cleanly once the class has run. OBK_WINDOW_CASE_PER_PROCESS set runs every case in a fresh child.
void runCaseOnDisplay(const char *envFlag, const char *testClass, const char *function,
                      Drawing drawing = Drawing::Quick, Child child = Child::Shared);
// The same for the current case (and its current data row).
void runCurrentCaseOnDisplay(const char *envFlag, const char *testClass, Drawing drawing = Drawing::Quick,
                             Child child = Child::Shared);
// The program's main window, made on a new engine of the core plug-in (kept in `engine`); null,
// with the reason logged, when it does not load. The caller owns the window.
QQuickWindow *createMainWindow(std::unique_ptr<QQmlApplicationEngine> &engine);
// Object names of the visible items under `root` whose name starts with `prefix`.
QStringList visibleNames(QQuickItem *root, const QString &prefix);
// The item of that object name in the tree under `root`, visual children included.
QQuickItem *find(QQuickItem *root, const QString &objectName);
// The first visible item of that object name under `root` (and with that "text", when given),
// searching visible items only: the window's dialogs share their buttons' names, closed ones stay
// in the tree, and open ones may lie on top of each other.
QQuickItem *findVisible(QQuickItem *root, const QString &objectName, const QString &text = QString());
void click(QQuickItem *item);
// Clicks the item `find` returns once it is there and stays put from one frame to the next (dialogs
// move into place as they open); false after the bound.
bool clickWhenStill(QQuickWindow *window, const std::function<QQuickItem *()> &find, int timeoutMs);
// Drags the knob (the child named "knob") of a slide-to-confirm control past its far end, in small
// steps, as an operator does.
void slideToEnd(QQuickItem *slider);

} // namespace XvfbRun
