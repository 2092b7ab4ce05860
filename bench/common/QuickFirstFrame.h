#pragma once

// Time from creating a QML item to the first frame that shows it, in a shown QQuickView: what
// the settings view does when it loads a page.

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace QuickFirstFrame {

// Waits for the window's next frame on screen; false after 10 s without one.
inline bool waitForFrame(QQuickView &view)
{
    QEventLoop loop;
    bool swapped = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return swapped;
}

// Milliseconds from creating the item to the frame that shows it; negative on failure.
inline double loadOnce(QQuickView &view, const QByteArray &qml)
{
    QElapsedTimer timer;
    timer.start();
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    page->setParentItem(view.contentItem());
    page->setSize(view.size());
    view.update();
    if (!waitForFrame(view)) {
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace QuickFirstFrame
