#include "OBKWindowSizeFollower.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QResizeEvent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

OBK_LOGGING_CATEGORY(OBKWindowSizeFollowerLog, "QmlControls.OBKWindowSizeFollower")

OBKWindowSizeFollower::OBKWindowSizeFollower(QObject *parent)
    : QObject(parent)
{
}

void OBKWindowSizeFollower::setWindow(QQuickWindow *window)
{
    if (window == _window) {
        return;
    }
    if (_window) {
        _window->removeEventFilter(this);
    }
    _window = window;
    if (_window) {
        _window->installEventFilter(this);
    }
    emit windowChanged();
}

bool OBKWindowSizeFollower::eventFilter(QObject *watched, QEvent *event)
{
    // A frame is drawn on an update request or an expose. The resize event the window will get
    // is given now: it lays the content out (the window's own parts too) at the size the frame
    // is drawn at; the one that follows finds nothing left to change.
    if (watched == _window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
        const QQuickItem *content = _window->contentItem();
        const QSize size = _window->size();
        if (content && content->size() != QSizeF(size)) {
            qCDebug(OBKWindowSizeFollowerLog) << "content" << content->size() << "laid out at the window's" << size;
            QResizeEvent resize(size, content->size().toSize());
            QCoreApplication::sendEvent(_window, &resize);
        }
    }
    return QObject::eventFilter(watched, event);
}

static void obkRegisterWindowSizeFollowerQmlType()
{
    qmlRegisterType<OBKWindowSizeFollower>("OBK", 1, 0, "OBKWindowSizeFollower");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterWindowSizeFollowerQmlType)
