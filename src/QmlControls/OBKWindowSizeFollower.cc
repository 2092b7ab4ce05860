#include "OBKWindowSizeFollower.h"

#include <QtCore/QCoreApplication>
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
    // A frame is drawn on an update request or an expose: the content takes the window's size
    // now, and the resize event that follows finds nothing left to change. Only the content item
    // is sized here: a resize event sent from within the window's own update request left
    // layouts of the page half done.
    if (watched == _window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
        QQuickItem *content = _window->contentItem();
        const QSize size = _window->size();
        if (content && content->size() != QSizeF(size)) {
            qCDebug(OBKWindowSizeFollowerLog) << "content" << content->size() << "laid out at the window's" << size;
            content->setSize(QSizeF(size));
        }
    }
    return QObject::eventFilter(watched, event);
}

static void obkRegisterWindowSizeFollowerQmlType()
{
    qmlRegisterType<OBKWindowSizeFollower>("OBK", 1, 0, "OBKWindowSizeFollower");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterWindowSizeFollowerQmlType)
