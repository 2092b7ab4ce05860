#pragma once

#include <QtCore/QAbstractAnimation>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariantAnimation>

#include <memory>

class QQuickItem;
class QQuickView;
class QQuickWindow;

// Animation time that moves only when the test says so, so hold, slide and
// write-back timings are exact however busy the machine is.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    // Like the stock driver, time counts from the latest start.
    qint64 elapsed() const override { return _now - _startedAt; }

    // Advances in frame-sized steps, as a running display would.
    void step(qint64 ms);

protected:
    void start() override;

private:
    qint64 _now = 0;
    qint64 _startedAt = 0;
};

// One control of the library in a shown Qt Quick window, on the manual clock.
class QuickControlFixture
{
public:
    // Once per test class, before any window exists.
    static void initTestCase();

    QuickControlFixture();
    ~QuickControlFixture();

    // Creates the QML (imports of the library are prepended) as the window's content.
    QQuickItem *show(const QByteArray &qml);

    // Creates a whole window from QML (imports prepended), for controls that need
    // what only a window declares, such as the count of validation errors.
    QQuickWindow *showWindow(const QByteArray &qml);

    QQuickView *view() const { return _view.get(); }
    ManualAnimationDriver &clock() { return _driver; }

    // Waits for the next frame of the window, by which the layouts have settled:
    // clicks aimed at items that have just appeared go where they show.
    static bool waitForFrame(QQuickWindow *window);

    // Centre of an item in window coordinates.
    static QPoint centreOf(QQuickItem *item);
    static QQuickItem *findText(QQuickItem *root, const QString &text);
    // By object name through the item tree (popups live in the window's overlay,
    // which sits in the content item too).
    static QQuickItem *findItem(QQuickItem *root, const QString &objectName);

private:
    ManualAnimationDriver _driver;
    QVariantAnimation _ticking;
    std::unique_ptr<QQuickView> _view;
    std::unique_ptr<QQuickItem> _item;
    std::unique_ptr<QQuickWindow> _window;
};
